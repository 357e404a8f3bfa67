# The installation data (data/TOVAPP.INI, data/OID.INI) and the simulated CTV's default image agree.
headend_test(test_consistency SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_consistency.cpp LIBS comm headend LABELS peer)
