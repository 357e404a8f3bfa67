# Built from the codec alone, without Qt: what it needs, the codec must bring itself.
headend_test(test_codec
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_berconv.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cfgdump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_integrity.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_mutation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tlvcodec.cpp
  LIBS codec
  LABELS unit
  ALONE)
