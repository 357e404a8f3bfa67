// Syslog reception: 10,000 datagrams sent in bursts of 500 (each burst queued before the loop
// runs) through the socket and into the list window; the unit is a bare QUdpSocket that reads the
// same datagrams and keeps their bytes. A run that loses a datagram is an error. Prints the ratio.
// Run with QT_QPA_PLATFORM=offscreen.
#include "modems/rlistvw.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kDatagrams = 10000;
constexpr int kBurst = 500;

const std::vector<QByteArray> &datagrams()
{
    static const std::vector<QByteArray> d = [] {
        std::vector<QByteArray> out;
        for (int i = 0; i < kDatagrams; ++i)
            out.push_back("<134>Dec 14 10:00:00 cm" + QByteArray::number(i)
                          + ": DHCP WARNING - Non-critical field invalid in response, MAC 00:10:a4:00:12:ab");
        return out;
    }();
    return d;
}

// Sends every datagram to the port in bursts; false when one did not arrive within a second.
bool sendAll(quint16 port, const int &received)
{
    QUdpSocket sender;
    const std::vector<QByteArray> &d = datagrams();
    for (int start = 0; start < kDatagrams; start += kBurst) {
        for (int i = start; i < start + kBurst; ++i)
            sender.writeDatagram(d[size_t(i)], QHostAddress::LocalHost, port);
        QDeadlineTimer deadline(1000);
        while (received < start + kBurst && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (received < start + kBurst)
            return false;
    }
    return true;
}

void BM_ReceiverAndList(benchmark::State &state)
{
    for (auto _ : state) {
        CRowListView view;
        int received = 0;
        CListeningSocket socket([&](const QString &sender, const QDateTime &when, const QString &text) {
            view.AddEntry(sender, when, text);
            ++received;
        });
        if (!socket.Create(QHostAddress::LocalHost, 0) || !sendAll(socket.localPort(), received)) {
            state.SkipWithError("a datagram was lost");
            return;
        }
    }
}

void BM_BareSocket(benchmark::State &state)
{
    for (auto _ : state) {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, CListeningSocket::kReceiveBuffer);
        int received = 0;
        QByteArray last;
        QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
            while (socket.hasPendingDatagrams()) {
                last.resize(CListeningSocket::kBufferSize);
                last.resize(socket.readDatagram(last.data(), last.size()));
                ++received;
            }
        });
        if (!sendAll(socket.localPort(), received)) {
            state.SkipWithError("a datagram was lost");
            return;
        }
        benchmark::DoNotOptimize(last);
    }
}

} // namespace

BENCHMARK(BM_ReceiverAndList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSocket)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RunAndPrintRatio(argc, argv, "BM_ReceiverAndList", "BM_BareSocket", "receiver and list / bare socket");
    return 0;
}
