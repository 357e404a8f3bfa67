# The statistics monitor against the simulated CTV, and its interface pages' choice of a line.
headend_test(test_monitor SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_monitor.cpp LIBS apptemplates LABELS gui peer)
