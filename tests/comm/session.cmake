# The session on its own against the simulated CTV: an owner that records what it is told, no dialog.
headend_test(test_sessioncore SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sessioncore.cpp ${CMAKE_CURRENT_LIST_DIR}/sessionprobe.h LIBS comm LABELS peer)
