// The RF quick configuration's Apply to every upstream channel of a CTV with 62 cards (124
// channels: the CTV's four tables read again, then for each channel one SET of its upstream row and
// one of its extension row) against a bare engine loop of the same 248 SETs, each waiting for its
// answer. Each run sets other values than the last, so every SET goes.
#include "comm/pelmsnmp.h"
#include "operations/rfquickconfig.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "ratioreporter.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "device/profileobject.h"
#include "simulator.h"
#include "snmpui/snmplsb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Each card gives two upstream channels, so 62 cards make the 124 channels and 248 SETs of both
// benchmarks.
constexpr int kCards = 62;
const QString kUpFrequency = QStringLiteral("1.3.6.1.2.1.10.127.1.1.2.1.2.");
const QString kPower = QStringLiteral("1.3.6.1.4.1.32473.3.7.1.13.");
QString g_target;

// Slot s gives the indexes 4s+2 and 4s+3, in slot order: slot 1 gives 6 and 7, and slot 62 gives
// 250 and 251.
QList<int> upstreams()
{
    QList<int> out;
    for (int slot = 1; slot <= kCards; ++slot)
        for (int channel = 1; channel <= 2; ++channel)
            out << 4 * slot + channel + 1;
    return out;
}

// The values of run n: every run differs from the one before.
QString frequency(int n)
{
    // Odd runs get 20000000 and even runs get 21000000, so consecutive runs always alternate and
    // no SET repeats the value already held.
    return QString::number(n % 2 ? 20000000 : 21000000);
}

QString power(int n)
{
    return QString::number(n % 2 ? 20 : 21);
}

// Succeeds only if the send returns 1, the owner's code is 0, the answer is received, and its
// error status is 0. The && short-circuits, so ReceivePDU runs only after a zero code.
bool bareSet(CPelmSNMP &engine, BenchOwner &owner, const QString &oid, const QString &value)
{
    CSnmp_pdu pdu;
    pdu.SetPduType(SNMP_PDU_SET);
    pdu.SetIPAddress(g_target);
    pdu.SetCommunity(QStringLiteral("private"));
    pdu.AddToVbItem(oid, value, SNMP_SYNTAX_INT);
    // The flag is raised before sending, so the loop below waits until the owner lowers it for
    // this request.
    owner.waiting = true;
    if (engine.SendPDU(pdu) != 1)
        return false;
    // WaitForMoreEvents blocks between events instead of spinning.
    while (owner.waiting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    CSnmp_pdu answer;
    return owner.lastCode == 0 && engine.ReceivePDU(answer, owner.lastCode, owner.lastKey) && answer.GetErrStat() == 0;
}

void BM_BareSetLoop(benchmark::State &state)
{
    BenchOwner owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    int run = 0;
    for (auto _ : state) {
        ++run;
        QElapsedTimer clock;
        clock.start();
        for (int u : upstreams()) {
            // Per channel, the frequency SET goes first and then the power SET. The first failure
            // ends the whole benchmark, not just the iteration.
            if (!bareSet(engine, owner, kUpFrequency + QString::number(u), frequency(run))
                || !bareSet(engine, owner, kPower + QString::number(u), power(run))) {
                state.SkipWithError("a SET was not answered");
                return;
            }
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

// One chassis holding one CTV, whose tab-separated rows give 62 cards of two connected channels
// each.
std::unique_ptr<CProfileObject> makeView()
{
    QStringList cards;
    QStringList channels;
    for (int slot = 1; slot <= kCards; ++slot) {
        cards << QStringLiteral("%1\tupstreamManagementCard\t2.1 1.0 revB").arg(slot);
        for (int c = 1; c <= 2; ++c)
            channels << QStringLiteral("%1\t%2\tconnect").arg(slot).arg(c);
    }
    auto view = std::make_unique<CProfileObject>(QStringLiteral("/nonexistent/bench.cvw"));
    auto *chassis = new CCMTSObject;
    chassis->SetName(QStringLiteral("Lab"));
    view->GetCmtsList().append(chassis);
    auto *device = new CCtvObject;
    device->SetName(QStringLiteral("ctv"));
    // g_target is filled in main before any benchmark runs.
    device->SetSnmpParams(g_target, QStringLiteral("public"), QStringLiteral("private"));
    device->UpdateCardsFromRows(cards, channels);
    chassis->AddDevice(device);
    return view;
}

void BM_RfApply(benchmark::State &state)
{
    // The view is declared before the dialog, so the dialog is destroyed first and never outlives
    // the profile it was given.
    const auto view = makeView();
    CRfQuickConfigDlg dialog(nullptr, view.get());
    // The dialog counts as finished only when its stage is Idle and its socket is no longer busy.
    auto idle = [&] {
        return dialog.GetStage() == CRfConfigDlgBase::Stage::Idle && !dialog.GetSocket()->IsBusy();
    };
    auto wait = [&] {
        while (!idle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The zero-delay shot runs once Run() starts the dialog's event loop, so the whole benchmark
    // loop runs inside it. done(0) then ends Run().
    QTimer::singleShot(0, &dialog, [&] {
        wait(); // the opening read
        // Every CTV and channel ticked.
        for (CChassisTreeItem *i = dialog.Tree().GetFirstItem(); i; i = dialog.Tree().GetNextItem(i))
            if (i->Box() == CChassisTree::EmptyBox)
                emit dialog.TreeBinding().boxClicked(i);
        auto edit = [&](int id, const QString &text) {
            qobject_cast<QLineEdit *>(childById(&dialog, id))->setText(text);
        };
        // Width and slot size are set once, while frequency and power change on every run.
        edit(CRfQuickConfigDlg::kWidth, QStringLiteral("3200000"));
        edit(CRfQuickConfigDlg::kSlotSize, QStringLiteral("4"));
        int run = 0;
        for (auto _ : state) {
            ++run;
            edit(CRfQuickConfigDlg::kFrequency, frequency(run));
            edit(CRfQuickConfigDlg::kPowerLevel, power(run));
            QElapsedTimer clock;
            clock.start();
            dialog.OnApply();
            wait();
            state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
            // After the loop, break still reaches done(0), so the dialog closes even on error.
            if (!dialog.StatusText().startsWith(QLatin1String("Setting"))) {
                state.SkipWithError(qPrintable(QStringLiteral("Apply ended with: ") + dialog.StatusText()));
                break;
            }
        }
        dialog.done(0);
    });
    dialog.Run();
}

} // namespace

// These registered names, with their suffixes, must match the strings passed to RunAndPrintRatio.
BENCHMARK(BM_RfApply)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSetLoop)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    appState().profilePath = QStringLiteral(HEADEND_DATA_DIR "/TOVAPP.INI");
    BenchSimulator sim;
    QString error;
    QFile defaultImage(QStringLiteral(HEADEND_SIM_IMAGE));
    if (!defaultImage.open(QIODevice::ReadOnly)
        || !sim.start(defaultImage.readAll(), {QStringLiteral("--cards"), QString::number(kCards)}, error)) {
        // An empty error means the image file could not be opened.
        std::fprintf(stderr, "bench_rfapply: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("no image") : error));
        return 1;
    }
    g_target = sim.target();
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "bench_rfapply: %s\n", qPrintable(CPelmSNMP::LastApiError()));
        return 1;
    }
    RunAndPrintRatio(argc, argv, "BM_RfApply/iterations:4/manual_time", "BM_BareSetLoop/iterations:4/manual_time",
                     "RF Apply of 124 channels / bare SET loop");
    CPelmSNMP::UnLoadWinSNMPDLL();
    return 0;
}
