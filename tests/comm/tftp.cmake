# The TFTP client against in.tftpd and a scripted server.
headend_test(test_tftp SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tftp.cpp LIBS comm LABELS unit peer)
