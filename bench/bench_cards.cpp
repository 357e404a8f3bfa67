// A CTV's card rebuild (CCtvObject::UpdateCards) from the typed rows of n upstream cards with two
// connected channels each, n doubling from 256 to 8192, alone and with the device tree's handling of
// the report: the time per card should stay flat (Big-O printed as N), however many rows a device
// reports. Prints for each the time per card of the last size against the first, from the medians
// of one run; above 1.3 it says so.
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "ratioreporter.h"
#include "shell/cmtstreeview.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rows
{
    QList<CCardRow> cards;
    QList<CChannelRow> channels;
};

Rows makeRows(int n)
{
    Rows rows;
    for (int slot = 1; slot <= n; ++slot) {
        rows.cards.append({QString::number(slot), QStringLiteral("upstreamManagementCard"),
                           QStringLiteral("2.1 1.0 revB")});
        for (int c = 1; c <= 2; ++c)
            rows.channels.append(
                {QString::number(slot), QString::number(c), QStringLiteral("connect")});
    }
    rows.cards.append({QString::number(n + 1), QStringLiteral("masterCableTovrinhubline"),
                       QStringLiteral("ctv/nic/mod")});
    return rows;
}

void countPerCard(benchmark::State &state, int n)
{
    state.SetComplexityN(n);
    state.counters["per card"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UpdateCards(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Rows rows = makeRows(n);
    CCtvObject device;
    device.UpdateCards(rows.cards, rows.channels); // the cards exist: each round refreshes them
    for (auto _ : state)
        device.UpdateCards(rows.cards, rows.channels);
    countPerCard(state, n);
}

// The same report, then the device tree that shows the CTV and its cards brought up to date.
void BM_UpdateCardsAndTree(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Rows rows = makeRows(n);
    auto *chassis = new CCMTSObject;
    auto *device = new CCtvObject;
    chassis->AddDevice(device);
    QList<CCMTSObject *> chassisList{chassis};
    CCMTSTreeView tree(&chassisList);
    device->UpdateCards(rows.cards, rows.channels);
    tree.OnStatusUpdated(device);
    for (auto _ : state) {
        device->UpdateCards(rows.cards, rows.channels);
        tree.OnStatusUpdated(device);
    }
    tree.clear();
    delete chassis;
    countPerCard(state, n);
}

// Keeps the median CPU time per card of each benchmark and size.
class PerCardReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const long long n = std::atoll(run.run_name.args.c_str());
            if (run.aggregate_name == "median" && n > 0)
                perCard[run.run_name.function_name][n] = run.GetAdjustedCPUTime() / double(n);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::map<long long, double>> perCard;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    constexpr int kFirst = 256;
    constexpr int kLast = 8192;
    using Function = void (*)(benchmark::State &);
    for (const auto &[name, function] :
         {std::pair<const char *, Function>{"BM_UpdateCards", BM_UpdateCards},
          std::pair<const char *, Function>{"BM_UpdateCardsAndTree", BM_UpdateCardsAndTree}}) {
        benchmark::RegisterBenchmark(name, function)
            ->RangeMultiplier(2)
            ->Range(kFirst, kLast)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->Complexity();
    }
    PerCardReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto &[name, perCard] : reporter.perCard) {
        const auto first = perCard.find(kFirst);
        const auto last = perCard.find(kLast);
        if (first == perCard.end() || last == perCard.end() || first->second <= 0)
            continue; // a filter left one of them out
        const double ratio = last->second / first->second;
        std::printf("%s: time per card, %d cards / %d cards: %.2f%s\n", name.c_str(), kLast, kFirst,
                    ratio, ratio >= 1.3 ? " (NOT FLAT)" : "");
    }
    return 0;
}
