# The preferences (capture choices, the statistics-log interval per CTV) and the monitoring
# windows' recordsets of the statistics database.
headend_test(test_preferences SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preferences.cpp LIBS modems LABELS gui unit)
