// The connected-modems watch with 1,000, 10,000 and 100,000 modems on four cards, the rows the
// simulated CTV gives for `--modems N --cards 4` as its collector reads them: the first fill, a
// refresh with no change, a refresh with 1 % new, 1 % changed and 1 % stale modems, the filter on
// and off, and a sort, each through the watch's model, its item model and a list view, until the
// list has taken the change in. Prints for each the time per modem at each size and the ratio of
// the largest to the smallest (goal under 1.5), the longest gap of a 10-ms timer while it runs at
// 100,000 with the list shown (goal under 100 ms) beside that gap with no work, and the memory a
// modem takes. The 10,000-modem runs are also printed as a ratio to filling a QStandardItemModel
// once (goal under 3). Run with QT_QPA_PLATFORM=offscreen, in a Release build.
#include "modems/modemwatch.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int kCards = 4;
constexpr std::array<int, 3> kSizes{1000, 10000, 100000};
constexpr int kUnitSize = 10000;

// Modem i of the CTV's table as the collector reads it, made as ctvsim makes it.
CCmEntry tableRow(int i, int status)
{
    const int k = (i - 1) % (2 * kCards);
    const int up = 4 * (k / 2 + 1) + (k % 2 + 1) + 1;
    const QString mac = QStringLiteral("02:00:00:%1:%2:%3")
                            .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                            .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                            .arg(i & 0xff, 2, 16, QLatin1Char('0'))
                            .toUpper();
    const QString address = QStringLiteral("10.%1.%2.%3").arg(1 + (i >> 16)).arg((i >> 8) & 0xff).arg(i & 0xff);
    CCmEntry entry(address, mac, 2, up, true, status);
    entry.SetRangingCount(i * 1000);
    entry.SetRegistrationCount(i % 100);
    entry.SetDropOffs(i % 7);
    return entry;
}

QList<CCmEntry> modems(int first, int last, int changedFrom = 0)
{
    QList<CCmEntry> out;
    out.reserve(last - first + 1);
    for (int i = first; i <= last; ++i)
        out << tableRow(i, i >= changedFrom && changedFrom > 0 ? 3 : (i % 10 == 0 ? 2 : 6));
    return out;
}

// A poll of n modems, and the same poll with 1 % of them gone, 1 % new and 1 % in another state.
struct Polls
{
    QList<CCmEntry> poll;
    QList<CCmEntry> churned;
};

const Polls &polls(int n)
{
    static std::map<int, Polls> made;
    auto it = made.find(n);
    if (it == made.end())
        it = made.emplace(n, Polls{modems(1, n), modems(n / 100 + 1, n + n / 100, n - n / 50 + 1)}).first;
    return it->second;
}

// The watch's rows behind a list view, as the window has them. The times are taken with the list
// hidden, so that they hold no painting of one screen of rows, whatever the count; the gaps with the
// list shown.
struct Watch
{
    CModemWatchModel model;
    CModemWatchItemModel adapter{model, nullptr};
    QTreeView list;
    bool flip = false;
    explicit Watch(bool shown)
    {
        list.setUniformRowHeights(true);
        list.setModel(&adapter);
        list.resize(1000, 700);
        if (shown)
            list.show();
    }
    // Queues a poll as the window does: merged and filled in slices.
    void fill(const QList<CCmEntry> &modems) { model.QueueUpdate(modems); }
};

using Step = std::function<void(Watch &, const Polls &)>;

