# One modem poll through the device object against the bare engine walk of the same columns.
headend_bench(bench_devicepoll SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_devicepoll.cpp LIBS shell)
target_compile_definitions(bench_devicepoll PRIVATE
  HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>"
  HEADEND_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(bench_devicepoll ctvsim)
