# The chassis-view editor's Open of 1,000 chassis x 10 CTVs against reading the file and bare tree inserts.
headend_bench(bench_chassisvieweditor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chassisvieweditor.cpp LIBS shell)
