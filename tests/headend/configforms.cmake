# The configuration forms of the CTV configuration window against the simulated CTV.
headend_test(test_configforms SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_configforms.cpp LIBS apptemplates LABELS gui peer)
