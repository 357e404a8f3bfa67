# The connected-modems watch with 10,000 modems: fill, refreshes, filter and sort against filling a
# QStandardItemModel once.
headend_bench(bench_modemwatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_modemwatch.cpp LIBS modems)
