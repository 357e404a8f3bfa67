# The chassis-tree dialog's fill and status reports, as the CTVs of a chassis view grow.
headend_bench(bench_chassistree SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chassistree.cpp LIBS shell)
