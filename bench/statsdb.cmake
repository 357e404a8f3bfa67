# The statistics log's rows: 10,000 modems of one tick through the recordsets against bare sqlite3.
headend_bench(bench_statsdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_statsdb.cpp LIBS shell)
