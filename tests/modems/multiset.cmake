# The SET object of the operations on many modems, against modem agents of the simulator.
headend_test(test_multiset SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_multiset.cpp LIBS modems LABELS peer gui)
# The operations on many modems: the run without windows, the pages against modem agents and the
# upstream channel change against a simulated CTV behind a relay.
headend_test(test_cmmultipage SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cmmultipage.cpp LIBS modems LABELS unit gui peer)
