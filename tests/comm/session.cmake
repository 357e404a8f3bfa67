# The validating edit, the bound controls and the SNMP session of a window.
headend_test(test_boundcontrols SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_boundcontrols.cpp LIBS comm LABELS gui)
headend_test(test_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_session.cpp ${CMAKE_CURRENT_LIST_DIR}/sessionfixture.h LIBS comm LABELS gui peer)
# The session on its own against the simulated CTV: an owner that records what it is told, no dialog.
headend_test(test_sessioncore SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sessioncore.cpp ${CMAKE_CURRENT_LIST_DIR}/sessionprobe.h LIBS comm LABELS peer)
