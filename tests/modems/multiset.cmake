# The SET object of the operations on many modems, against modem agents of the simulator.
headend_test(test_multiset SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_multiset.cpp LIBS modems LABELS peer gui)
