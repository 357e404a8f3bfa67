headend_test(test_devicetree SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_devicetree.cpp LIBS apptemplates LABELS gui)
