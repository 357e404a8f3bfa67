# The table view walking the 10,000-modem table, against the engine walk (one PDU a row, and parts of
# ten as the view sends them) and snmptable; and a row with a 64,000-byte cell painted against a short one.
headend_bench(bench_listview SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_listview.cpp ${CMAKE_CURRENT_LIST_DIR}/simwalk.h ${CMAKE_CURRENT_LIST_DIR}/viewwalk.h LIBS snmpui)
target_compile_definitions(bench_listview PRIVATE
  HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>"
  HEADEND_MIBS_DIR="${PROJECT_SOURCE_DIR}/tests/mibs")
add_dependencies(bench_listview ctvsim)
