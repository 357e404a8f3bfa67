// The connected-modems watch with 10,000 modems on four cards, the rows the simulated CTV gives for
// `--modems 10000 --cards 4` as its collector reads them: the first fill, a refresh with no change,
// a refresh with 1 % new, 1 % changed and 1 % stale modems, the filter on and off, and a sort, each
// through the watch's model, its item model and a list view. The unit is filling a
// QStandardItemModel (with the same kind of list view) with the same texts once. Prints each as a
// ratio to the unit (goal under 3) and the longest gap of a 10-ms timer while it runs (goal at
// most 50 ms). Run with QT_QPA_PLATFORM=offscreen, in a Release build.
#include "modems/modemwatch.h"
#include "ratioreporter.h"
#include "shell/datacollectionmgr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int kModems = 10000;
constexpr int kCards = 4;

// Row i of the CTV's table as the collector's hidden list holds it (index, MAC, address, downstream
// and upstream index, power, timing, SNR, status, counts), made as ctvsim makes it.
QString tableRow(int i, int status)
{
    const int k = (i - 1) % (2 * kCards);
    const int up = 4 * (k / 2 + 1) + (k % 2 + 1) + 1;
    return QStringLiteral("%1\t02-00-00-%2-%3-%4\t10.1.%5.%6\t2\t%7\t%8\t%9\t%10\t%11\t%12\t%13\t%14")
        .arg(i)
        .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(i & 0xff, 2, 16, QLatin1Char('0'))
        .arg(i >> 8)
        .arg(i & 0xff)
        .arg(up)
        .arg((i * 7) % 61 - 30)
        .arg(1000 + i % 500)
        .arg(300 + i % 60)
        .arg(status)
        .arg(i * 1000)
        .arg(i % 100)
        .arg(i % 7)
        .toUpper();
}

QList<CCmEntry> modems(int first, int last, int changedFrom = 0)
{
    QList<CCmEntry> out;
    for (int i = first; i <= last; ++i)
        out << CCmtsCmDataCollectionMgr::ParseRow(tableRow(i, i >= changedFrom && changedFrom > 0 ? 3 : (i % 10 == 0 ? 2 : 6)));
    return out;
}

const QList<CCmEntry> &poll()
{
    static const QList<CCmEntry> list = modems(1, kModems);
    return list;
}

// The same poll with 1 % of the modems gone, 1 % new and 1 % in another state.
const QList<CCmEntry> &churned()
{
    static const QList<CCmEntry> list = modems(kModems / 100 + 1, kModems + kModems / 100, kModems - kModems / 50 + 1);
    return list;
}

// The watch's rows behind a list view, as the window has them.
struct Watch
{
    CModemWatchModel model;
    CModemWatchItemModel adapter{model, nullptr};
    QTreeView list;
    Watch()
    {
        list.setUniformRowHeights(true);
        list.setModel(&adapter);
    }
};

void BM_StandardItemModelOnce(benchmark::State &state)
{
    std::vector<std::array<QString, 4>> texts;
    for (const CCmEntry &e : poll())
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
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_FirstFill(benchmark::State &state)
{
    for (auto _ : state) {
        Watch watch;
        watch.model.Merge(poll());
        benchmark::DoNotOptimize(watch.model.Fill());
    }
}

// A watch that shows the poll already.
struct FilledWatch : Watch
{
    FilledWatch()
    {
        model.Merge(poll());
        model.Fill();
    }
};

void filterOnAndOff(Watch &watch)
{
    watch.model.SetFilter(7); // slot 1 channel 2: an eighth of the modems
    watch.model.Fill();
    watch.model.SetFilter(0);
    watch.model.Fill();
}

void BM_RefreshNoChange(benchmark::State &state)
{
    FilledWatch watch;
    for (auto _ : state) {
        watch.model.Merge(poll());
        benchmark::DoNotOptimize(watch.model.Fill());
    }
}

void BM_RefreshOnePercentChurn(benchmark::State &state)
{
    FilledWatch watch;
    bool flip = false;
    for (auto _ : state) {
        watch.model.Merge((flip = !flip) ? churned() : poll());
        benchmark::DoNotOptimize(watch.model.Fill());
    }
}

void BM_FilterOnAndOff(benchmark::State &state)
{
    FilledWatch watch;
    for (auto _ : state)
        filterOnAndOff(watch);
}

void BM_SortByAddress(benchmark::State &state)
{
    FilledWatch watch;
    for (auto _ : state)
        watch.model.ClickColumn(CModemWatchModel::IpColumn); // turns the direction: every row moves
}

BENCHMARK(BM_StandardItemModelOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshNoChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshOnePercentChurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOnAndOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByAddress)->Unit(benchmark::kMillisecond);

// The longest time between two ticks of a 10-ms timer while the work runs on the event loop.
qint64 longestTimerGap(const std::function<void()> &work)
{
    QTimer ticker;
    ticker.setInterval(10);
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    clock.start();
    ticker.start();
    QTimer::singleShot(30, work);
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::map<std::string, double> times = RunAndTime(argc, argv);
    const double unit = times["BM_StandardItemModelOnce"];
    FilledWatch watch;
    bool flip = false;
    const std::vector<std::pair<const char *, std::function<void()>>> runs = {
        {"BM_FirstFill", [&] { Watch fresh; fresh.model.Merge(poll()); fresh.model.Fill(); }},
        {"BM_RefreshNoChange", [&] { watch.model.Merge(poll()); watch.model.Fill(); }},
        {"BM_RefreshOnePercentChurn", [&] { watch.model.Merge((flip = !flip) ? churned() : poll()); watch.model.Fill(); }},
        {"BM_FilterOnAndOff", [&] { filterOnAndOff(watch); }},
        {"BM_SortByAddress", [&] { watch.model.ClickColumn(CModemWatchModel::IpColumn); }},
    };
    for (const auto &[name, work] : runs) {
        const qint64 gap = longestTimerGap(work);
        std::printf("%s: %.2f of filling a QStandardItemModel once; longest 10-ms timer gap %lld ms\n", name,
                    unit > 0 ? times[name] / unit : 0.0, static_cast<long long>(gap));
    }
    benchmark::Shutdown();
    return 0;
}
