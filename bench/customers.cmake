# The customer index of the modem windows: built from 10,000 records and asked for 10,000 MACs,
# against a bare QHash of the same keys.
headend_bench(bench_customers SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_customers.cpp LIBS modems)
