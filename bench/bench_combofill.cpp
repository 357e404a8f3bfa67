// Fills a combo box from a list-source walk of 1,000 and of 20,000 rows, each answered row going
// through the session's distribution as it would from the device (no device: the get-next for the
// following row is refused before it is sent). Prints the time per row of both and their ratio,
// which stays near 1 while the fill is linear.
#include "comm/snmpreq.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmpsoc.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString kListOid = QStringLiteral("1.3.6.1.4.1.32473.99.6.1.1");
std::map<int, double> g_secondsPerRow;
int g_boxes = 0;

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Seconds to put `rows` answered rows into a fresh window's list; -1 when the list came out wrong.
double fillOnce(int rows)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Fill Bench"));
    auto *combo = new QComboBox(&window);
    setControlId(combo, 1040);
    CSnmpSocket session(&window, QString(), QStringLiteral("public"));
    auto *control = dynamic_cast<CSnmpComboBox *>(CSnmpControl::FromWindow(combo));
    if (!control)
        return -1;
    // The answers, made before the clock starts: what is measured is their distribution.
    std::vector<CSnmpRequest *> answers;
    answers.reserve(std::size_t(rows));
    for (int i = 1; i <= rows; ++i) {
        auto *head = new CSnmpRequest(&session, SNMP_PDU_GETNEXT, 0);
        head->AddVarbind(QStringLiteral("names"), control);
        CSnmp_pdu answer;
        answer.SetPduType(SNMP_PDU_RESPONSE);
        answer.AddToVbItem(kListOid + u'.' + QString::number(i), QByteArray("x"), SNMP_SYNTAX_OCTETS, 1);
        head->GetPdu() = answer;
        answers.push_back(head);
    }
    const auto start = std::chrono::steady_clock::now();
    for (CSnmpRequest *head : answers)
        session.DistributeResponse(head); // takes the request
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const bool whole = combo->count() == rows + 1 && combo->itemText(rows) == QString::number(rows);
    return whole ? elapsed.count() : -1;
}

void BM_ListSourceFill(benchmark::State &state)
{
    const int rows = int(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        const double s = fillOnce(rows);
        if (s < 0) {
            state.SkipWithError("the list did not get every row once");
            return;
        }
        state.SetIterationTime(s);
        seconds += s;
    }
    g_secondsPerRow[rows] = seconds / double(state.iterations()) / rows;
    state.counters["us_per_row"] = g_secondsPerRow[rows] * 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir dir;
    appState().profilePath = dir.filePath(QStringLiteral("TOVAPP.INI"));
    if (!writeFile(appState().profilePath, "[Trace]\nTraceLevel=0\n[Fill Bench]\n1040=choice names\n")
        || !writeFile(dir.filePath(QStringLiteral("OID.INI")), "[Object-Id]\n"
                                                               "choice=1.3.6.1.4.1.32473.99.5.0 W 14\n"
                                                               "names=1.3.6.1.4.1.32473.99.6.1.1.0 R 14\n")) {
        std::fprintf(stderr, "bench_combofill: cannot write the settings\n");
        return 1;
    }
    setMessageBoxResponder([](const MessageBoxCall &) {
        ++g_boxes;
        return IDOK;
    });
#ifndef NDEBUG
    std::printf("Built without optimisation (and maybe with sanitizers): compare the ratio, not the times.\n");
#endif

    benchmark::RegisterBenchmark("BM_ListSourceFill", BM_ListSourceFill)
        ->Arg(1000)
        ->Arg(20000)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_boxes)
        std::printf("%d unexpected message boxes\n", g_boxes);
    if (g_secondsPerRow.count(1000) && g_secondsPerRow.count(20000)) {
        const double small = g_secondsPerRow[1000], large = g_secondsPerRow[20000];
        const double ratio = large / small;
        std::printf("per row: 1,000 rows %.2f us, 20,000 rows %.2f us; ratio 20,000/1,000: %.2f%s\n", small * 1e6,
                    large * 1e6, ratio, ratio > 2.0 ? " (NOT LINEAR)" : " (linear)");
        return ratio > 2.0 ? 2 : 0;
    }
    return 0;
}
