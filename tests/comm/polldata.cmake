# Poll-variable lists and the poller over the simulated CTV.
headend_test(test_polldata SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_polldata.cpp ${CMAKE_CURRENT_LIST_DIR}/sessionfixture.h LIBS comm snmpui LABELS unit peer gui)
