// Walks the simulated CTV's 10,000-modem table into a shown table view whose definition names the
// columns snmptable asks for; in the same run the plain engine walk (in one PDU per row, and in
// parts of ten bindings sent one after another, as the view must, taken turn about with the
// view's walks) and snmptable -v1 read the same agent. Prints rows per second of each, their ratios (the view against the split engine walk is
// the view's own overhead), and the longest gap of a 10 ms timer that runs during the view's walk
// (the walk must not stall the event loop). Also paints a row holding a 64,000-byte cell against
// the same row with a short cell.
#include "platform/appstate.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "simwalk.h"
#include "viewwalk.h"
#include "snmpui/listview.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace simwalk;

constexpr int kModems = 10000;
// The bindings the view's session puts in one PDU.
constexpr int kPartSize = 10;

QString g_target;
double g_viewRate = 0;
double g_engineRate = 0;
double g_splitRate = 0;
double g_toolRate = 0;
qint64 g_longestGap = 0;
double g_shortPaint = 0;
double g_longPaint = 0;

// The dictionary names of the columns, with the types the console gives them.
QByteArray dictionary()
{
    QByteArray d = "[Object-Id]\ncmIndex=1.3.6.1.2.1.10.127.1.3.3.1.1.0 I 2\n";
    for (int c = 2; c <= 23; ++c) {
        const char *type = "R 2";
        switch (c) {
        case 2: type = "R 17,6"; break;
        case 3: type = "R 64"; break;
        case 7: type = "R 66"; break;
        case 10: case 11: case 12: type = "R 65"; break;
        default: break;
        }
        d += "cm" + QByteArray::number(c) + "=" + kModemEntry.toLatin1() + "." + QByteArray::number(c) + ".0 " + type + "\n";
    }
    return d;
}

// The view's definition: the index, then the 22 columns.
QByteArray definition()
{
    QByteArray columns;
    for (int c = 2; c <= 23; ++c)
        columns += " cm" + QByteArray::number(c);
    return "{cmIndex}" + columns;
}

QByteArray settings()
{
    QByteArray headers = "Index";
    for (int c = 2; c <= 23; ++c)
        headers += ",Column " + QByteArray::number(c);
    return "[Modems]\n100=" + definition() + "\n100H=" + headers + "\n";
}

// The view's walks, each followed by the engine's walk in parts of ten: the machine's load changes
// from second to second, and the view's overhead is the ratio of the two.
void BM_ViewWalk(benchmark::State &state)
{
    viewwalk::Doc doc(g_target);
    viewwalk::Frame frame;
    frame.resize(1000, 600);
    auto *view = new CTabListViewEx(&frame, 100);
    view->SetTabLabel(QStringLiteral("Modems"));
    view->SetDocument(&doc);
    view->resize(1000, 600);
    frame.show();
    BenchOwner owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    const QStringList columns = modemColumns();
    int splitRows = 0;
    double splitSeconds = 0;
    const auto splitWalk = [&] {
        const auto start = std::chrono::steady_clock::now();
        const int rows = engineWalk(engine, owner, g_target, columns, kPartSize);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (rows != kModems) {
            state.SkipWithError("the split engine walk did not read every row");
            return;
        }
        splitRows += rows;
        splitSeconds += elapsed.count();
    };
    viewwalk::timedViewWalk(state, view, frame, kModems, [view] { view->OnGet(); }, g_viewRate, g_longestGap, splitWalk);
    if (splitSeconds > 0) {
        g_splitRate = splitRows / splitSeconds;
        state.counters["split_rows_per_s"] = g_splitRate;
    }
}

void BM_EngineWalk(benchmark::State &state)
{
    BenchOwner owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    const QStringList columns = modemColumns();
    timedWalk(state, kModems, [&] { return engineWalk(engine, owner, g_target, columns); }, g_engineRate);
}

