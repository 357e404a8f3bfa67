# The RF quick configuration's Apply to the 124 channels of a CTV with 62 cards, against a bare
# engine loop of the same SETs.
headend_bench(bench_rfapply SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rfapply.cpp LIBS operations)
target_compile_definitions(bench_rfapply PRIVATE
  HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>"
  HEADEND_SIM_IMAGE="${PROJECT_SOURCE_DIR}/sim/ctv-default.img"
  HEADEND_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(bench_rfapply ctvsim)
