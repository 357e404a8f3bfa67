// A CTV's card rebuild (CCtvObject::UpdateCards) from the typed rows of n upstream cards with two
// connected channels each, n doubling from 256 to 8192: the time per card should stay flat (Big-O
// printed as N), however many rows a device reports. Prints the time per card of the last size
// against the first, from the medians of one run; above 1.3 it says so.
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "ratioreporter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

void BM_UpdateCards(benchmark::State &state)
{
    const int n = int(state.range(0));
    QList<CCardRow> cards;
    QList<CChannelRow> channels;
    for (int slot = 1; slot <= n; ++slot) {
        cards.append({QString::number(slot), QStringLiteral("upstreamManagementCard"), QStringLiteral("2.1 1.0 revB")});
        for (int c = 1; c <= 2; ++c)
            channels.append({QString::number(slot), QString::number(c), QStringLiteral("connect")});
    }
    cards.append({QString::number(n + 1), QStringLiteral("masterCableTovrinhubline"), QStringLiteral("ctv/nic/mod")});
    CCtvObject device;
    device.UpdateCards(cards, channels); // the cards exist: each round refreshes them
    for (auto _ : state)
        device.UpdateCards(cards, channels);
    state.SetComplexityN(n);
    state.counters["per card"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

// Keeps the median CPU time per card of each size.
class PerCardReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const long long n = std::atoll(run.run_name.args.c_str());
            if (run.aggregate_name == "median" && n > 0)
                perCard[n] = run.GetAdjustedCPUTime() / double(n);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<long long, double> perCard;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    constexpr int kFirst = 256;
    constexpr int kLast = 8192;
    benchmark::RegisterBenchmark("BM_UpdateCards", BM_UpdateCards)
        ->RangeMultiplier(2)
        ->Range(kFirst, kLast)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond)
        ->Complexity();
    PerCardReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double first = reporter.perCard[kFirst];
    const double last = reporter.perCard[kLast];
    if (first <= 0 || last <= 0)
        return 0; // a filter left one of them out
    const double ratio = last / first;
    std::printf("time per card, %d cards / %d cards: %.2f%s\n", kLast, kFirst, ratio, ratio >= 1.3 ? " (NOT FLAT)" : "");
    return 0;
}
