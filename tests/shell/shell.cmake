headend_test(test_startup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cmdline.cpp ${CMAKE_CURRENT_LIST_DIR}/test_startup.cpp
  LIBS apptemplates LABELS gui)
target_compile_definitions(test_startup PRIVATE HEADEND_CONSOLE_BINARY="$<TARGET_FILE:tovapp>")
add_dependencies(test_startup tovapp)
headend_test(test_chassistree SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chassistree.cpp LIBS shell LABELS gui)
headend_test(test_chassisdlgs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chassisdlgs.cpp LIBS shell LABELS gui)
# The discovery dialog against the simulated CTV and snmpd.
headend_test(test_discoverydlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_discoverydlg.cpp LIBS shell LABELS gui peer)
headend_test(test_chassisviewwizard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chassisviewwizard.cpp LIBS shell LABELS gui)
headend_test(test_splash SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_splash.cpp LIBS shell LABELS gui)
headend_test(test_chassisvieweditor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chassisvieweditor.cpp LIBS apptemplates LABELS gui)
# The main window's area over every kind of window: placement, fitting, tabs, the Window menu's
# list, closing, scroll bars, fly-by help.
headend_test(test_workbook SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_workbook.cpp LIBS apptemplates LABELS gui)
