# The statistics log's rows: 10,000 modems of one tick through the recordsets against bare sqlite3;
# and the longest gap of a 10-ms timer while a CTV logs 100,000 modems.
headend_bench(bench_statsdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_statsdb.cpp LIBS shell)
