// Closing the Ping dialog while its worker waits out a 60-second time-out for a host that never
// answers, as a share of the time-out (goal: near zero), and against closing a dialog with no
// worker, as a ratio (what waking and ending the worker adds). The silent host is TEST-NET-1 routed to lo in a network
// namespace of the benchmark's own, so nothing leaves the machine; that needs root (or a user
// namespace) and a raw socket.
#include "operations/pingonce.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "ratioreporter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QDeadlineTimer>
#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double idle = reporter.times["BM_CloseIdle"];
    const double waiting = reporter.times["BM_CloseWhileWaiting"];
    if (idle > 0 && waiting > 0)
        std::printf("\nclose while waiting / idle close: %.2f (waking and ending the worker)\n"
                    "close while waiting / the %d ms time-out: %.6f (near zero)\n",
                    waiting / idle, kTimeOutMs, waiting * 1e-6 / (kTimeOutMs * 1e-3));
    benchmark::Shutdown();
    return 0;
}
