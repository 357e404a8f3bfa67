headend_test(test_rpingview
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rpingview.cpp
  LIBS apptemplates LABELS gui peer)
