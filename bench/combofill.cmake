# Filling a combo box from a long list-source walk: time per row at 1,000 and 20,000 rows.
headend_bench(bench_combofill SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_combofill.cpp LIBS snmpui)
