# Discovery: 5,000 find replies (10 % repeated) through the receive path, against
# parsing the same bytes alone.
headend_bench(bench_discovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_discovery.cpp LIBS operations)
