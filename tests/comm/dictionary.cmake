headend_test(test_dictionary SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dictionary.cpp LIBS comm LABELS unit)
