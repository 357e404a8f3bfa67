// The Ping Periodic window's view walks 1,000 ping entries of the simulated CTV (the installation
// data's definition, 22 columns after the index); in the same run snmptable -v1 reads the same
// agent. Prints rows per second of each, their ratio, and the longest gap of a 10 ms timer that
// runs during the view's walk (a refresh must not stall the event loop).
#include "headend/rpingview.h"
#include "platform/appstate.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "simwalk.h"
#include "viewwalk.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace simwalk;

constexpr int kEntries = 1000;

QString g_target;
double g_viewRate = 0;
double g_toolRate = 0;
qint64 g_longestGap = 0;

// Entries 1..n with every column, and an object after the table: a v1 get-next past the end of a
// column must find one.
QByteArray image(int n)
{
    QByteArray out = "1.3.6.1.2.1.1.1.0 OCTETSTR ping table walk benchmark\n";
    const QByteArray entry = "1.3.6.1.4.1.32473.3.45.1.";
    for (int i = 1; i <= n; ++i) {
        const QByteArray index = QByteArray::number(i);
        const auto cell = [&](int column, const char *value) {
            out += entry + QByteArray::number(column) + '.' + index + ' ' + value + '\n';
        };
        cell(1, "INTEGER " + index);
        cell(2, "IPADDR 127.0.0." + QByteArray::number(1 + i % 250));
        cell(3, "IPADDR 10.0.0.2");
        for (int column : {4, 5, 7, 8, 9, 10, 11, 12, 13, 18, 19, 20, 21})
            cell(column, "INTEGER " + QByteArray::number(column));
        cell(6, "OCTETSTR abcd");
        for (int column : {15, 16, 17, 22})
            cell(column, "COUNTER " + index);
        cell(14, "TIMETICKS 100");
        cell(23, "TIMETICKS 5000");
    }
    out += "1.3.6.1.4.1.32473.4.5.0 INTEGER 1\n";
    return out;
}

void BM_PingViewWalk(benchmark::State &state)
{
    viewwalk::Doc doc(g_target);
    viewwalk::Frame frame;
    frame.resize(1000, 600);
    auto *view = new CRPingView(&frame);
    view->SetDocument(&doc);
    view->resize(1000, 600);
    frame.show();
    // The first walk is the connection's; each later one a refresh tick's.
    viewwalk::timedViewWalk(
        state, view, frame, kEntries, [view] { sendMessage(view, WM_TIMER, CRPingView::kRefreshTimer); }, g_viewRate,
        g_longestGap);
}

void BM_SnmptableWalk(benchmark::State &state)
{
    const QString mibs = QStringLiteral(HEADEND_MIBS_DIR ":" HEADEND_BENCH_MIBS_DIR);
    timedWalk(state, kEntries, [&] { return toolWalk(g_target, mibs, QStringLiteral("CTV-PING-MIB"), QStringLiteral("ctvPingTable")); },
              g_toolRate);
}

bool copyData(const QString &dir)
{
    for (const char *name : {"TOVAPP.INI", "OID.INI"}) {
        QFile::remove(dir + u'/' + QLatin1String(name));
        if (!QFile::copy(QStringLiteral(HEADEND_DATA_DIR "/") + QLatin1String(name), dir + u'/' + QLatin1String(name)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchSimulator sim;
    QString error;
    if (!sim.start(image(kEntries), {}, error)) {
        std::fprintf(stderr, "bench_rping: %s\n", qPrintable(error));
        return 1;
    }
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "bench_rping: %s\n", qPrintable(CPelmSNMP::LastApiError()));
        return 1;
    }
    g_target = sim.target();
    QTemporaryDir dir;
    if (!dir.isValid() || !copyData(dir.path())) {
        std::fprintf(stderr, "bench_rping: cannot write the settings\n");
        return 1;
    }
    appState().profilePath = dir.filePath(QStringLiteral("TOVAPP.INI"));
    setMessageBoxResponder([](const MessageBoxCall &call) {
        std::fprintf(stderr, "bench_rping: message box: %s\n", qPrintable(call.text));
        return IDOK;
    });
    WarnIfUnoptimised();
    std::printf("Walking %d ping entries of 23 cells at %s\n", kEntries, qPrintable(g_target));

    benchmark::RegisterBenchmark("BM_PingViewWalk", BM_PingViewWalk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SnmptableWalk", BM_SnmptableWalk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CPelmSNMP::UnLoadWinSNMPDLL();

    if (g_viewRate > 0 && g_toolRate > 0) {
        std::printf("view: %.0f rows/s, snmptable -v1: %.0f rows/s, ratio view/snmptable: %.2f\n", g_viewRate, g_toolRate,
                    g_viewRate / g_toolRate);
        std::printf("longest gap of the 10 ms timer during the view's walk: %lld ms%s\n",
                    static_cast<long long>(g_longestGap), g_longestGap >= 100 ? " (TOO LONG)" : "");
        return g_longestGap >= 100 ? 2 : 0;
    }
    return 1;
}
