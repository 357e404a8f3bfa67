# 25 variables polled from the simulated CTV through the poller and through a bare engine, in one run.
headend_bench(bench_poll SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_poll.cpp ${CMAKE_CURRENT_LIST_DIR}/simulator.h ${CMAKE_CURRENT_LIST_DIR}/polltiming.h LIBS comm snmpui)
target_compile_definitions(bench_poll PRIVATE HEADEND_SIM_BINARY="$<TARGET_FILE:ctvsim>")
add_dependencies(bench_poll ctvsim)
