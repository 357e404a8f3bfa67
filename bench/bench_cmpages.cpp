// Polls the two-way information page (7 variables by get, 18 by get-next, their texts written into
// the page) from a simulated two-way modem again and again and, in the same run, sends the same two
// requests through bare engines. Prints the cost per variable of both and their ratio.
#include "comm/pelmsnmp.h"
#include "modems/cmsysinfoformview.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "polltiming.h"
#include "simulator.h"

#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kVariables = 25;
QString g_target;
double g_pageNs = 0;
double g_engineNs = 0;

// The page's variables, as the dictionary gives them: the gets' objects, the get-nexts' columns.
const QStringList kGets = {"1.3.6.1.2.1.69.1.4.5.0",    "1.3.6.1.4.1.32473.7.1.2.0", "1.3.6.1.4.1.32473.7.1.3.0",
                           "1.3.6.1.4.1.32473.7.1.4.0", "1.3.6.1.4.1.32473.7.1.5.0", "1.3.6.1.2.1.69.1.4.2.0",
                           "1.3.6.1.2.1.69.1.4.4.0"};
const QStringList kNexts = {
    "1.3.6.1.2.1.10.127.1.1.4.1.5", "1.3.6.1.2.1.10.127.1.1.1.1.1", "1.3.6.1.2.1.10.127.1.1.1.1.4",
    "1.3.6.1.2.1.10.127.1.1.1.1.6", "1.3.6.1.2.1.10.127.1.1.1.1.2", "1.3.6.1.2.1.10.127.1.1.1.1.5",
    "1.3.6.1.2.1.10.127.1.1.4.1.2", "1.3.6.1.2.1.10.127.1.1.4.1.3", "1.3.6.1.2.1.10.127.1.1.4.1.4",
    "1.3.6.1.2.1.10.127.1.1.2.1.1", "1.3.6.1.2.1.10.127.1.1.2.1.4", "1.3.6.1.2.1.10.127.1.1.2.1.2",
    "1.3.6.1.2.1.10.127.1.2.2.1.3", "1.3.6.1.2.1.10.127.1.2.2.1.5", "1.3.6.1.2.1.10.127.1.2.2.1.6",
    "1.3.6.1.2.1.10.127.1.2.2.1.7", "1.3.6.1.2.1.10.127.1.2.2.1.8", "1.3.6.1.2.1.10.127.1.2.2.1.14"};

void BM_InformationPage(benchmark::State &state)
{
    CCm2waySysInfoFormView page;
    CCmEntry modem(g_target, QStringLiteral("private"), QStringLiteral("00:10:a4:01:02:03"), 3);
    modem.SetReadCommunity(QStringLiteral("public"));
    page.SetCm(modem);
    page.OnInitialUpdate();
    CPollData *poller = page.GetPollData();
    const auto idle = [poller] { return poller->IsReady(1) && poller->IsReady(0); };
    while (!idle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto *first = qobject_cast<QLabel *>(childById(&page, 1143));
    auto *last = qobject_cast<QLabel *>(childById(&page, 1125));
    timedPolls(state, g_pageNs, kVariables, [&] {
        // As a refresh finds them: the values of the poll before, two of them cleared to be seen again.
        first->clear();
        last->clear();
        page.Poll();
        while (!idle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The first get value and the last get-next value reached the page.
        return first->text() == QLatin1String("gold-10M.cfg") && last->text() == QLatin1String("8");
    });
}

// A request of the objects through its own engine; the answer's count is checked when it comes.
struct BareRequest
{
    BareRequest(int type, const QStringList &oids) : engine(2, 2), oids(oids)
    {
        owner.listen(engine);
        pdu.SetPduType(type);
        pdu.SetIPAddress(g_target);
        pdu.SetCommunity(QStringLiteral("public"));
        for (const QString &oid : oids)
            pdu.AddToVbItem(oid, QString(), SNMP_SYNTAX_NULL);
    }
    bool send()
    {
        owner.waiting = true;
        return engine.SendPDU(pdu) == 1;
    }
    bool answered()
    {
        CSnmp_pdu answer;
        return owner.lastCode == 0 && engine.ReceivePDU(answer, owner.lastCode, owner.lastKey)
               && answer.GetVarbindCount() == oids.size();
    }
    BenchOwner owner;
    CPelmSNMP engine;
    QStringList oids;
    CSnmp_pdu pdu;
};

// The page's get and get-next, both out at once as the page sends them.
bool bareExchange(BareRequest &get, BareRequest &next)
{
    if (!get.send() || !next.send())
        return false;
    while (get.owner.waiting || next.owner.waiting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return get.answered() && next.answered();
}

void BM_BareEngine(benchmark::State &state)
{
    BareRequest get(SNMP_PDU_GET, kGets);
    BareRequest next(SNMP_PDU_GETNEXT, kNexts);
    timedPolls(state, g_engineNs, kVariables, [&] { return bareExchange(get, next); });
}

QByteArray modemImage()
{
    QByteArray image;
    for (const char *name : {"cm-common.img", "cm-twoway.img"}) {
        QFile file(QStringLiteral(HEADEND_SIM_DIR "/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        image += file.readAll() + '\n';
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    appState().profilePath = QStringLiteral(HEADEND_DATA_DIR "/TOVAPP.INI");

    const QByteArray image = modemImage();
    BenchSimulator sim;
    QString error;
    if (image.isEmpty() || !sim.start(image, {}, error)) {
        std::fprintf(stderr, "bench_cmpages: %s\n", image.isEmpty() ? "no modem image" : qPrintable(error));
        return 1;
    }
    g_target = sim.target();
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "bench_cmpages: %s\n", qPrintable(CPelmSNMP::LastApiError()));
        return 1;
    }
    std::printf("Polling the two-way information page's %d variables at %s\n", kVariables, qPrintable(g_target));
    // The first few thousand exchanges of a fresh process and agent are slower: neither figure
    // should carry them.
    {
        BareRequest get(SNMP_PDU_GET, kGets);
        BareRequest next(SNMP_PDU_GETNEXT, kNexts);
        for (int i = 0; i < 3000; ++i)
            if (!bareExchange(get, next)) {
                std::fprintf(stderr, "bench_cmpages: the modem does not answer\n");
                return 1;
            }
    }
    benchmark::RegisterBenchmark("BM_InformationPage", BM_InformationPage)
        ->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_BareEngine", BM_BareEngine)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pageNs > 0 && g_engineNs > 0)
        std::printf("Per variable: bare engine %.0f ns; information page %.0f ns (ratio %.2f, goal under 1.5)\n",
                    g_engineNs, g_pageNs, g_pageNs / g_engineNs);
    CPelmSNMP::UnLoadWinSNMPDLL();
    return 0;
}
