headend_test(test_platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile.cpp ${CMAKE_CURRENT_LIST_DIR}/test_paths.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_messages.cpp ${CMAKE_CURRENT_LIST_DIR}/test_icmpecho.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_recordset.cpp
  LIBS platform LABELS unit)
