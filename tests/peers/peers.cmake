# The test peers themselves: the simulated CTV against net-snmp's tools, snmpd and in.tftpd.
headend_test(test_peers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_peers.cpp LIBS comm platform netsnmp LABELS peer)
# snmptable learns the modem table's columns from DOCS-IF-MIB and its imports, kept in tests/mibs/
# (a fresh clone has nothing else: Debian ships no IETF MIB modules).
target_compile_definitions(test_peers PRIVATE HEADEND_MIBS_DIR="${PROJECT_SOURCE_DIR}/tests/mibs")
