headend_test(test_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_model.cpp LIBS shell LABELS unit)
