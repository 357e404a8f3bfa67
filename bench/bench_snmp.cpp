// Walks a 5,000-row cable-modem table of the simulated CTV with get-next requests carrying all its
// columns: through our engine, and in the same run with net-snmp's snmptable -v1 against the same
// agent. Prints rows per second of both and their ratio.
#include "comm/pelmsnmp.h"
#include "platform/msgpump.h"
#include "simwalk.h"

#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace simwalk;

constexpr int kModems = 5000;

QString g_target;
QStringList g_columns; // column OIDs of the table, as served
double g_engineRate = 0;
double g_toolRate = 0;

void BM_EngineWalk(benchmark::State &state)
{
    BenchOwner owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    timedWalk(state, kModems, [&] { return engineWalk(engine, owner, g_target, g_columns); }, g_engineRate);
}

void BM_SnmptableWalk(benchmark::State &state)
{
    timedWalk(state, kModems, [] { return toolWalk(g_target); }, g_toolRate);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchSimulator sim;
    if (!startPeerAndEngine(sim, kModems, "bench_snmp"))
        return 1;
    g_target = sim.target();
    g_columns = modemColumns();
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
