# The SNMP engine over net-snmp and the requests built from object names.
headend_test(test_snmprequest SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_snmprequest.cpp LIBS comm LABELS unit)
headend_test(test_snmpanswers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_snmpanswers.cpp LIBS comm LABELS peer)
headend_test(test_snmpengine SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_snmpengine.cpp ${CMAKE_CURRENT_LIST_DIR}/sessionprobe.h LIBS comm LABELS peer)
