# The device's card rebuild from its card and channel rows, as the rows grow.
headend_bench(bench_cards SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cards.cpp LIBS shell)
