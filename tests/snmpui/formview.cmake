# The SNMP form view against snmpd and the simulated CTV.
headend_test(test_formview SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_formview.cpp ${CMAKE_CURRENT_LIST_DIR}/uitestframe.h LIBS snmpui LABELS gui peer)
