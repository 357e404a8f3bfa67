headend_test(test_cmconfig
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_cfgdumpfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cfgsecret.cpp
  LIBS cmconfig
  LABELS unit)
