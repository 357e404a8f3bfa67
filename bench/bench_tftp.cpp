// The TFTP client's throughput: 16 MB from and to in.tftpd on loopback through CTFTPClient and, in
// the same run, through tftp-hpa's command-line client; prints both and their ratio (goal: at
// least 1.0). A lock-step transfer on loopback is bound by wake-up latency, which a shared machine
// moves by a factor of three within seconds, so the two clients take turns over several rounds and
// the ratio is the median of the rounds' ratios. Then the client's CPU time over wall time while a server delays every block by
// 20 ms: a wait that spins shows here (goal: under 0.05).
// in.tftpd changes root into its folder, so the throughput part needs root.
#include "comm/tftpclnt.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// 16 MiB, a multiple of 512. At 512-byte blocks a transfer is 32768 full blocks and a closing
// empty one, within the 65535 that TFTP's 16-bit block number reaches.
constexpr qint64 kSize = 16 * 1024 * 1024;

// QTemporaryDir removes the served folder when the object goes; port is meaningful only after
// start returned true.
struct Server
{
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    QString root() const { return dir.filePath(QStringLiteral("files")); }
    // error is set by the root check and when the process does not start; otherwise the result
    // only tells whether in.tftpd is still running after a short wait.
    bool start(QString &error)
    {
        if (::geteuid() != 0) {
            error = QStringLiteral("in.tftpd needs root to change root into its folder");
            return false;
        }
        QDir().mkpath(root());
        QFile image(QDir(root()).filePath(QStringLiteral("image.dmf")));
        if (!image.open(QIODevice::WriteOnly))
            return false;
        // Each byte is computed from its index, so the file is not one repeated value; the get
        // benchmarks fetch it.
        QByteArray content(kSize, Qt::Uninitialized);
        for (qint64 i = 0; i < kSize; ++i)
            content[i] = char((i * 7919) >> 3);
        image.write(content);
        image.close();
        // Binding port 0 lets the system pick a free port; the probe is closed so that in.tftpd
        // can bind the same number.
        QUdpSocket probe;
        probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        port = probe.localPort();
        probe.close();
        // A uid without a passwd entry falls back to root. -L keeps in.tftpd in the foreground so
        // that this QProcess tracks it, -s makes it change root into root(), and -c lets the puts
        // create up.dmf and hpa.dmf.
        const passwd *pw = ::getpwuid(::geteuid());
        process.start(QStringLiteral("/usr/sbin/in.tftpd"),
                      {QStringLiteral("-L"), QStringLiteral("-a"), QStringLiteral("127.0.0.1:%1").arg(port),
                       QStringLiteral("-s"), root(), QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-U"),
                       QStringLiteral("022"), QStringLiteral("-u"), QString::fromLocal8Bit(pw ? pw->pw_name : "root")});
        if (!process.waitForStarted(5000)) {
            error = QStringLiteral("in.tftpd did not start");
            return false;
        }
        ::usleep(300 * 1000); // in.tftpd binds its port right after it starts
        return process.state() == QProcess::Running;
    }
    // Runs even when start failed; on Unix terminate sends SIGTERM, and the wait allows 3 s.
    ~Server()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
};

// main sets it only after start succeeds, and registers the throughput benchmarks only then, so
// they read it without a check.
Server *g_server = nullptr;

