# Option pages and their hosts against snmpd and the simulated CTV.
headend_test(test_optionpages SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_optionpages.cpp ${CMAKE_CURRENT_LIST_DIR}/uitestframe.h LIBS snmpui LABELS gui peer)
