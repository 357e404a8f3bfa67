// A CTV with 10,000 modems on four cards: the bare engine walk of the eight columns that list 5000
// reads, and in the same run one modem poll through the device object and its collector until it
// tells the modem list changed, every entry listed and counted. Prints both times, their ratio,
// and the longest gap between the ticks of a 1-ms timer during the poll (the console stays
// responsive).
#include "comm/pelmsnmp.h"
#include "platform/appstate.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "simulator.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

// Measures a 10,000-modem, four-card simulated CTV two ways, each once and timed by hand: a bare
// GETNEXT walk of the eight list-5000 columns through the engine, and one modem poll through
// CCtvObject that ends on modemListChanged. main starts the simulator and loads the engine library
// before either benchmark runs, and unloads it after both. The benchmark functions leave their
// seconds and the longest timer gap in the globals below, and main reads them to print the
// poll/walk ratio. main exits with 2 when the ratio reaches 2 or the gap exceeds 50 ms.
constexpr int kModems = 10000;
const QString kEntry = QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1.");
// List 5000's column objects: MAC, IP, down, up, receive power, timing offset, SNR, status.
const QList<int> kColumns = {2, 3, 4, 5, 6, 7, 13, 9};

// Filled from the simulator in main before any benchmark runs.
QString g_target;
double g_walkSeconds = 0;
double g_pollSeconds = 0;
qint64 g_longestGapMs = 0;

// Returns the number of table rows read, and stops at the first failed send, error code, error
// status or varbind-count mismatch; a full walk returns kModems.
int bareWalk(CPelmSNMP &engine, BenchOwner &owner)
{
    QStringList oids;
    for (int c : kColumns)
        oids << kEntry + QString::number(c);
    const QString first = oids.first();
    int rows = 0;
    for (;;) {
        CSnmp_pdu pdu;
        pdu.SetPduType(SNMP_PDU_GETNEXT);
        pdu.SetIPAddress(g_target);
        pdu.SetCommunity(QStringLiteral("public"));
        for (const QString &oid : oids)
            pdu.AddToVbItem(oid, QString(), SNMP_SYNTAX_NULL);
        // The flag is set before sending, and the event loop is then spun until it is cleared, so
        // the reply can arrive while the wait is in progress.
        owner.waiting = true;
        if (engine.SendPDU(pdu) != 1)
            return rows;
        while (owner.waiting)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        CSnmp_pdu answer;
        if (owner.lastCode != 0 || !engine.ReceivePDU(answer, owner.lastCode, owner.lastKey) || answer.GetErrStat() != 0
            || answer.GetVarbindCount() != oids.size())
            return rows;
        // The table ends when column 2's answer leaves its subtree: for example, "…3.3.1.2.7"
        // starts with first + "." and counts, while "…3.3.1.3.1" ends the walk.
        const QString oid = answer.GetVbItemOid(0);
        if (!oid.startsWith(first + u'.'))
            return rows;
        ++rows;
        // Each column's answered OID becomes its next request OID, so the next GETNEXT moves every
        // column on by one row.
        for (int i = 0; i < oids.size(); ++i)
            oids[i] = answer.GetVbItemOid(i);
    }
}

// Tells when the device's modem poll is over.
struct DoneListener
{
    explicit DoneListener(CCtvObject &ctv)
    {
        // context is the receiver, so both connections go when the listener is destroyed; it is
        // declared after ctv, so it is destroyed first.
        QObject::connect(&ctv, &CCtvObject::modemListChanged, &context, [this] { done = true; });
        // A timeout also sets done, so the wait loop in BM_DevicePoll ends either way, and
        // timedOut then fails the run.
        QObject::connect(&ctv, &CCtvObject::modemPollTimedOut, &context, [this] { done = timedOut = true; });
    }
    QObject context;
    bool done = false;
    bool timedOut = false;
};

void BM_BareEngineWalk(benchmark::State &state)
{
    BenchOwner owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    // The same 1-ms timer runs during both, so that its wake-ups weigh on both alike.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // The empty slot only gives the timer its wake-ups; nothing is measured by it here.
    QObject::connect(&ticker, &QTimer::timeout, [] {});
    ticker.start(1);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const int rows = bareWalk(engine, owner);
        // The time is recorded even when the walk comes up short, so main still sees a value.
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        g_walkSeconds = seconds;
        if (rows != kModems) {
            state.SkipWithError("the walk did not read every row");
            return;
        }
    }
}

void BM_DevicePoll(benchmark::State &state)
{
    for (auto _ : state) {
        CCtvObject ctv;
        ctv.SetName(QStringLiteral("bench"));
        ctv.SetSnmpParams(g_target, QStringLiteral("public"), QStringLiteral("private"));
        DoneListener listener(ctv);
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        // restart() returns the interval since the previous tick and restarts the clock, so
        // longest holds the widest interval between ticks.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        ticker.start(1);
        QElapsedTimer clock;
        sinceTick.start();
        clock.start();
        ctv.StartStatus(); // the first poll starts here
        while (!listener.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // This covers the stretch after the last tick, up to the end of the poll.
        longest = std::max(longest, sinceTick.elapsed());
        ticker.stop();
        state.SetIterationTime(seconds);
        g_pollSeconds = seconds;
        g_longestGapMs = longest;
        int counted = 0;
        // The sum across every status must equal the modem count: a modem counted twice or left
        // uncounted changes the total.
        for (int s = 0; s < CCtvObject::kStatusCount; ++s)
            counted += ctv.GetCmCount(s);
        if (listener.timedOut || ctv.CmList().size() != kModems || counted != kModems) {
            state.SkipWithError("the poll did not list and count every modem");
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The profile comes from the build's data folder.
    appState().profilePath = QStringLiteral(HEADEND_DATA_DIR "/TOVAPP.INI");

    BenchSimulator sim;
    QString error;
    const QByteArray image = "1.3.6.1.2.1.1.1.0 OCTETSTR device poll benchmark\n"
                             "1.3.6.1.4.1.32473.1.1.0 INTEGER 1\n";
    if (!sim.start(image, {QStringLiteral("--modems"), QString::number(kModems), QStringLiteral("--cards"),
                           QStringLiteral("4")},
                   error)) {
        std::fprintf(stderr, "bench_devicepoll: %s\n", qPrintable(error));
        return 1;
    }
    g_target = sim.target();
    // Every engine use below needs the library loaded; when loading fails, the engine's own last
    // error is printed.
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "bench_devicepoll: %s\n", qPrintable(CPelmSNMP::LastApiError()));
        return 1;
    }
    WarnIfUnoptimised();
    benchmark::RegisterBenchmark("BM_BareEngineWalk", BM_BareEngineWalk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DevicePoll", BM_DevicePoll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CPelmSNMP::UnLoadWinSNMPDLL();

    // A zero value means a benchmark never ran, for example when it was filtered out; that ends
    // with 1.
    if (g_walkSeconds <= 0 || g_pollSeconds <= 0)
        return 1;
    const double ratio = g_pollSeconds / g_walkSeconds;
    std::printf("bare walk: %.3f s, poll through the device object: %.3f s, ratio poll/walk: %.2f (under 2%s)\n",
                g_walkSeconds, g_pollSeconds, ratio, ratio < 2.0 ? "" : ": EXCEEDED");
    std::printf("longest gap between 1-ms ticks during the poll: %lld ms (at most 50%s)\n",
                static_cast<long long>(g_longestGapMs), g_longestGapMs <= 50 ? "" : ": EXCEEDED");
    return ratio < 2.0 && g_longestGapMs <= 50 ? 0 : 2;
}
