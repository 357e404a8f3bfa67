headend_bench(bench_dictionary SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dictionary.cpp LIBS comm)
