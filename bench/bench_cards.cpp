// A CTV's card rebuild (CCtvObject::UpdateCardsFromRows) from n upstream cards with two connected
// channels each, n doubling from 256 to 8192: the time per card should stay flat (Big-O printed as
// N), however many rows a device reports. The first and the last size are compared in one run.
#include "shell/ctvobj.h"
#include "ratioreporter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void BM_UpdateCards(benchmark::State &state)
{
    const int n = int(state.range(0));
    QStringList cards;
    QStringList channels;
    for (int slot = 1; slot <= n; ++slot) {
        cards << QStringLiteral("%1\tupstreamManagementCard\t2.1 1.0 revB").arg(slot);
        for (int c = 1; c <= 2; ++c)
            channels << QStringLiteral("%1\t%2\tconnect").arg(slot).arg(c);
    }
    cards << QStringLiteral("%1\tmasterCableTovrinhubline\tctv/nic/mod").arg(n + 1);
    CCtvObject device;
    device.UpdateCardsFromRows(cards, channels); // the cards exist: each round refreshes them
    for (auto _ : state)
        device.UpdateCardsFromRows(cards, channels);
    state.SetComplexityN(n);
    state.counters["per card"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    benchmark::RegisterBenchmark("BM_UpdateCards", BM_UpdateCards)
        ->RangeMultiplier(2)
        ->Range(256, 8192)
        ->Unit(benchmark::kMillisecond)
        ->Complexity();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
