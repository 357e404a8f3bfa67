# Detail tabs and the concise details bar against the simulated CTV.
headend_test(test_details SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_details.cpp LIBS shell LABELS gui peer)
