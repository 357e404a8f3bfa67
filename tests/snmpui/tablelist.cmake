# The table engine on a list control, in a form view, against the simulated CTV.
headend_test(test_tablelist SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tablelist.cpp ${CMAKE_CURRENT_LIST_DIR}/uitestframe.h LIBS snmpui LABELS gui peer)