// A shown view of the modem table with one row whose second cell holds `cell`, painted into an
// image again and again; perPaint gets the seconds of one paint.
void paintRow(benchmark::State &state, const QString &cell, double &perPaint)
{
    CTabListViewEx view(nullptr, 100);
    view.SetTabLabel(QStringLiteral("Modems"));
    QString text = QString::fromLatin1(definition());
    view.LoadDefinition(text);
    QStringList cells{QStringLiteral("1"), cell};
    for (int c = 3; c <= 23; ++c)
        cells << QString::number(c);
    view.resize(1000, 200);
    view.show();
    if (view.AddRow(cells.join(u'\t')) != 0) {
        state.SkipWithError("the row was not added");
        return;
    }
    QCoreApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        view.render(&image);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    perPaint = elapsed.count() / double(state.iterations());
}

void BM_PaintShortCell(benchmark::State &state)
{
    paintRow(state, QStringLiteral("00:10:A4:01:02:03"), g_shortPaint);
}

void BM_PaintLongCell(benchmark::State &state)
{
    paintRow(state, QString(64000, u'7'), g_longPaint);
}

void BM_SnmptableWalk(benchmark::State &state)
{
    timedWalk(state, kModems, [] { return toolWalk(g_target); }, g_toolRate);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchSimulator sim;
    if (!startPeerAndEngine(sim, kModems, "bench_listview"))
        return 1;
    g_target = sim.target();
    QTemporaryDir dir;
    QFile oid(dir.filePath(QStringLiteral("OID.INI")));
    QFile ini(dir.filePath(QStringLiteral("TOVAPP.INI")));
    if (!dir.isValid() || !oid.open(QIODevice::WriteOnly) || !ini.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_listview: cannot write the settings\n");
        return 1;
    }
    oid.write(dictionary());
    ini.write(settings());
    oid.close();
    ini.close();
    appState().profilePath = ini.fileName();
    setMessageBoxResponder([](const MessageBoxCall &call) {
        std::fprintf(stderr, "bench_listview: message box: %s\n", qPrintable(call.text));
        return IDOK;
    });
    WarnIfUnoptimised();
    std::printf("Walking %d rows of 22 columns at %s\n", kModems, qPrintable(g_target));

    benchmark::RegisterBenchmark("BM_ViewWalk", BM_ViewWalk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EngineWalk", BM_EngineWalk)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SnmptableWalk", BM_SnmptableWalk)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintShortCell", BM_PaintShortCell)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PaintLongCell", BM_PaintLongCell)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CPelmSNMP::UnLoadWinSNMPDLL();

    if (g_viewRate > 0 && g_engineRate > 0 && g_splitRate > 0 && g_toolRate > 0 && g_shortPaint > 0 && g_longPaint > 0) {
        std::printf("view: %.0f rows/s, engine: %.0f rows/s, split engine: %.0f rows/s, snmptable -v1: %.0f rows/s\n",
                    g_viewRate, g_engineRate, g_splitRate, g_toolRate);
        // The view sends each row in parts of ten bindings, one after another: the split engine
        // walk is its limit, snmptable's single PDU is not.
        const double overhead = g_viewRate / g_splitRate;
        std::printf("ratios view/snmptable: %.2f, engine/snmptable: %.2f, view/engine: %.2f\n", g_viewRate / g_toolRate,
                    g_engineRate / g_toolRate, g_viewRate / g_engineRate);
        std::printf("view/split engine: %.2f%s\n", overhead, overhead < 0.8 ? " (BELOW 0.8)" : "");
        std::printf("longest gap of the 10 ms timer during the view's walk: %lld ms%s\n",
                    static_cast<long long>(g_longestGap), g_longestGap >= 100 ? " (TOO LONG)" : "");
        const double paint = g_longPaint / g_shortPaint;
        std::printf("paint of a row with a 64,000-byte cell / with a short cell: %.2f%s\n", paint,
                    paint >= 2 ? " (TOO SLOW)" : "");
        return overhead < 0.8 || g_longestGap >= 100 || paint >= 2 ? 2 : 0;
    }
    return 1;
}
