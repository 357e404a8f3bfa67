headend_test(test_devicetree SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_devicetree.cpp LIBS apptemplates LABELS gui)
# The windows that follow the collectors' polls: the device tree, the status bar, a chassis dialog,
# the LQB list bar, the first start.
headend_test(test_collectorwindows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_collectorwindows.cpp ${PROJECT_SOURCE_DIR}/tests/device/pollear.h
          ${PROJECT_SOURCE_DIR}/tests/device/labview.h
  LIBS apptemplates LABELS peer gui)
