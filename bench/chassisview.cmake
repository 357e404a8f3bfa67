# A chassis view of 100 to 10,000 CTVs against 20 simulated CTVs: open, polls, drops, memory.
headend_bench(bench_chassisview SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chassisview.cpp LIBS shell)
target_compile_definitions(bench_chassisview PRIVATE
  HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>"
  HEADEND_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(bench_chassisview ctvsim)
