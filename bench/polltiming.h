// What the poll benchmarks share: each iteration one poll, timed by the wall clock (the answers
// come over the network), and the cost per variable as a counter.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// poll() makes one poll and tells whether it was answered whole; nsPerVariable gets the average.
template <class Poll>
void timedPolls(benchmark::State &state, double &nsPerVariable, int variables, Poll poll)
{
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!poll()) {
            state.SkipWithError("a poll was not answered");
            return;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
    }
    nsPerVariable = seconds * 1e9 / double(state.iterations()) / variables;
    state.counters["ns_per_variable"] = nsPerVariable;
}
