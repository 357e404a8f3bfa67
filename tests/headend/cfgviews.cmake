headend_test(test_cfgviews
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cfgviews.cpp
  LIBS apptemplates LABELS gui peer)
