headend_test(test_configwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_configwindow.cpp
  LIBS apptemplates LABELS gui)
