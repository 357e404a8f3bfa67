# The TFTP client against in.tftpd and tftp-hpa's client, and its wait against a slow server.
headend_bench(bench_tftp SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tftp.cpp LIBS comm)
