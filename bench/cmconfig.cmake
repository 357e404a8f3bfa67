headend_bench(bench_cmconfig SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cmconfig.cpp LIBS codec)
target_compile_definitions(bench_cmconfig PRIVATE HEADEND_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
