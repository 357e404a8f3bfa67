// The RF quick and advanced configuration dialogs against simulated CTVs: what each CTV is sent
// (the simulator's event log, the SET requests a relay saw), the status line, and the
// modulation-profile file.
#include "comm/pelmsnmp.h"
#include "comm/sessionfixture.h"
#include "operations/rfadvancedconfig.h"
#include "operations/rfquickconfig.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "shell/cmtslistdockbar.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "snmpui/snmplsb.h"
#include "support/consoletest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr int kWaitMs = 60000;
const QString kDownModulation = QStringLiteral("1.3.6.1.2.1.10.127.1.1.1.1.4.");
const QString kSyncInterval = QStringLiteral("1.3.6.1.2.1.10.127.1.3.1.1.2.");
const QString kUpFrequency = QStringLiteral("1.3.6.1.2.1.10.127.1.1.2.1.2.");
const QString kPreamble = QStringLiteral("1.3.6.1.4.1.32473.3.7.1.4.");
const QString kPower = QStringLiteral("1.3.6.1.4.1.32473.3.7.1.13.");

// The simulator's events from the `from`th on.
QStringList events(const SimPeer &sim, qsizetype from = 0)
{
    QFile f(sim.eventsFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(from);
}

void snmpset(const SimPeer &sim, const QString &oid, const char *type, const QString &value)
{
    const ToolResult r = runTool(QStringLiteral("snmpset"), {"-v1", "-c", "private", sim.target(), oid,
                                                             QString::fromLatin1(type), value});
    ASSERT_EQ(r.exitCode, 0) << r.text().toStdString();
}

// An answer to the request under the given id, every binding null.
QByteArray nullAnswer(const snmpwire::Request &r, long long requestId, int status, int index)
{
    QList<QByteArray> bindings;
    for (const QByteArray &oid : r.oids)
        bindings << snmpwire::varbind(oid, snmpwire::null());
    return snmpwire::message(r.community, 0xA2, requestId, status, index, bindings);
}

TEST(RfUpstreamIndex, FourTimesTheSlotPlusTheChannelPlusOne)
{
    struct Case
    {
        const char *slot;
        const char *channel;
        int index;
    } cases[] = {{"3", "2", 15}, {"0", "1", 6}, {"-2", "1", 6}, {"2", "-1", 9}, {"1", "0", 5}, {"62", "2", 251}};
    for (const Case &c : cases) {
        const CChannelObject channel(QString::fromLatin1(c.slot), QString::fromLatin1(c.channel));
        EXPECT_EQ(CChassisViewBaseDlg::UpstreamIndex(&channel), c.index) << "slot " << c.slot << " channel " << c.channel;
    }
}

class RfDialog : public ConsoleTest
{
protected:
    // The engine's own time-out: every CTV answers, however loaded the machine.
    void SetUp() override { startConsole(); }
    void TearDown() override
    {
        CPelmSNMP::SetTimeoutForTesting(0);
        ConsoleTest::TearDown();
    }
    // A chassis view of the CTVs at the targets; those numbered in `live` answer.
    void openView(const QStringList &targets, const QList<int> &live)
    {
        QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=" +
                          QByteArray::number(targets.size()) + "\n";
        for (int i = 0; i < targets.size(); ++i)
            text += "CTV" + QByteArray::number(i + 1) + "=ctv" + QByteArray::number(i + 1) + "\n";
        for (int i = 0; i < targets.size(); ++i)
            text += "[Lab_ctv" + QByteArray::number(i + 1) + "]\nIPADDRESS=" + targets[i].toUtf8() +
                    "\nRCOMMUNITY=public\nRWCOMMUNITY=private\nDEV_TYPE=2\n";
        ASSERT_TRUE(app->MainFrame()->OpenChassisView(dir.write("lab.cvw", text)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int i : live)
                    if (device(i)->GetState() != 1 || device(i)->GetLqbList().isEmpty())
                        return false;
                return true;
            },
            kWaitMs));
    }
    CProfileObject *view() const { return app->MainFrame()->ChassisViewBar()->GetActiveChassisView(); }
    CCtvObject *device(int n) const { return view()->GetCmtsList()[0]->GetCtvList()[n]; }
    CChannelObject *channel(int n, int upstreamIndex) const
    {
        for (CLQBObject *card : device(n)->GetLqbList())
            for (CChannelObject *c : card->GetChannelList())
                if (CChassisViewBaseDlg::UpstreamIndex(c) == upstreamIndex)
                    return c;
        return nullptr;
    }
    // Runs the dialog of the RF Configurator command; `during` acts on it, then it is closed.
    void runQuick(const std::function<void(CRfQuickConfigDlg *)> &during)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<CRfQuickConfigDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            during(dialog);
            ran = true;
            click(dialog, 2);
        });
        ASSERT_TRUE(CMainFrame::Hooks().rfConfigurator);
        CMainFrame::Hooks().rfConfigurator(app->MainFrame(), view());
        ASSERT_TRUE(ran);
    }
    void runAdvanced(const std::function<void(CRfAdvancedConfigDlg *)> &during)
    {
        CRfAdvancedConfigDlg dialog(app->MainFrame(), view());
        bool ran = false;
        QTimer::singleShot(0, [&] {
            during(&dialog);
            ran = true;
            click(&dialog, 2);
        });
        dialog.Run();
        ASSERT_TRUE(ran);
    }
    static void click(QWidget *dialog, int id) { qobject_cast<QAbstractButton *>(childById(dialog, id))->click(); }
    static bool idle(CRfConfigDlgBase *dialog)
    {
        return dialog->GetStage() == CRfConfigDlgBase::Stage::Idle && !dialog->GetSocket()->IsBusy();
    }
    static void waitIdle(CRfConfigDlgBase *dialog) { ASSERT_TRUE(QTest::qWaitFor([&] { return idle(dialog); }, kWaitMs)); }
    static void tick(CRfConfigDlgBase *dialog, QObject *object)
    {
        CChassisTreeItem *item = dialog->FindItemOfObject(object);
        ASSERT_NE(item, nullptr);
        emit dialog->TreeBinding().boxClicked(item);
    }
    static void select(CRfConfigDlgBase *dialog, QObject *object) { dialog->Tree().SelectItem(dialog->FindItemOfObject(object)); }
    static QLineEdit *edit(QWidget *dialog, int id) { return qobject_cast<QLineEdit *>(childById(dialog, id)); }
    static QComboBox *combo(QWidget *dialog, int id) { return qobject_cast<QComboBox *>(childById(dialog, id)); }
    static void apply(CRfConfigDlgBase *dialog, int id)
    {
        click(dialog, id);
        waitIdle(dialog);
    }
    // The SET requests the relay passed on since `from`.
    int sets(const sessiontest::Relay &relay, qsizetype from = 0) const
    {
        int n = 0;
        for (qsizetype i = from; i < relay.requests.size(); ++i)
            n += relay.requests[i].pduTag == 0xA3 ? 1 : 0;
        return n;
    }
};

