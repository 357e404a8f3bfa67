# Closing the Ping dialog while its worker waits out a long time-out; echoes under a flood of
# other hosts' echo replies, with and without the socket's filter.
headend_bench(bench_ping SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ping.cpp LIBS operations)
