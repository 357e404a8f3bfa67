# The table engine, the table view and the row editor.
headend_test(test_tabledef SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tabledef.cpp LIBS snmpui LABELS unit)
