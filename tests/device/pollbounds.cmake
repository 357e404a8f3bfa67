# The polls of a CTV whose tables never end, without windows.
headend_test(test_pollbounds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pollbounds.cpp ${CMAKE_CURRENT_LIST_DIR}/pollear.h
          ${CMAKE_CURRENT_LIST_DIR}/labview.h ${CMAKE_CURRENT_LIST_DIR}/modelfixture.h
  LIBS device LABELS peer WINDOWLESS)
