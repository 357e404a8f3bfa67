# The headend operations' sequences and image checks, without windows.
headend_test(test_opsequences
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rebootsequence.cpp ${CMAKE_CURRENT_LIST_DIR}/test_downloadsequence.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_softwareimage.cpp
  LIBS operations LABELS unit)
