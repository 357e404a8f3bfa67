headend_test(test_cmwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cmwindow.cpp
  LIBS apptemplates LABELS gui)
