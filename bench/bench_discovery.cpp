// Device discovery: 5,000 find replies (one in ten a device answering again) through the receive
// path (checked, deduplicated by MAC, the first 256 devices told to the window as MAC texts); the
// unit parses the same bytes alone. Prints the ratio. The find goes to the loopback broadcast only.
#include "operations/autodiscovery.h"
#include "platform/appstate.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kReplies = 5000;

const std::vector<QByteArray> &replies()
{
    static const std::vector<QByteArray> d = [] {
        std::vector<QByteArray> out;
        for (int i = 0; i < kReplies; ++i) {
            // Every tenth reply repeats an earlier device.
            const int device = i % 10 == 9 ? i / 2 : i;
            QByteArray r = discovery::FindRequest();
            qToBigEndian<quint16>(0, r.data() + 6);
            qToBigEndian<quint32>(quint32(i), r.data() + 8);
            const quint8 mac[6] = {0x02, 0, 0, quint8(device >> 16), quint8(device >> 8), quint8(device)};
            std::memcpy(r.data() + 20, mac, 6);
            out.push_back(r);
        }
        return out;
    }();
    return d;
}

// What a window keeps of the devices found.
struct Listed : CDiscoveryObserver
{
    void OnDeviceFound(const QString &mac) override { macs << mac; }
    QStringList macs;
};

void BM_ReceivePath(benchmark::State &state)
{
    // Made and dropped outside the timed part: the socket's opening and closing are no part of it.
    std::unique_ptr<CAutoDiscovery> discovery;
    std::unique_ptr<Listed> listed;
    const QHostAddress sender(QHostAddress::LocalHost);
    for (auto _ : state) {
        state.PauseTiming();
        discovery.reset();
        listed = std::make_unique<Listed>();
        discovery = std::make_unique<CAutoDiscovery>(listed.get());
        if (!discovery->Find()) {
            state.SkipWithError("the find could not be sent");
            return;
        }
        state.ResumeTiming();
        for (const QByteArray &r : replies())
            discovery->OnDatagram(r.constData(), r.size(), sender, 6667);
        if (listed->macs.size() != discovery::kMaxDevices) {
            state.SkipWithError("the list does not hold 256 devices");
            return;
        }
    }
}

void BM_ParseAlone(benchmark::State &state)
{
    for (auto _ : state) {
        quint32 sum = 0;
        for (const QByteArray &r : replies())
            if (const auto reply = discovery::ParseReply(r.constData(), r.size()))
                sum += reply->value + reply->mac[5];
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_ReceivePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Settings of the bench's own: finds go to the loopback broadcast on a port nobody uses.
    QTemporaryDir folder;
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    const QString settings = folder.filePath(QStringLiteral("TOVAPP.INI"));
    QFile file(settings);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral("[Discovery]\nAddress=127.255.255.255\nPort=%1\n").arg(probe.localPort()).toLatin1()) < 0)
        return 1;
    file.close();
    probe.close();
    appState().profilePath = settings;
    RunAndPrintRatio(argc, argv, "BM_ReceivePath", "BM_ParseAlone", "receive path / parsing alone");
    return 0;
}
