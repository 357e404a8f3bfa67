# The blocking client socket against a loopback peer.
headend_test(test_clientsocket SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clientsocket.cpp LIBS comm LABELS unit peer)
