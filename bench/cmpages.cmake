# The two-way information page's poll of its 25 variables from a simulated modem, against the bare
# engine sending the same get and get-next.
headend_bench(bench_cmpages SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cmpages.cpp ${CMAKE_CURRENT_LIST_DIR}/simulator.h ${CMAKE_CURRENT_LIST_DIR}/polltiming.h LIBS modems Qt6::Widgets)
target_compile_definitions(bench_cmpages PRIVATE
  HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>"
  HEADEND_SIM_DIR="${PROJECT_SOURCE_DIR}/sim"
  HEADEND_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(bench_cmpages ctvsim)
