headend_test(test_cmconfig
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_integrity.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_berconv.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tlvcodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cfgdump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cfgsecret.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_mutation.cpp
  LIBS cmconfig
  LABELS unit)
