headend_test(test_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_model.cpp LIBS shell LABELS unit)
headend_test(test_chassisfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chassisfile.cpp LIBS shell LABELS unit)
headend_test(test_collectors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_collectors.cpp LIBS apptemplates LABELS peer)
headend_test(test_statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_statistics.cpp LIBS shell LABELS unit)
# The device model against simulated CTVs, without a main frame: what it holds and what it tells.
headend_test(test_devicemodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_devicemodel.cpp LIBS shell LABELS peer)
