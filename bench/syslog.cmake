# Syslog: 10,000 datagrams through the receiver and the list window, against a bare QUdpSocket read
# loop over the same datagrams.
headend_bench(bench_syslog SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_syslog.cpp LIBS modems)
