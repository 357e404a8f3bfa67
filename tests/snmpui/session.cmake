# The validating edit, the bound controls and the SNMP session of a window.
headend_test(test_boundcontrols SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_boundcontrols.cpp LIBS snmpui LABELS gui)
headend_test(test_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_session.cpp LIBS snmpui LABELS gui peer)
# The settings of windows: host history, sections, control kinds.
headend_test(test_windowsettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_windowsettings.cpp LIBS snmpui LABELS unit)