// Runs the steps of an operation one after the other, each until its work is done, and lets the
// list take it in.
void runToEnd(Watch &watch, const Polls &p, const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        step(watch, p);
        while (watch.model.IsBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
}

struct Operation
{
    const char *name;
    bool filled; // starts from a watch that shows the poll
    std::vector<Step> steps;
};

const std::vector<Operation> &operations()
{
    static const std::vector<Operation> ops = {
        {"FirstFill", false, {[](Watch &w, const Polls &p) { w.fill(p.poll); }}},
        {"RefreshNoChange", true, {[](Watch &w, const Polls &p) { w.fill(p.poll); }}},
        {"RefreshOnePercentChurn", true, {[](Watch &w, const Polls &p) { w.fill((w.flip = !w.flip) ? p.churned : p.poll); }}},
        {"FilterOnAndOff", true,
         {[](Watch &w, const Polls &) {
              w.model.SetFilter(7); // slot 1 channel 2: an eighth of the modems
              w.model.QueueFill();
          },
          [](Watch &w, const Polls &) {
              w.model.SetFilter(0);
              w.model.QueueFill();
          }}},
        // Turns the direction: every row moves.
        {"SortByAddress", true, {[](Watch &w, const Polls &) { w.model.QueueClickColumn(CModemWatchModel::IpColumn); }}},
    };
    return ops;
}

const std::vector<Step> &fillSteps()
{
    static const std::vector<Step> steps = {[](Watch &w, const Polls &p) { w.fill(p.poll); }};
    return steps;
}

void BM_Watch(benchmark::State &state, const Operation &op)
{
    const int n = int(state.range(0));
    const Polls &p = polls(n);
    Watch watch(false);
    if (op.filled)
        runToEnd(watch, p, fillSteps());
    for (auto _ : state) {
        if (!op.filled) {
            state.PauseTiming();
            watch.model.Clear();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        runToEnd(watch, p, op.steps);
    }
    state.counters["per modem"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StandardItemModelOnce(benchmark::State &state)
{
    std::vector<std::array<QString, 4>> texts;
    for (const CCmEntry &e : polls(kUnitSize).poll)
        texts.push_back({e.GetMacAddress(), e.GetIPAddress(), RegistrationStatusText(e.GetStatus()),
                         CModemWatchModel::UpstreamText(e, false)});
    for (auto _ : state) {
        QStandardItemModel model(0, CModemWatchModel::ColumnCount);
        QTreeView list;
        list.setUniformRowHeights(true);
        list.setModel(&model);
        for (const auto &row : texts) {
            QList<QStandardItem *> items;
            for (const QString &text : row)
                items << new QStandardItem(text);
            items << new QStandardItem << new QStandardItem;
            items[0]->setCheckable(true);
            model.appendRow(items);
        }
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// The longest time between two ticks of a 10-ms timer from the start of an operation until the list
// has taken it in, the worst of three runs.
qint64 longestStall(Watch &watch, const Polls &p, const Operation &op)
{
    const std::vector<Step> &steps = op.steps;
    qint64 worst = 0;
    for (int run = 0; run < 3; ++run) {
        if (!op.filled) {
            watch.model.Clear();
            QCoreApplication::processEvents();
        }
        QTimer ticker;
        ticker.setInterval(10);
        QElapsedTimer clock;
        qint64 last = 0, longest = 0, finished = -1;
        std::size_t next = 0;
        QEventLoop loop;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            if (now < 30 || watch.model.IsBusy())
                return;
            if (next < steps.size())
                steps[next++](watch, p);
            else if (finished < 0)
                finished = now;
            else if (now - finished > 50)
                loop.quit();
        });
        clock.start();
        ticker.start();
        loop.exec();
        worst = std::max(worst, longest);
    }
    return worst;
}

// Keeps each run's processor time per iteration by name, the least of its repetitions: on a
// shared machine the time other programs take the processor away says nothing of the watch.
class CpuTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate)
                continue;
            const auto [it, added] = times.emplace(run.benchmark_name(), run.GetAdjustedCPUTime());
            if (!added)
                it->second = std::min(it->second, run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Bytes the heap holds more after `make` than before, per modem.
double bytesPerModem(int n, const std::function<void()> &make)
{
    const size_t before = mallinfo2().uordblks;
    make();
    return double(mallinfo2().uordblks - before) / n;
}

} // namespace

int main(int argc, char **argv)
{
    // Freed memory stays with the process at every size: otherwise the allocator gives back only
    // the largest watch's pages (mapped apart, or at the top of the heap), and its next first fill
    // alone pays the system for fresh ones, which on some virtual machines costs more than the fill.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QApplication app(argc, argv);
    // Each run three times, the runs of all sizes mixed in a random order, and the least time
    // kept: the ratios compare sizes under the same share of the machine. Flags given win.
    std::vector<char *> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=3";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleaving});
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    WarnIfUnoptimised();
    benchmark::RegisterBenchmark("BM_StandardItemModelOnce", BM_StandardItemModelOnce)->Unit(benchmark::kMillisecond);
    for (const Operation &op : operations()) {
        auto *b = benchmark::RegisterBenchmark(("BM_" + std::string(op.name)).c_str(), BM_Watch, op);
        for (int n : kSizes)
            b->Arg(n);
        b->Unit(benchmark::kMillisecond);
    }
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double> &times = reporter.times;
    const double unit = times["BM_StandardItemModelOnce"];

    std::printf("\n%-24s %12s %12s %12s %8s %12s %10s\n", "per modem (us)", "1,000", "10,000", "100,000", "ratio",
                "stall 100k", "10k/unit");
    for (const Operation &op : operations()) {
        const std::string name = "BM_" + std::string(op.name);
        std::vector<double> perModem;
        for (int n : kSizes)
            perModem.push_back(times[name + "/" + std::to_string(n)] / n * 1e3); // ms to us
        if (std::any_of(perModem.begin(), perModem.end(), [](double t) { return t <= 0; }))
            continue; // not asked for on the command line
        const auto [lo, hi] = std::minmax_element(perModem.begin(), perModem.end());
        const int n = kSizes.back();
        const Polls &p = polls(n);
        Watch watch(true);
        if (op.filled)
            runToEnd(watch, p, fillSteps());
        const qint64 stall = longestStall(watch, p, op);
        std::printf("%-24s %12.3f %12.3f %12.3f %8.2f %9lld ms %10.2f\n", op.name, perModem[0], perModem[1],
                    perModem[2], *hi / *lo, static_cast<long long>(stall),
                    unit > 0 ? times[name + "/" + std::to_string(kUnitSize)] / unit : 0.0);
    }
    {
        // The same watch doing nothing: on a loaded machine the gaps above hold the waits for the
        // processor too, and this shows how long those are.
        const Polls &p = polls(kSizes.back());
        Watch idle(true);
        runToEnd(idle, p, fillSteps());
        const qint64 gap = longestStall(idle, p, Operation{"no work", true, {}});
        std::printf("%-24s %12s %12s %12s %8s %9lld ms\n", "(no work)", "", "", "", "", static_cast<long long>(gap));
    }

    // Memory: the poll list as the collector leaves it, and the watch that shows it.
    const int n = kSizes.back();
    Polls made;
    const double listBytes = bytesPerModem(n, [&] { made.poll = modems(1, n); });
    auto watch = std::make_unique<Watch>(true);
    const double watchBytes = bytesPerModem(n, [&] { runToEnd(*watch, made, fillSteps()); });
    std::printf("\nmemory at %d modems: poll list %.0f bytes a modem, watch %.0f bytes a modem\n", n, listBytes,
                watchBytes);
    benchmark::Shutdown();
    return 0;
}
