// A chassis view of 100, 1,000 and 10,000 CTVs (10 chassis) whose CTVs point at 20 simulated CTVs
// on loopback, opened in the Chassis View bar of a shown main window with at most 1024 files open,
// polled once and refreshed twice. Per size: the time per CTV until the window is back and until
// every CTV's polls have started (flat as the view grows: as a ratio to the smallest view), the
// longest gap of a 10-ms timer at the open and at each poll
// (the window's longest stall), the answers the console's sockets dropped, the CTVs green after the
// first poll, and the growth of the resident memory per CTV.
#include "comm/pelmsnmp.h"
#include "platform/appstate.h"
#include "ratioreporter.h"
#include "shell/cmtslistdockbar.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"
#include "simulator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kSimulators = 20;
constexpr int kChassis = 10;
constexpr int kRefreshes = 2;
// Every CTV either answers or times out (5 s, the datagram sent three times) long before this.
constexpr qint64 kPollDeadlineMs = 120000;

QStringList g_targets;
QTemporaryDir g_dir;

struct Figures
{
    double openMsPerCtv = 0;
    double startMsPerCtv = 0;
    qint64 openStallMs = 0;
    std::vector<qint64> pollStallMs; // the first poll, then each Refresh View
    long long ownDrops = 0;
    long long peerDrops = 0;
    int green = 0;
    int reported = 0;
    double kbPerCtv = 0;
    bool complete = false;
};
std::map<int, Figures> g_figures;

// Drops counted by the kernel on the UDP sockets of this process and on all others (the
// simulators), from /proc/net/udp.
std::pair<long long, long long> udpDrops()
{
    std::set<QByteArray> own;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char buffer[64] = {};
        const ssize_t n = readlink(fds.filePath(fd).toLocal8Bit().constData(), buffer, sizeof buffer - 1);
        if (n > 9 && QByteArray(buffer, n).startsWith("socket:["))
            own.insert(QByteArray(buffer + 8, n - 9));
    }
    long long mine = 0;
    long long others = 0;
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return {-1, -1};
    table.readLine(); // the heading
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 13)
            continue;
        const long long drops = f[12].toLongLong();
        (own.count(f[9]) ? mine : others) += drops;
    }
    return {mine, others};
}