TEST_F(RfDialog, UnchangedValuesSendNoSetAndALabelIsSetAsItsNumber)
{
    SimPeer sim(SimPeer::Options().cards(2).events());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    // Both downstreams in QAM 256, so the controls show what each row holds.
    ASSERT_NO_FATAL_FAILURE(snmpset(sim, kDownModulation + "4", "i", "4"));
    const qsizetype mark = events(sim).size();
    sessiontest::Relay relay(sim.address(), sim.port());
    ASSERT_NO_FATAL_FAILURE(openView({relay.target()}, {0}));
    ASSERT_NO_FATAL_FAILURE(runQuick([&](CRfQuickConfigDlg *d) {
        waitIdle(d);
        EXPECT_FALSE(childById(d, CRfQuickConfigDlg::kAdvanced)->isVisible());
        EXPECT_EQ(combo(d, CRfQuickConfigDlg::kModulation)->currentText(), "QAM 256");
        EXPECT_EQ(combo(d, CRfQuickConfigDlg::kInterleave)->currentText(), "Taps32 Increment4");
        EXPECT_EQ(edit(d, CRfQuickConfigDlg::kSyncInterval)->text(), "10");
        tick(d, device(0));
        tick(d, channel(0, 7));
        select(d, channel(0, 7));
        EXPECT_EQ(edit(d, CRfQuickConfigDlg::kFrequency)->text(), "5700000");
        EXPECT_EQ(edit(d, CRfQuickConfigDlg::kPowerLevel)->text(), "10");

        const qsizetype before = relay.requests.size();
        apply(d, CRfQuickConfigDlg::kApply);
        EXPECT_EQ(sets(relay, before), 0);
        EXPECT_EQ(d->StatusText(), "Setting the values to CTV ... ");

        combo(d, CRfQuickConfigDlg::kModulation)->setCurrentText(QStringLiteral("QAM 64"));
        edit(d, CRfQuickConfigDlg::kPowerLevel)->setText(QStringLiteral("25"));
        const qsizetype second = relay.requests.size();
        apply(d, CRfQuickConfigDlg::kApply);
        EXPECT_EQ(sets(relay, second), 2) << "one SET of the downstream rows, one of the extension row";
    }));
    EXPECT_EQ(events(sim, mark), (QStringList{"set " + kDownModulation + "2 3", "set " + kDownModulation + "4 3",
                                        "set " + kPower + "7 25"}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// The second CTV is read and set with its own rows: its sync interval and preamble differ from the
// first CTV's, which the dialog read when it opened, and its channel 15 exists on it alone.
TEST_F(RfDialog, EachTickedCtvIsSetWithItsOwnRows)
{
    SimPeer first(SimPeer::Options().cards(2).events());
    SimPeer second(SimPeer::Options().cards(3).events());
    ASSERT_TRUE(first.isReady() && second.isReady());
    ASSERT_NO_FATAL_FAILURE(snmpset(second, kSyncInterval + "3", "i", "20"));
    ASSERT_NO_FATAL_FAILURE(snmpset(second, kPreamble + "15", "s", "b1b1"));
    const qsizetype mark = events(second).size();
    ASSERT_NO_FATAL_FAILURE(openView({first.target(), second.target()}, {0, 1}));
    ASSERT_NO_FATAL_FAILURE(runQuick([&](CRfQuickConfigDlg *d) {
        waitIdle(d);
        tick(d, device(1));
        tick(d, channel(1, 15));
        select(d, channel(1, 15));
        // Nothing of the second CTV was read on opening: its channel's values are typed.
        EXPECT_EQ(edit(d, CRfQuickConfigDlg::kFrequency)->text(), "");
        edit(d, CRfQuickConfigDlg::kWidth)->setText(QStringLiteral("3200000"));
        edit(d, CRfQuickConfigDlg::kFrequency)->setText(QStringLiteral("6500000"));
        edit(d, CRfQuickConfigDlg::kPowerLevel)->setText(QStringLiteral("30"));
        edit(d, CRfQuickConfigDlg::kSlotSize)->setText(QStringLiteral("4"));
        apply(d, CRfQuickConfigDlg::kApply);
    }));
    // The first CTV shows QAM 64 last (row 4), and its sync interval 10.
    EXPECT_EQ(events(second, mark), (QStringList{"set " + kDownModulation + "2 3", "set " + kSyncInterval + "3 10",
                                           "set " + kPower + "15 30"}));
    EXPECT_TRUE(events(first).isEmpty()) << events(first).join(" | ").toStdString();
}

// Apply before the opening read has answered says so; a CTV that never answers ends Apply with the
// time-out text, and nothing is left running.
TEST_F(RfDialog, ApplyWaitsForTheOpeningReadAndATimeOutStops)
{
    SimPeer dead(SimPeer::Options().drop());
    SimPeer live(SimPeer::Options().cards(1).events());
    ASSERT_TRUE(dead.isReady() && live.isReady());
    // The dialog reads the first CTV, which never answers: it is given up on soon.
    ASSERT_NO_FATAL_FAILURE(openView({dead.target(), live.target()}, {1}));
    CPelmSNMP::SetTimeoutForTesting(400);
    ASSERT_NO_FATAL_FAILURE(runQuick([&](CRfQuickConfigDlg *d) {
        EXPECT_EQ(d->GetStage(), CRfConfigDlgBase::Stage::OpeningRead);
        tick(d, device(0));
        click(d, CRfQuickConfigDlg::kApply);
        EXPECT_EQ(boxTexts(), QStringList{"The values of the CTV are still being read. Please wait until they are shown."});
        waitIdle(d);
        EXPECT_EQ(d->StatusText(), "Timed out while communicating with the CTV.");
        clearRecordedMessageBoxes();
        combo(d, CRfQuickConfigDlg::kModulation)->setCurrentIndex(0);
        combo(d, CRfQuickConfigDlg::kInterleave)->setCurrentIndex(0);
        edit(d, CRfQuickConfigDlg::kSyncInterval)->setText(QStringLiteral("10"));
        edit(d, CRfQuickConfigDlg::kInsertionInterval)->setText(QStringLiteral("20"));
        apply(d, CRfQuickConfigDlg::kApply);
        EXPECT_EQ(d->StatusText(), "Timed out while communicating with the CTV.");
        EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
    }));
    EXPECT_TRUE(events(live).isEmpty());
}

// An SNMP error shows, and nothing more of that Apply is sent; the next Apply reads the CTV again
// and sets what still differs, from the start.
TEST_F(RfDialog, AnErrorStopsTheSequenceAndTheNextApplyStartsAnew)
{
    SimPeer sim(SimPeer::Options().cards(2).events());
    ASSERT_TRUE(sim.isReady());
    ASSERT_NO_FATAL_FAILURE(snmpset(sim, kDownModulation + "4", "i", "4"));
    const qsizetype mark = events(sim).size();
    sessiontest::Relay relay(sim.address(), sim.port());
    bool refuse = true;
    const QString refused = kUpFrequency + "7";
    relay.answer = [&](const snmpwire::Request &r) {
        QList<QByteArray> out;
        if (!refuse || r.pduTag != 0xA3 || r.oids.isEmpty() || sessiontest::oidText(r.oids[0]) != refused)
            return out;
        refuse = false;
        out << nullAnswer(r, r.requestId, 5, 1);
        return out;
    };
    ASSERT_NO_FATAL_FAILURE(openView({relay.target()}, {0}));
    ASSERT_NO_FATAL_FAILURE(runQuick([&](CRfQuickConfigDlg *d) {
        waitIdle(d);
        tick(d, device(0));
        tick(d, channel(0, 6));
        tick(d, channel(0, 7));
        select(d, channel(0, 6));
        edit(d, CRfQuickConfigDlg::kPowerLevel)->setText(QStringLiteral("33"));
        apply(d, CRfQuickConfigDlg::kApply);
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_EQ(events(sim, mark), QStringList{"set " + kPower + "6 33"}) << "nothing after the refused SET";
        clearRecordedMessageBoxes();
        apply(d, CRfQuickConfigDlg::kApply);
    }));
    EXPECT_EQ(events(sim, mark), (QStringList{"set " + kPower + "6 33", "set " + kUpFrequency + "7 5600000",
                                        "set " + kPower + "7 33"}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// A channel shows what an answered SET gave it when it is selected again, so the next Apply does
// not send its old values back; a refused or unanswered SET leaves what it showed.
TEST_F(RfDialog, AChannelShowsWhatItsAnsweredSetGaveIt)
{
    SimPeer sim(SimPeer::Options().cards(2).events());
    ASSERT_TRUE(sim.isReady());
    ASSERT_NO_FATAL_FAILURE(snmpset(sim, kDownModulation + "4", "i", "4"));
    sessiontest::Relay relay(sim.address(), sim.port());
    enum class Fault { None, Error, Silence };
    // The SET naming this object gets the fault (once; a silenced one on every resend).
    QString faulted;
    Fault fault = Fault::None;
    long long silenced = -1;
    relay.answer = [&](const snmpwire::Request &r) {
        QList<QByteArray> out;
        bool hit = r.requestId == silenced;
        for (const QByteArray &oid : r.oids)
            hit = hit || (r.pduTag == 0xA3 && sessiontest::oidText(oid) == faulted);
        if (!hit || fault == Fault::None)
            return out;
        if (fault == Fault::Error) {
            faulted.clear();
            out << nullAnswer(r, r.requestId, 5, 1);
        } else {
            // An answer to no request the session sent: it waits on to its time-out.
            silenced = r.requestId;
            out << nullAnswer(r, r.requestId + 100000, 0, 0);
        }
        return out;
    };
    ASSERT_NO_FATAL_FAILURE(openView({relay.target()}, {0}));
    ASSERT_NO_FATAL_FAILURE(runQuick([&](CRfQuickConfigDlg *d) {
        waitIdle(d);
        tick(d, device(0));
        tick(d, channel(0, 6));
        struct Case
        {
            const char *what;
            Fault fault;
            QString faulted;
            const char *frequency;
            const char *power;
            bool frequencyKept;
            bool powerKept;
        } cases[] = {
            {"upstream row refused", Fault::Error, kUpFrequency + "6", "6100000", "31", false, false},
            {"upstream row unanswered", Fault::Silence, kUpFrequency + "6", "6200000", "32", false, false},
            {"extension row refused", Fault::Error, kPower + "6", "6300000", "33", true, false},
            {"both answered", Fault::None, QString(), "6400000", "34", true, true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            select(d, channel(0, 6));
            const QString frequency = edit(d, CRfQuickConfigDlg::kFrequency)->text();
            const QString power = edit(d, CRfQuickConfigDlg::kPowerLevel)->text();
            edit(d, CRfQuickConfigDlg::kFrequency)->setText(QString::fromLatin1(c.frequency));
            edit(d, CRfQuickConfigDlg::kPowerLevel)->setText(QString::fromLatin1(c.power));
            fault = c.fault;
            faulted = c.faulted;
            silenced = -1;
            apply(d, CRfQuickConfigDlg::kApply);
            if (c.fault == Fault::Silence) {
                EXPECT_EQ(d->StatusText(), "Timed out while communicating with the CTV.");
            }
            fault = Fault::None;
            clearRecordedMessageBoxes();
            select(d, channel(0, 7));
            select(d, channel(0, 6));
            EXPECT_EQ(edit(d, CRfQuickConfigDlg::kFrequency)->text(),
                      c.frequencyKept ? QString::fromLatin1(c.frequency) : frequency);
            EXPECT_EQ(edit(d, CRfQuickConfigDlg::kPowerLevel)->text(), c.powerKept ? QString::fromLatin1(c.power) : power);
        }
        // What the channel shows is what the CTV holds: Apply again sends nothing.
        const qsizetype before = relay.requests.size();
        apply(d, CRfQuickConfigDlg::kApply);
        EXPECT_EQ(sets(relay, before), 0);
    }));
    EXPECT_EQ(events(sim).filter(kUpFrequency + "6"), (QStringList{"set " + kUpFrequency + "6 6300000",
                                                                  "set " + kUpFrequency + "6 6400000"}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// A power level below 0, as the CTV reports it, shows as read; Apply with nothing changed sets
// nothing, and a negative level typed is set.
TEST_F(RfDialog, ANegativePowerLevelIsShownKeptAndSet)
{
    SimPeer sim(SimPeer::Options().cards(2).events());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(snmpset(sim, kDownModulation + "4", "i", "4"));
    ASSERT_NO_FATAL_FAILURE(snmpset(sim, kPower + "7", "i", "-30"));
    const qsizetype mark = events(sim).size();
    ASSERT_NO_FATAL_FAILURE(openView({sim.target()}, {0}));
    ASSERT_NO_FATAL_FAILURE(runQuick([&](CRfQuickConfigDlg *d) {
        waitIdle(d);
        tick(d, device(0));
        tick(d, channel(0, 7));
        select(d, channel(0, 7));
        EXPECT_EQ(edit(d, CRfQuickConfigDlg::kPowerLevel)->text(), "-30");
        apply(d, CRfQuickConfigDlg::kApply);
        EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
        EXPECT_TRUE(events(sim, mark).isEmpty());

        edit(d, CRfQuickConfigDlg::kPowerLevel)->setText(QStringLiteral("-12"));
        apply(d, CRfQuickConfigDlg::kApply);
        // A minus anywhere but in front, or alone, is no number.
        for (const char *text : {"1-2", "-", "--3"}) {
            SCOPED_TRACE(text);
            clearRecordedMessageBoxes();
            edit(d, CRfQuickConfigDlg::kPowerLevel)->setText(QString::fromLatin1(text));
            apply(d, CRfQuickConfigDlg::kApply);
            EXPECT_EQ(boxTexts(), QStringList{"Input Power Level (dBmV): Please check highlighted character"});
        }
        clearRecordedMessageBoxes();
    }));
    EXPECT_EQ(events(sim, mark), QStringList{"set " + kPower + "7 -12"});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// Values are checked before anything is sent; a channel whose row the CTV lacks (the default
// image has extension rows for 6 to 9 only) gets a status line and the rest goes on.
TEST_F(RfDialog, BadValuesSendNothingAndAChannelWithoutItsRowIsSkipped)
{
    SimPeer sim(SimPeer::Options().events());
    ASSERT_TRUE(sim.isReady());
    ASSERT_NO_FATAL_FAILURE(snmpset(sim, kDownModulation + "4", "i", "4"));
    const qsizetype mark = events(sim).size();
    ASSERT_NO_FATAL_FAILURE(openView({sim.target()}, {0}));
    ASSERT_NO_FATAL_FAILURE(runQuick([&](CRfQuickConfigDlg *d) {
        waitIdle(d);
        tick(d, device(0));
        tick(d, channel(0, 10));
        select(d, channel(0, 10));
        EXPECT_EQ(edit(d, CRfQuickConfigDlg::kPowerLevel)->text(), "") << "no extension row of 10";
        edit(d, CRfQuickConfigDlg::kPowerLevel)->setText(QStringLiteral("10"));
        struct Case
        {
            int id;
            const char *text;
            const char *box;
        } cases[] = {
            {CRfQuickConfigDlg::kSyncInterval, "201", "Sync Interval (msec): Range for the field is between 1 & 200"},
            {CRfQuickConfigDlg::kSyncInterval, "", "Sync Interval (msec): Please enter at least 1 character(s)"},
            {CRfQuickConfigDlg::kFrequency, "12x", "Upstream Frequency (Hz): Please check highlighted character"},
        };
        for (const Case &c : cases) {
            const QString kept = edit(d, c.id)->text();
            edit(d, c.id)->setText(QString::fromLatin1(c.text));
            clearRecordedMessageBoxes();
            apply(d, CRfQuickConfigDlg::kApply);
            EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.box)});
            edit(d, c.id)->setText(kept);
        }
        EXPECT_TRUE(events(sim, mark).isEmpty());
        clearRecordedMessageBoxes();
        edit(d, CRfQuickConfigDlg::kFrequency)->setText(QStringLiteral("7000000"));
        apply(d, CRfQuickConfigDlg::kApply);
        EXPECT_EQ(d->StatusText(), "Upstream 10 (slot 2, channel 1) has no row on the CTV: skipped");
    }));
    EXPECT_EQ(events(sim, mark), QStringList{"set " + kUpFrequency + "10 7000000"});
}

// modProf.DAT beside the settings: display names to sections, six IUC and IUCP lines, a preamble.
const QByteArray kProfiles = "[MOD_PROFILE_NAMES]\n"
                             "Profile 1=FIRST\n"
                             "[FIRST]\n"
                             "IUC1= 1, 2 ,3,4,5,6,7,8,9,10\n"
                             "IUC2=qam16,64,3\n"
                             "IUCP1=5,6,7,8\n"
                             "PREAMBLE= c3c3c3 \n";

QStringList gridRow(QWidget *dialog, int id, int row)
{
    auto *grid = qobject_cast<QTreeWidget *>(childById(dialog, id));
    QStringList cells;
    QTreeWidgetItem *item = grid ? grid->topLevelItem(row) : nullptr;
    for (int c = 0; item && c < grid->columnCount(); ++c)
        cells << item->text(c);
    return cells;
}

TEST_F(RfDialog, AProfileLoadsByItsDisplayNameAndItsPreambleIsSetOnTheTickedChannels)
{
    dir.write("modProf.DAT", kProfiles);
    SimPeer sim(SimPeer::Options().cards(2).events());
    ASSERT_TRUE(sim.isReady());
    sessiontest::Relay relay(sim.address(), sim.port());
    ASSERT_NO_FATAL_FAILURE(openView({relay.target()}, {0}));
    ASSERT_NO_FATAL_FAILURE(runAdvanced([&](CRfAdvancedConfigDlg *d) {
        waitIdle(d);
        select(d, channel(0, 6));
        const QStringList deviceRow = gridRow(d, CRfAdvancedConfigDlg::kBursts, 0);
        EXPECT_EQ(deviceRow.size(), 10);
        EXPECT_EQ(edit(d, CRfAdvancedConfigDlg::kPreamble)->text(), "a5a5");
        QComboBox *profile = combo(d, CRfAdvancedConfigDlg::kProfile);
        // A name the file does not list: a message, and the lists stay.
        profile->setCurrentText(QStringLiteral("Profile 5"));
        d->OnLoadProfile();
        EXPECT_EQ(boxTexts(), QStringList{"Unable to Load the Selected Modulation Profile "});
        EXPECT_EQ(gridRow(d, CRfAdvancedConfigDlg::kBursts, 0), deviceRow);
        clearRecordedMessageBoxes();
        // "Profile 1 " with its blank finds its section; the tenth value has no column, a short
        // line fills its first cells, a missing line leaves the label.
        profile->setCurrentText(QStringLiteral("Profile 1 "));
        d->OnLoadProfile();
        EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(gridRow(d, CRfAdvancedConfigDlg::kBursts, 0),
                  (QStringList{"IUC1", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
        EXPECT_EQ(gridRow(d, CRfAdvancedConfigDlg::kBursts, 1), (QStringList{"IUC2", "qam16", "64", "3", "", "", "", "", "", ""}));
        EXPECT_EQ(gridRow(d, CRfAdvancedConfigDlg::kBursts, 2), (QStringList{"IUC3", "", "", "", "", "", "", "", "", ""}));
        EXPECT_EQ(gridRow(d, CRfAdvancedConfigDlg::kFurther, 0), (QStringList{"IUC1", "5", "6", "7"}));
        EXPECT_EQ(edit(d, CRfAdvancedConfigDlg::kPreamble)->text(), "c3c3c3");

        tick(d, channel(0, 6));
        tick(d, channel(0, 7));
        // A preamble the extension table cannot hold is refused before anything is sent.
        edit(d, CRfAdvancedConfigDlg::kPreamble)->setText(QString(65, QLatin1Char('e')));
        apply(d, CRfAdvancedConfigDlg::kApply);
        EXPECT_EQ(boxTexts(), QStringList{"Preamble: Please enter at most 64 character(s)"});
        clearRecordedMessageBoxes();
        edit(d, CRfAdvancedConfigDlg::kPreamble)->setText(QStringLiteral("c3c3c3"));
        apply(d, CRfAdvancedConfigDlg::kApply);
        // The same preamble again: no SET.
        const qsizetype before = relay.requests.size();
        apply(d, CRfAdvancedConfigDlg::kApply);
        EXPECT_EQ(sets(relay, before), 0);
    }));
    EXPECT_EQ(events(sim), (QStringList{"set " + kPreamble + "6 c3c3c3", "set " + kPreamble + "7 c3c3c3"}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << boxTexts().join(" | ").toStdString();
}

} // namespace
