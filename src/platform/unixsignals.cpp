#include "platform/unixsignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
std::function<void(int)> handler;
QPointer<QSocketNotifier> notifier;

void onUnixSignal(int sig)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // Non-blocking: with the pipe full a signal is already on its way to the loop.
    [[maybe_unused]] const ssize_t n = ::send(signalPipe[0], &byte, 1, MSG_DONTWAIT);
    errno = savedErrno;
}
} // namespace

void catchShutdownSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction sa
    {};
    sa.sa_handler = onUnixSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

void installShutdownSignals(std::function<void(int)> onSignal)
{
    handler = std::move(onSignal);
    catchShutdownSignals();
    if (signalPipe[0] < 0 || notifier || !QCoreApplication::instance())
        return;
    // A signal caught before now is already in the socket: the notifier sees it at once.
    notifier =
        new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char byte = 0;
        if (::read(signalPipe[1], &byte, 1) == 1 && handler)
            handler(byte);
    });
}