long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = statm.readAll().simplified().split(' ');
    return f.size() > 1 ? f[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// n CTVs in 10 chassis; CTV i asks simulator i mod 20.
QString writeView(int n)
{
    QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=" + QByteArray::number(kChassis) + '\n';
    for (int c = 1; c <= kChassis; ++c)
        text += "CMTS" + QByteArray::number(c) + "=C" + QByteArray::number(c) + '\n';
    const int perChassis = n / kChassis;
    for (int c = 1; c <= kChassis; ++c) {
        const QByteArray chassis = 'C' + QByteArray::number(c);
        text += '[' + chassis + "]\nNumberOfCtvs=" + QByteArray::number(perChassis) + '\n';
        for (int d = 1; d <= perChassis; ++d)
            text += "CTV" + QByteArray::number(d) + "=D" + QByteArray::number(d) + '\n';
        for (int d = 1; d <= perChassis; ++d) {
            const int i = (c - 1) * perChassis + d - 1;
            text += '[' + chassis + "_D" + QByteArray::number(d) + "]\nIPADDRESS="
                    + g_targets[i % kSimulators].toLatin1() + "\nRCOMMUNITY=public\nRWCOMMUNITY=private\n";
        }
    }
    const QString path = g_dir.filePath(QStringLiteral("BENCH%1.CVW").arg(n));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

// The longest time between two ticks of a 10-ms timer since the last take.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start(10);
    }
    qint64 take()
    {
        const qint64 longest = std::max(m_longest, m_since.elapsed());
        m_longest = 0;
        return longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Hears one CTV's card and modem polls end.
class PollProbe : public QObject
{
public:
    void watch(CCtvObject *device)
    {
        connect(device, &CCtvObject::statusUpdated, this, [this] { cards = true; });
        connect(device, &CCtvObject::statusTimedOut, this, [this] { cards = true; });
        connect(device, &CCtvObject::modemListChanged, this, [this] { modems = true; });
        connect(device, &CCtvObject::modemPollTimedOut, this, [this] { modems = true; });
    }
    bool cards = false;
    bool modems = false;
};

QList<CCtvObject *> devicesOf(const CProfileObject *view)
{
    QList<CCtvObject *> devices;
    for (CCMTSObject *chassis : view->GetCmtsList())
        devices += chassis->GetCtvList();
    return devices;
}

// Runs the event loop until every probe heard both polls end; false at the deadline.
bool waitForPolls(std::vector<std::unique_ptr<PollProbe>> &probes)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool all = std::all_of(probes.begin(), probes.end(), [](const auto &p) { return p->cards && p->modems; });
        if (all)
            return true;
        if (clock.elapsed() > kPollDeadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

void BM_OpenAndPoll(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString path = writeView(n);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the chassis view");
        return;
    }
    Figures f;
    for (auto _ : state) {
        QMainWindow main;
        main.resize(1024, 768);
        auto *bar = new CCmtsListDockBar(&main);
        main.addDockWidget(Qt::LeftDockWidgetArea, bar);
        main.show();
        QCoreApplication::processEvents();
        std::vector<std::unique_ptr<PollProbe>> probes;
        for (int i = 0; i < n; ++i)
            probes.push_back(std::make_unique<PollProbe>());
        malloc_trim(0);
        const long long rssBefore = residentBytes();
        const auto dropsBefore = udpDrops();

        StallWatch stalls;
        QElapsedTimer clock;
        clock.start();
        if (!bar->AddChassisView(path)) {
            state.SkipWithError("the chassis view was refused");
            return;
        }
        const double openSeconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(openSeconds);
        f.openMsPerCtv = openSeconds * 1000 / n;
        CProfileObject *view = bar->GetActiveChassisView();
        const QList<CCtvObject *> devices = view ? devicesOf(view) : QList<CCtvObject *>();
        if (devices.size() != n) {
            state.SkipWithError("the view does not hold every CTV");
            return;
        }
        for (int i = 0; i < n; ++i)
            probes[i]->watch(devices[i]);
        // The open itself, then whatever it left for the event loop before the first answers.
        QCoreApplication::processEvents();
        f.openStallMs = stalls.take();
        while (view->PendingStarts() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        f.startMsPerCtv = double(clock.nsecsElapsed()) / 1e6 / n;
        f.complete = waitForPolls(probes);
        f.pollStallMs.push_back(stalls.take());
        f.green = int(std::count_if(devices.begin(), devices.end(), [](CCtvObject *d) { return d->GetState() == 1; }));
        f.kbPerCtv = double(residentBytes() - rssBefore) / 1024.0 / n;
        for (int r = 0; r < kRefreshes && f.complete; ++r) {
            for (auto &p : probes)
                p->cards = p->modems = false;
            stalls.take();
            bar->RefreshView();
            f.complete = waitForPolls(probes);
            f.pollStallMs.push_back(stalls.take());
        }
        f.reported = int(std::count_if(probes.begin(), probes.end(), [](const auto &p) { return p->cards; }));
        const auto dropsAfter = udpDrops();
        f.ownDrops = dropsAfter.first - dropsBefore.first;
        f.peerDrops = dropsAfter.second - dropsBefore.second;
        bar->CloseChassisView();
    }
    state.counters["open_ms_per_ctv"] = f.openMsPerCtv;
    state.counters["started_ms_per_ctv"] = f.startMsPerCtv;
    state.counters["green"] = f.green;
    state.counters["drops"] = double(f.ownDrops);
    state.counters["kb_per_ctv"] = f.kbPerCtv;
    g_figures[n] = f;
}

} // namespace

int main(int argc, char **argv)
{
    // Many CTVs must not cost a file each.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1024);
    setrlimit(RLIMIT_NOFILE, &files);

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    appState().profilePath = QStringLiteral(HEADEND_DATA_DIR "/TOVAPP.INI");
    if (!g_dir.isValid()) {
        std::fprintf(stderr, "bench_chassisview: no temporary folder\n");
        return 1;
    }
    std::vector<std::unique_ptr<BenchSimulator>> sims;
    for (int i = 0; i < kSimulators; ++i) {
        auto sim = std::make_unique<BenchSimulator>();
        QString error;
        if (!sim->start(QByteArray(), {QStringLiteral("--cards"), QStringLiteral("2")}, error,
                        QStringLiteral("127.0.0.%1").arg(2 + i))) {
            std::fprintf(stderr, "bench_chassisview: %s\n", qPrintable(error));
            return 1;
        }
        g_targets << sim->target();
        sims.push_back(std::move(sim));
    }
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "bench_chassisview: %s\n", qPrintable(CPelmSNMP::LastApiError()));
        return 1;
    }
    WarnIfUnoptimised();
    const std::vector<int> sizes = {100, 1000, 10000};
    auto *b = benchmark::RegisterBenchmark("BM_OpenAndPoll", BM_OpenAndPoll)
                  ->UseManualTime()
                  ->Iterations(1)
                  ->Unit(benchmark::kMillisecond);
    for (int n : sizes)
        b->Arg(n);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CPelmSNMP::UnLoadWinSNMPDLL();

    std::printf("\n%6s %9s %9s %7s %9s %-22s %7s %7s %7s %9s\n", "CTVs", "open/CTV", "start/CTV", "ratio", "open gap",
                "poll gaps (first, refreshes)", "drops", "peer", "green", "KB/CTV");
    const double unit = g_figures.count(sizes.front()) ? g_figures[sizes.front()].startMsPerCtv : 0;
    bool met = true;
    for (const auto &[n, f] : g_figures) {
        QString gaps;
        for (qint64 g : f.pollStallMs)
            gaps += QString::number(g) + QStringLiteral(" ");
        const qint64 limit = n <= 1000 ? 100 : 200;
        const qint64 worst = std::max(f.openStallMs, f.pollStallMs.empty() ? 0 : *std::max_element(f.pollStallMs.begin(), f.pollStallMs.end()));
        const bool ok = f.complete && f.green == n && f.ownDrops == 0 && worst < limit && f.kbPerCtv < 100;
        met = met && ok;
        std::printf("%6d %7.3fms %7.3fms %7.2f %7lldms %-22s %7lld %7lld %7d %9.1f%s\n", n, f.openMsPerCtv,
                    f.startMsPerCtv, unit > 0 ? f.startMsPerCtv / unit : 0.0, static_cast<long long>(f.openStallMs),
                    qPrintable(gaps.trimmed() + QStringLiteral(" ms")), f.ownDrops, f.peerDrops, f.green, f.kbPerCtv,
                    ok ? "" : "  (goal not met)");
    }
    std::printf("goals: every CTV green, no answer dropped, longest gap under 100 ms (200 ms at 10,000), "
                "under 100 KB a CTV, time per CTV flat\n");
    return met ? 0 : 2;
}
