// Closing the Ping dialog while its worker waits out a 60-second time-out for a host that never
// answers, as a share of the time-out (goal: near zero), and against closing a dialog with no
// worker, as a ratio (what waking and ending the worker adds). The silent host is TEST-NET-1 routed to lo in a network
// namespace of the benchmark's own, so nothing leaves the machine; that needs root (or a user
// namespace) and a raw socket.
//
// Echoes to 127.0.0.2 under a flood of other hosts' echo replies to 127.0.0.1, sent by raw
// sockets from 127.0.0.20 and up as fast as they go: the echoes lost (goal: none) and the
// datagrams the kernel dropped from the echo's queue, with the socket as the console opens it
// (/1) and with its filter detached and the system's default queue (/0, as before the filter).
#include "operations/pingonce.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/icmpecho.h"
#include "ratioreporter.h"
#include "support/rawicmp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <linux/sock_diag.h>
#include <sched.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTimeOutMs = 60000;

// A shown dialog; with a destination, its worker has sent its request and waits for the reply.
std::unique_ptr<CPingOnceDlg> open(const char *destination)
{
    auto dialog = std::make_unique<CPingOnceDlg>();
    dialog->show();
    if (!destination)
        return dialog;
    bool sent = false;
    QObject::connect(dialog->Worker(), &CPingWorker::StatusText, [&sent](const QString &) { sent = true; });
    qobject_cast<QLineEdit *>(childById(dialog.get(), CPingOnceDlg::kDestination))->setText(QString::fromLatin1(destination));
    qobject_cast<QLineEdit *>(childById(dialog.get(), CPingOnceDlg::kRetryCount))->setText(QStringLiteral("1"));
    qobject_cast<QLineEdit *>(childById(dialog.get(), CPingOnceDlg::kTimeOut))->setText(QString::number(kTimeOutMs));
    qobject_cast<QAbstractButton *>(childById(dialog.get(), CPingOnceDlg::kPing))->click();
    for (QDeadlineTimer deadline(10000); !sent && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return dialog;
}

void closeDialog(benchmark::State &state, const char *destination)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CPingOnceDlg> dialog = open(destination);
        if (destination && !dialog->Worker()->IsRunning()) {
            state.SkipWithError("the worker did not start waiting (no raw socket?)");
            break;
        }
        state.ResumeTiming();
        dialog->close(); // the close box
        dialog.reset();
    }
}

void BM_CloseIdle(benchmark::State &state) { closeDialog(state, nullptr); }
void BM_CloseWhileWaiting(benchmark::State &state) { closeDialog(state, "192.0.2.1"); }

constexpr quint32 kPinged = 0x7f000002u; // 127.0.0.2
constexpr int kFloodSeconds = 6;
constexpr int kEchoTimeOutMs = 200;
constexpr int kEchoesPerSocket = 50; // a socket is opened under the flood now and then, too

// Echo replies to nobody's request, from a raw socket per sender thread on 127.0.0.20 and up.
class ReplyFlood
{
public:
    ReplyFlood(int senders, quint16 identifier)
    {
        for (int s = 0; s < senders; ++s)
            m_threads.emplace_back([this, s, identifier] {
                RawIcmp sender = RawIcmp::Sender(0x7f000014u + quint32(s));
                if (sender.IsOpen())
                    ++m_open;
                while (sender.IsOpen() && !m_stop)
                    m_sent += sender.SendReplies(256, quint16(identifier + s), 0);
                ++m_done;
            });
        while (m_done + m_open < int(m_threads.size()))
            std::this_thread::yield();
    }
    ~ReplyFlood()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    bool Flooding() const { return m_open == int(m_threads.size()); }
    long Sent() const { return m_sent; }

private:
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    std::atomic<int> m_done{0};
    std::atomic<long> m_sent{0};
};

// What the kernel dropped from the socket's queue (the drops column of /proc/net/raw).
long queueDrops(int fd)
{
    quint32 info[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof info;
    return ::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &size) == 0 ? long(info[SK_MEMINFO_DROPS])
                                                                      : -1;
}

struct FloodFigures
{
    long echoes = 0;
    long lost = 0;
    long drops = 0;     // while the echoes waited
    long openDrops = 0; // before the socket was ready: foreign, read away unseen
    double floodPerSecond = 0;
};
std::map<bool, FloodFigures> floodFigures;

