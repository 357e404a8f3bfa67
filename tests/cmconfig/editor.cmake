headend_test(test_cfgeditor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cfgeditor.cpp
  LIBS cmconfig
  LABELS gui)
headend_test(test_cfgeditorwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cfgeditorwindow.cpp
  LIBS apptemplates
  LABELS gui)
