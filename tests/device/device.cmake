# The model without windows: each program links the device layer and the test support without
# windows, and no Qt Gui or Widgets.
headend_test(test_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_model.cpp LIBS device LABELS unit WINDOWLESS)
headend_test(test_chassisfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chassisfile.cpp LIBS device LABELS unit WINDOWLESS)
# The collectors against simulated CTVs: the polls of a view, the SETs, what the settings file binds.
headend_test(test_collectors
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_collectors.cpp ${CMAKE_CURRENT_LIST_DIR}/pollear.h
          ${CMAKE_CURRENT_LIST_DIR}/labview.h
  LIBS device LABELS peer WINDOWLESS)
headend_test(test_statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_statistics.cpp LIBS device LABELS unit WINDOWLESS)
# The device model against simulated CTVs, without a main frame: what it holds and what it tells.
headend_test(test_devicemodel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_devicemodel.cpp ${CMAKE_CURRENT_LIST_DIR}/pollear.h
          ${CMAKE_CURRENT_LIST_DIR}/modelfixture.h
  LIBS device LABELS peer WINDOWLESS)
