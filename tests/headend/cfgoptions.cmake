headend_test(test_cfgoptions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cfgoptions.cpp
  LIBS apptemplates LABELS gui peer)