// The identifier of a first echo socket, seen in its reply: the run's sockets take the ones after
// it, which the flood keeps clear of.
bool nextIdentifier(quint16 &identifier)
{
    RawIcmp watcher = RawIcmp::Watcher();
    IcmpEcho probe;
    quint16 sequence = 0;
    return watcher.IsOpen() && probe.SocketKind() == IcmpEcho::Kind::RawSocket
           && probe.Echo(kPinged, "h", 5000) == IcmpEcho::Result::Reply
           && watcher.NextReplyFrom(kPinged, identifier, sequence, 5000);
}

void BM_EchoUnderFlood(benchmark::State &state)
{
    const bool filtered = state.range(0) != 0;
    quint16 identifier = 0;
    if (!nextIdentifier(identifier)) {
        state.SkipWithError("no raw socket, or 127.0.0.2 does not answer");
        return;
    }
    QFile rmem(QStringLiteral("/proc/sys/net/core/rmem_default"));
    const int systemQueue =
        rmem.open(QIODevice::ReadOnly) ? rmem.readAll().trimmed().toInt() : 212992;
    FloodFigures figures;
    for (auto _ : state) {
        ReplyFlood flood(3, quint16(identifier ^ 0x8000));
        if (!flood.Flooding()) {
            state.SkipWithError("the flood's raw sockets could not be opened");
            return;
        }
        const long sentBefore = flood.Sent();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(kFloodSeconds);
        while (std::chrono::steady_clock::now() < end) {
            const std::set<int> before = RawIcmp::OpenSockets();
            IcmpEcho echo;
            int fd = -1;
            for (int candidate : RawIcmp::OpenSockets())
                if (!before.count(candidate))
                    fd = candidate;
            if (fd < 0) {
                state.SkipWithError("the echo's socket was not found");
                return;
            }
            if (!filtered) {
                // As it was: no filter, the system's default queue (SO_RCVBUF doubles what it is told).
                const int half = systemQueue / 2, none = 0;
                if (::setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &none, sizeof none) != 0
                    || ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &half, sizeof half) != 0) {
                    state.SkipWithError("the echo's socket could not be set as before");
                    return;
                }
            }
            const long atOpen = queueDrops(fd);
            figures.openDrops += atOpen;
            for (int n = 0; n < kEchoesPerSocket && std::chrono::steady_clock::now() < end; ++n) {
                ++figures.echoes;
                if (echo.Echo(kPinged, "h", kEchoTimeOutMs) != IcmpEcho::Result::Reply)
                    ++figures.lost;
            }
            figures.drops += queueDrops(fd) - atOpen;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.floodPerSecond = double(flood.Sent() - sentBefore) / seconds;
    }
    floodFigures[filtered] = figures;
    state.counters["echoes"] = double(figures.echoes);
    state.counters["lost"] = double(figures.lost);
    state.counters["drops"] = double(figures.drops);
    state.counters["open_drops"] = double(figures.openDrops);
    state.counters["flood/s"] = figures.floodPerSecond;
}

// A network namespace of our own, before any thread: lo up, TEST-NET-1 routed to lo and silent.
bool enterSilentNetwork()
{
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    return std::system("ip link set lo up && ip route add 192.0.2.0/24 dev lo") == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!enterSilentNetwork()) {
        std::printf("No network namespace could be made (needs root or user namespaces): nothing measured.\n");
        return 1;
    }
    QApplication app(argc, argv);
    setMessageBoxResponder([](const MessageBoxCall &call) {
        std::printf("message box: %s\n", qPrintable(call.text));
        return IDOK;
    });
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    benchmark::RegisterBenchmark("BM_CloseIdle", BM_CloseIdle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CloseWhileWaiting", BM_CloseWhileWaiting)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_EchoUnderFlood", BM_EchoUnderFlood)
        ->ArgName("filter")
        ->Arg(0)
        ->Arg(1)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double idle = reporter.times["BM_CloseIdle"];
    const double waiting = reporter.times["BM_CloseWhileWaiting"];
    if (idle > 0 && waiting > 0)
        std::printf("\nclose while waiting / idle close: %.2f (waking and ending the worker)\n"
                    "close while waiting / the %d ms time-out: %.6f (near zero)\n",
                    waiting / idle, kTimeOutMs, waiting * 1e-6 / (kTimeOutMs * 1e-3));
    for (const auto &[filtered, f] : floodFigures)
        std::printf(
            "under %.0f foreign echo replies a second, filter %s: %ld of %ld own echoes lost; "
            "the kernel dropped %ld datagrams from the queue while the echoes waited, %ld before "
            "the socket was ready\n",
            f.floodPerSecond, filtered ? "on " : "off", f.lost, f.echoes, f.drops, f.openDrops);
    benchmark::Shutdown();
    return 0;
}
