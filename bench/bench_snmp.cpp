// Walks a 5,000-row cable-modem table of the simulated CTV with get-next requests carrying all its
// columns: through our engine, and in the same run with net-snmp's snmptable -v1 against the same
// agent. Prints rows per second of both and their ratio.
#include "comm/pelmsnmp.h"
#include "platform/msgpump.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kModems = 5000;
const QString kEntry = QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1");

QString g_target;
QStringList g_columns; // column OIDs of the table, as served
double g_engineRate = 0;
double g_toolRate = 0;

// One get-next exchange; false on a time-out, an error or an unreadable answer.
bool getNext(CPelmSNMP &engine, BenchOwner &owner, const QStringList &oids, CSnmp_pdu &answer)
{
    CSnmp_pdu pdu;
    pdu.SetPduType(SNMP_PDU_GETNEXT);
    pdu.SetIPAddress(g_target);
    pdu.SetCommunity(QStringLiteral("public"));
    for (const QString &oid : oids)
        pdu.AddToVbItem(oid, QString(), SNMP_SYNTAX_NULL);
    owner.waiting = true;
    if (engine.SendPDU(pdu) != 1)
        return false;
    while (owner.waiting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return owner.lastCode == 0 && engine.ReceivePDU(answer, owner.lastCode, owner.lastKey) && answer.GetErrStat() == 0;
}

bool inColumn(const QString &oid, const QString &column)
{
    return oid.size() > column.size() && oid.startsWith(column) && oid.at(column.size()) == u'.';
}

// The accessible columns of docsIfCmtsCmStatusEntry in DOCS-IF-MIB (2 to 23): the columns
// snmptable asks for, so both walks carry the same bindings. The agent serves some of them only.
void setColumns()
{
    for (int column = 2; column <= 23; ++column)
        g_columns << kEntry + u'.' + QString::number(column);
}

// A column whose answer has left it is asked again at its last instance, as snmptable does.
int engineWalk(CPelmSNMP &engine, BenchOwner &owner)
{
    QStringList oids = g_columns;
    int rows = 0;
    for (;;) {
        CSnmp_pdu answer;
        if (!getNext(engine, owner, oids, answer) || answer.GetVarbindCount() != oids.size())
            return rows;
        if (!inColumn(answer.GetVbItemOid(0), g_columns.value(0)))
            return rows;
        ++rows;
        for (int i = 0; i < oids.size(); ++i)
            if (inColumn(answer.GetVbItemOid(i), g_columns[i]))
                oids[i] = answer.GetVbItemOid(i);
    }
}

int toolWalk()
{
    QProcess tool;
    tool.setProgram(QStringLiteral("snmptable"));
    // Numeric OIDs throughout; the public MIB tells snmptable the table's columns.
    tool.setArguments({QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("public"), QStringLiteral("-M"),
                       QStringLiteral(HEADEND_MIBS_DIR), QStringLiteral("-m"), QStringLiteral("DOCS-IF-MIB"),
                       QStringLiteral("-Cf"), QStringLiteral("\t"), QStringLiteral("-CH"), QStringLiteral("-Cb"),
                       g_target, QStringLiteral("DOCS-IF-MIB::docsIfCmtsCmStatusTable")});
    tool.start();
    if (!tool.waitForStarted(5000))
        return -1;
    tool.waitForFinished(300000);
    const QByteArray out = tool.readAllStandardOutput();
    int rows = 0;
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith("SNMP table"))
            ++rows;
    return rows;
}

void BM_EngineWalk(benchmark::State &state)
{
    BenchOwner owner;
    CPelmSNMP engine(&owner, 5, 3, WM_SNMP_RESPONSE);
    int rows = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rows = engineWalk(engine, owner);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        if (rows != kModems) {
            state.SkipWithError("the walk did not read every row");
            return;
        }
    }
    g_engineRate = double(rows) * double(state.iterations()) / seconds;
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = g_engineRate;
}

void BM_SnmptableWalk(benchmark::State &state)
{
    int rows = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rows = toolWalk();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        if (rows != kModems) {
            state.SkipWithError("snmptable did not read every row");
            return;
        }
    }
    g_toolRate = double(rows) * double(state.iterations()) / seconds;
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = g_toolRate;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchSimulator sim;
    QString error;
    // An object after the modem table: a v1 get-next past the end of a column must find one,
    // or the agent answers noSuchName for the whole request.
    const QByteArray image = "1.3.6.1.2.1.1.1.0 OCTETSTR table walk benchmark\n"
                             "1.3.6.1.4.1.32473.1.1.0 INTEGER 1\n";
    if (!sim.start(image, {QStringLiteral("--modems"), QString::number(kModems)}, error)) {
        std::fprintf(stderr, "bench_snmp: %s\n", qPrintable(error));
        return 1;
    }
    g_target = sim.target();
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "bench_snmp: %s\n", qPrintable(CPelmSNMP::LastApiError()));
        return 1;
    }
    setColumns();
#ifndef NDEBUG
    std::printf("Built without optimisation (and maybe with sanitizers): the engine's figure is that of an "
                "instrumented build against a release snmptable; compare in a Release build.\n");
#endif
    std::printf("Walking %d rows of %lld columns at %s\n", kModems, static_cast<long long>(g_columns.size()),
                qPrintable(g_target));

    benchmark::RegisterBenchmark("BM_EngineWalk", BM_EngineWalk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SnmptableWalk", BM_SnmptableWalk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    CPelmSNMP::UnLoadWinSNMPDLL();
    if (g_engineRate > 0 && g_toolRate > 0) {
        const double ratio = g_engineRate / g_toolRate;
        std::printf("engine: %.0f rows/s, snmptable -v1: %.0f rows/s, ratio engine/snmptable: %.2f%s\n",
                    g_engineRate, g_toolRate, ratio, ratio < 1.0 ? " (engine SLOWER)" : "");
        return ratio < 1.0 ? 2 : 0;
    }
    return 0;
}
