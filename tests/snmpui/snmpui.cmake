# The table engine, the table view and the row editor.
headend_test(test_tabledef SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tabledef.cpp LIBS snmpui LABELS unit)
headend_test(test_listview SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_listview.cpp ${CMAKE_CURRENT_LIST_DIR}/viewfixture.h LIBS snmpui LABELS gui peer)
headend_test(test_tableengine SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tableengine.cpp LIBS snmpui LABELS unit)
headend_test(test_snmpdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_snmpdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/viewfixture.h LIBS snmpui LABELS gui peer)
headend_test(test_smallwidgets SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_smallwidgets.cpp LIBS snmpui LABELS gui)
# The wizard sheet over option pages.
headend_test(test_wizardsheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wizardsheet.cpp LIBS snmpui LABELS gui)
