# The Ping Periodic window walking 1,000 ping entries, against snmptable -v1 on the same agent, with
# the longest gap of the event loop during the window's walk.
headend_bench(bench_rping SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rping.cpp ${CMAKE_CURRENT_LIST_DIR}/simwalk.h ${CMAKE_CURRENT_LIST_DIR}/viewwalk.h LIBS headend)
target_compile_definitions(bench_rping PRIVATE
  HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>"
  HEADEND_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
  HEADEND_MIBS_DIR="${PROJECT_SOURCE_DIR}/tests/mibs"
  HEADEND_BENCH_MIBS_DIR="${CMAKE_CURRENT_LIST_DIR}/mibs")
add_dependencies(bench_rping ctvsim)