void BM_ClientGet(benchmark::State &state)
{
    // Allocated once outside the timed loop and reused by every iteration; it holds one byte more
    // than the image.
    QByteArray area(kSize + 1, '\0');
    for (auto _ : state) {
        CTFTPClient client;
        client.setServerPort(g_server->port);
        qint64 count = 0;
        // A failed transfer, or a count other than kSize, marks the run with an error, and Ratios
        // then leaves it out.
        if (!client.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::ReadToMemory, QStringLiteral("image.dmf"),
                             QStringLiteral("octet"), CTFTPClient::Local::Memory(area.data(), area.size()), &count)
            || count != kSize)
            state.SkipWithError(client.GetErrorText().toLocal8Bit().constData());
    }
    // main gives every registration one iteration, so this is kSize; Ratios computes its rates
    // itself from iterations and real time.
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_ClientPut(benchmark::State &state)
{
    const QByteArray content(kSize, 'p');
    for (auto _ : state) {
        CTFTPClient client;
        client.setServerPort(g_server->port);
        // The memory source gets no size here; the length to send goes in through left.
        qint64 left = kSize;
        if (!client.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::WriteFromMemory, QStringLiteral("up.dmf"),
                             QStringLiteral("octet"), CTFTPClient::Local::Memory(content.constData()), &left))
            state.SkipWithError(client.GetErrorText().toLocal8Bit().constData());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void runTftpHpa(benchmark::State &state, const QString &command)
{
    // The file is seeded before the timed loop: put sends it as hpa.dmf, and get overwrites it
    // with image.dmf.
    QTemporaryDir local;
    const QString path = local.filePath(QStringLiteral("file"));
    QFile seed(path);
    seed.open(QIODevice::WriteOnly);
    seed.write(QByteArray(kSize, 'p'));
    seed.close();
    for (auto _ : state) {
        // A new tftp process per iteration, so its start-up is part of the timed wall time.
        QProcess tftp;
        // In tftp-hpa's -c form, get takes the remote name and then the local path, and put takes
        // the local path and then the remote name.
        tftp.start(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("binary"), QStringLiteral("127.0.0.1"),
                                            QString::number(g_server->port), QStringLiteral("-c"), command,
                                            command == QLatin1String("get") ? QStringLiteral("image.dmf") : path,
                                            command == QLatin1String("get") ? path : QStringLiteral("hpa.dmf")});
        // Each transfer gets up to 120 s; a time-out, a non-zero exit or any text on standard
        // error counts as failure.
        if (!tftp.waitForFinished(120000) || tftp.exitCode() != 0 || !tftp.readAllStandardError().isEmpty())
            state.SkipWithError("tftp-hpa's client failed (is the tftp-hpa package installed?)");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_TftpHpaGet(benchmark::State &state) { runTftpHpa(state, QStringLiteral("get")); }
void BM_TftpHpaPut(benchmark::State &state) { runTftpHpa(state, QStringLiteral("put")); }

// A server that answers every request and acknowledgement 20 ms late; returns CPU over wall time
// of this process while the client reads `blocks` blocks from it.
double cpuOverWallWithSlowServer(int blocks)
{
    // listen takes the read request while xfer sends the data and takes the acknowledgements, so
    // data comes from another port than the one asked, as a TFTP server answers.
    QUdpSocket listen;
    QUdpSocket xfer;
    listen.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    xfer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    QHostAddress client;
    quint16 clientPort = 0;
    int sent = 0;
    // client and clientPort keep the latest sender and are read again when each delayed block goes
    // out.
    auto answer = [&](QUdpSocket &s) {
        while (s.hasPendingDatagrams()) {
            QByteArray p(600, Qt::Uninitialized);
            const qint64 n = s.readDatagram(p.data(), p.size(), &client, &clientPort);
            // Shorter than an opcode and a block number: ignored.
            if (n < 4)
                continue;
            const int op = quint8(p[1]);
            const int number = (quint8(p[2]) << 8) | quint8(p[3]);
            // Opcode 1 is a read request and 4 an acknowledgement. Only the first request, or the
            // ack of the block just sent, moves on: after block 3 (sent 3) an ack of 3 sends block
            // 4, and a repeated ack of 3 is ignored.
            if ((op == 1 && sent == 0) || (op == 4 && number == sent)) {
                ++sent;
                QByteArray data;
                // A DATA packet is opcode 3 and the block number in network order. Blocks before
                // the last carry 512 bytes and the last carries 10, which ends the transfer: with
                // 100 blocks that is 99 × 512 + 10 = 50698 bytes, within area's 51200.
                data.append('\0').append('\3').append(char(sent >> 8)).append(char(sent & 0xff));
                data.append(QByteArray(sent < blocks ? 512 : 10, 'd'));
                // The server shares this thread, so its reads and 20 ms timers run only while
                // Transfer lets the event loop run.
                QTimer::singleShot(20, &xfer, [&xfer, data, &client, &clientPort] {
                    xfer.writeDatagram(data, client, clientPort);
                });
            }
        }
    };
    QObject::connect(&listen, &QUdpSocket::readyRead, &listen, [&] { answer(listen); });
    QObject::connect(&xfer, &QUdpSocket::readyRead, &xfer, [&] { answer(xfer); });

    QByteArray area(blocks * 512, '\0');
    CTFTPClient c;
    c.setServerPort(listen.localPort());
    qint64 count = 0;
    // CLOCK_PROCESS_CPUTIME_ID counts every thread, the fake server's work included. With 100
    // blocks the wall time is at least 100 × 20 ms = 2 s.
    timespec cpu0{}, cpu1{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    QElapsedTimer wall;
    wall.start();
    const bool ok = c.Transfer(QStringLiteral("127.0.0.1"), CTFTPClient::ReadToMemory, QStringLiteral("slow"),
                               QStringLiteral("octet"), CTFTPClient::Local::Memory(area.data(), area.size()), &count);
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double cpuSeconds = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    return ok ? cpuSeconds / wallSeconds : -1;
}

// BM_ClientGet/round:3 is kept as BM_ClientGet, so each list holds one bytes-per-second rate per
// successful round, in run order.
class Ratios : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                rates[r.benchmark_name().substr(0, r.benchmark_name().find('/'))].push_back(
                    double(r.iterations) * double(kSize) / r.real_accumulated_time);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> rates;
};

constexpr int kRounds = 5;

// Sorts a copy. For an even count it returns the upper middle (of four values, the third
// smallest), and 0 when empty, as when a benchmark was filtered out.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    // Constructed even without root; only start decides whether the throughput part runs.
    Server server;
    QString error;
    Ratios reporter;
    if (server.start(error)) {
        g_server = &server;
        const std::pair<const char *, void (*)(benchmark::State &)> runs[] = {
            {"BM_ClientGet", &BM_ClientGet}, {"BM_TftpHpaGet", &BM_TftpHpaGet},
            {"BM_ClientPut", &BM_ClientPut}, {"BM_TftpHpaPut", &BM_TftpHpaPut}};
        // Registered round by round as get, tftp-hpa get, put, tftp-hpa put, so each of ours runs
        // next to its counterpart: 20 runs of one iteration each, timed by the wall clock.
        for (int round = 0; round < kRounds; ++round)
            for (const auto &[name, fn] : runs)
                benchmark::RegisterBenchmark((std::string(name) + "/round:" + std::to_string(round)).c_str(), fn)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // Round i of ours is divided by round i of tftp-hpa, over as many rounds as both have;
        // after sorting, the ends give the printed range.
        auto ratio = [&](const std::string &ours, const std::string &theirs) {
            const std::vector<double> &a = reporter.rates[ours], &b = reporter.rates[theirs];
            std::vector<double> perRound;
            for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
                perRound.push_back(a[i] / b[i]);
            std::sort(perRound.begin(), perRound.end());
            std::printf("%s: %.1f MB/s, %s: %.1f MB/s (medians), client/tftp-hpa: %.2f (median of %zu rounds, "
                        "%.2f to %.2f; goal >= 1.0)\n",
                        ours.c_str(), median(a) / 1e6, theirs.c_str(), median(b) / 1e6, median(perRound),
                        perRound.size(), perRound.empty() ? 0.0 : perRound.front(),
                        perRound.empty() ? 0.0 : perRound.back());
        };
        ratio("BM_ClientGet", "BM_TftpHpaGet");
        ratio("BM_ClientPut", "BM_TftpHpaPut");
    } else {
        std::printf("throughput skipped: %s\n", qPrintable(error));
    }
    // Needs no root, since its server is the one inside this process.
    std::printf("CPU/wall while the server delays every block by 20 ms: %.3f (goal < 0.05)\n",
                cpuOverWallWithSlowServer(100));
    benchmark::Shutdown();
    return 0;
}
