# Table walk of the simulated CTV through our engine against net-snmp's snmptable, in one run.
headend_bench(bench_snmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_snmp.cpp LIBS comm)
target_compile_definitions(bench_snmp PRIVATE
  HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>"
  HEADEND_MIBS_DIR="${PROJECT_SOURCE_DIR}/tests/mibs")
add_dependencies(bench_snmp ctvsim)
