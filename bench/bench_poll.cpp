// Polls 25 variables of the simulated CTV again and again through the poller (lists, bindings,
// formatting, texts into controls) and, in the same run, sends the same get through a bare engine.
// Prints the cost per variable of both and their ratio.
#include "comm/pelmsnmp.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "polltiming.h"
#include "simulator.h"
#include "snmpui/polldataowner.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <cstdio>

namespace {

// The agent answers variable i+1 with the integer i+1, so the last variable must read "25" once a
// poll has arrived whole.
constexpr int kVariables = 25;
// The three figures below are written by the benchmarks through references and stay 0 for any
// benchmark that did not run.
QString g_target;
double g_pollerNs = 0;
double g_pollerValuesNs = 0;
double g_engineNs = 0;

// Variable i (from 0) is the (i+1)-th child of one fixed prefix: i = 24 gives the last, ending
// ".25.0".
QString oidOf(int i)
{
    return QStringLiteral("1.3.6.1.4.1.32473.1.%1.0").arg(i + 1);
}

// One edit per variable, with ids 1000 to 1024 matching the "vN=1000+N-1" lines main writes into
// TOVAPP.INI.
class Page : public QWidget, public CPollDataOwner
{
public:
    Page()
    {
        for (int i = 0; i < kVariables; ++i)
            setControlId(new QLineEdit(this), 1000 + i);
    }
    Delivery PollDelivery() const override { return delivery; }
    // Only the last text is kept; QStringList::value gives an empty string when the list is
    // shorter, which then fails the check.
    void OnPollValues(const QStringList &texts) override { lastValue = texts.value(kVariables - 1); }
    QString last() const
    {
        return delivery == Delivery::Values ? lastValue
                                            : static_cast<QLineEdit *>(childById(this, 1000 + kVariables - 1))->text();
    }
    // Both places are emptied before each poll, so a value left from the previous poll cannot pass
    // the check.
    void clear()
    {
        lastValue.clear();
        static_cast<QLineEdit *>(childById(this, 1000 + kVariables - 1))->clear();
    }
    Delivery delivery = Delivery::Controls;
    QString lastValue;
};

// Texts into 25 edits (Controls), or handed over as a list (Values, no widget work).
void BM_Poller(benchmark::State &state, CPollDataOwner::Delivery delivery, double &nsPerVariable)
{
    Page page;
    page.delivery = delivery;
    CPollData poller(&page);
    poller.SetTarget(g_target, QStringLiteral("public"), QStringLiteral("private"));
    QStringList names;
    for (int i = 0; i < kVariables; ++i)
        names << QStringLiteral("v%1").arg(i + 1);
    CIniContentsContainer list;
    list.Load(names, QStringLiteral("Object-Id"), QStringLiteral("Bench"), -1);
    // The list is added as number 1, the number IsReady asks about below.
    poller.AddItems(list, 1);
    // The lambda reports whether this poll delivered the last variable's expected value.
    timedPolls(state, nsPerVariable, kVariables, [&] {
        page.clear();
        poller.Poll();
        while (!poller.IsReady(1))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return page.last() == QString::number(kVariables);
    });
}

// One get of every variable through the bare engine; false when it was not answered whole.
bool bareGet(CPelmSNMP &engine, BenchOwner &owner)
{
    CSnmp_pdu pdu;
    pdu.SetPduType(SNMP_PDU_GET);
    pdu.SetIPAddress(g_target);
    pdu.SetCommunity(QStringLiteral("public"));
    for (int i = 0; i < kVariables; ++i)
        pdu.AddToVbItem(oidOf(i), QString(), SNMP_SYNTAX_NULL);
    // The wait below spins the event loop until the owner clears this flag, so it is set before
    // the request goes out.
    owner.waiting = true;
    if (engine.SendPDU(pdu) != 1)
        return false;
    while (owner.waiting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    CSnmp_pdu answer;
    // Whole means no error code, the reply could be fetched with the owner's key, and it holds all
    // 25 varbinds.
    return owner.lastCode == 0 && engine.ReceivePDU(answer, owner.lastCode, owner.lastKey)
           && answer.GetVarbindCount() == kVariables;
}

void BM_BareEngine(benchmark::State &state)
{
    BenchOwner owner;
    CPelmSNMP engine(2, 2);
    owner.listen(engine);
    timedPolls(state, g_engineNs, kVariables, [&] { return bareGet(engine, owner); });
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, since the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The agent's image, the OID dictionary and the page's bindings are built from one loop: i = 0
    // gives "v1=<oid> G R 2" and "v1=1000", tying v1 to the edit with id 1000.
    QTemporaryDir dir;
    QByteArray image;
    QByteArray dictionary = "[Object-Id]\n";
    QByteArray settings = "[Bench]\n";
    for (int i = 0; i < kVariables; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        image += oidOf(i).toLatin1() + " INTEGER " + n + "\n";
        dictionary += "v" + n + "=" + oidOf(i).toLatin1() + " G R 2\n";
        settings += "v" + n + "=" + QByteArray::number(1000 + i) + "\n";
    }
    QFile oidIni(dir.filePath(QStringLiteral("OID.INI")));
    QFile tovapp(dir.filePath(QStringLiteral("TOVAPP.INI")));
    // Any file that cannot be written stops the run, since the poller would then have no bindings.
    if (!dir.isValid() || !oidIni.open(QIODevice::WriteOnly) || !tovapp.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_poll: cannot write the settings\n");
        return 1;
    }
    oidIni.write(dictionary);
    tovapp.write(settings);
    oidIni.close();
    tovapp.close();
    appState().profilePath = tovapp.fileName();

    BenchSimulator sim;
    QString error;
    if (!sim.start(image, {}, error)) {
        std::fprintf(stderr, "bench_poll: %s\n", qPrintable(error));
        return 1;
    }
    g_target = sim.target();
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "bench_poll: %s\n", qPrintable(CPelmSNMP::LastApiError()));
        return 1;
    }
    std::printf("Polling %d variables at %s\n", kVariables, qPrintable(g_target));
    // The first few thousand exchanges of a fresh process and agent are slower: neither figure
    // should carry them.
    {
        BenchOwner owner;
        CPelmSNMP engine(2, 2);
        owner.listen(engine);
        for (int i = 0; i < 3000; ++i)
            if (!bareGet(engine, owner)) {
                std::fprintf(stderr, "bench_poll: the agent does not answer\n");
                return 1;
            }
    }
    // Fixed at 2000 iterations with manual time; std::ref lets the benchmark write its figure into
    // the global main reads afterwards.
    benchmark::RegisterBenchmark("BM_PollerIntoEdits", BM_Poller, CPollDataOwner::Delivery::Controls, std::ref(g_pollerNs))
        ->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PollerValues", BM_Poller, CPollDataOwner::Delivery::Values, std::ref(g_pollerValuesNs))
        ->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_BareEngine", BM_BareEngine)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary needs all three figures; the cost of the edits is the difference of the two
    // poller figures, e.g. 900 ns less 600 ns gives 300 ns.
    if (g_pollerNs > 0 && g_pollerValuesNs > 0 && g_engineNs > 0)
        std::printf("Per variable: bare engine %.0f ns; poller %.0f ns (ratio %.2f), of which texts into edits "
                    "%.0f ns; poller without widgets %.0f ns (ratio %.2f)\n",
                    g_engineNs, g_pollerNs, g_pollerNs / g_engineNs, g_pollerNs - g_pollerValuesNs,
                    g_pollerValuesNs, g_pollerValuesNs / g_engineNs);
    // Unloaded only after every engine above has gone out of scope.
    CPelmSNMP::UnLoadWinSNMPDLL();
    return 0;
}
