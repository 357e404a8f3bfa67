// Background polling against simulated CTVs: the device tree turns green with the cards each CTV
// reports, a silent CTV turns red without a box, modem counts follow the generated table, the
// refresh timer polls the active pane only, and the reset and reboot SETs reach the device.
#include "comm/pelmsnmp.h"
#include "platform/controls.h"
#include "peers/peers.h"
#include "shell/cmtslistdockbar.h"
#include "shell/chassisviewbasedlg.h"
#include "shell/chassisviewwizard.h"
#include "device/cmtsobject.h"
#include "shell/cmtstreeview.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "shell/lqblistbar.h"
#include "platform/appstate.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "shell/splashwnd.h"
#include "support/consoletest.h"
#include "support/sqlitecli.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int kWaitMs = 60000;
const QString kCards = QStringLiteral("1.3.6.1.4.1.32473.4");

// Counts what a CTV tells about its polls and SETs (as the window messages that once told it: done
// or time-out with 0 for a modem poll, updated or time-out with the CTV for a card poll, done or
// time-out for a card reset or a reboot).
class Listener : public QObject, public MessageTarget
{
public:
    void listenModems(CCtvObject *ctv)
    {
        connect(ctv, &CCtvObject::modemListChanged, this,
                [this] { heard << QPair<UINT, LPARAM>(WM_COLLECTION_DONE, 0); });
        connect(ctv, &CCtvObject::modemPollTimedOut, this,
                [this] { heard << QPair<UINT, LPARAM>(WM_COLLECTION_TIMEOUT, 0); });
    }
    void listenStatus(CCtvObject *ctv)
    {
        connect(ctv, &CCtvObject::statusUpdated, this,
                [this](CCtvObject *d) { heard << QPair<UINT, LPARAM>(WM_DEVICE_STATUS_UPDATED, LPARAM(d)); });
        connect(ctv, &CCtvObject::statusTimedOut, this,
                [this](CCtvObject *d) { heard << QPair<UINT, LPARAM>(WM_COLLECTION_TIMEOUT, LPARAM(d)); });
    }
    // A card reset's outcome carries 1, a reboot's 2.
    void listenSets(CCtvObject *ctv)
    {
        connect(ctv, &CCtvObject::cardResetEnded, this, [this](bool answered) {
            heard << QPair<UINT, LPARAM>(answered ? WM_COLLECTION_DONE : WM_COLLECTION_TIMEOUT, 1);
        });
        connect(ctv, &CCtvObject::rebootEnded, this, [this](bool answered) {
            heard << QPair<UINT, LPARAM>(answered ? WM_COLLECTION_DONE : WM_COLLECTION_TIMEOUT, 2);
        });
    }
    void stop(CCtvObject *ctv) { disconnect(ctv, nullptr, this, nullptr); }
    LRESULT windowProc(UINT msg, WPARAM, LPARAM lParam) override
    {
        heard << QPair<UINT, LPARAM>(msg, lParam);
        return 1;
    }
    int count(UINT msg) const
    {
        int n = 0;
        for (const auto &h : heard)
            n += h.first == msg ? 1 : 0;
        return n;
    }
    QList<QPair<UINT, LPARAM>> heard;
};

QString snmpValue(const SimPeer &sim, const QString &oid)
{
    const ToolResult r = runTool(QStringLiteral("snmpget"), {QStringLiteral("-v1"), QStringLiteral("-c"),
                                                               QStringLiteral("public"), QStringLiteral("-On"),
                                                               QStringLiteral("-Oqv"), sim.target(), oid});
    return QString::fromLatin1(r.out).trimmed();
}

bool snmpSet(const SimPeer &sim, const QString &oid, const QString &value)
{
    const ToolResult r = runTool(QStringLiteral("snmpset"), {QStringLiteral("-v1"), QStringLiteral("-c"),
                                                               QStringLiteral("private"), sim.target(), oid,
                                                               QStringLiteral("i"), value});
    return r.finished && r.exitCode == 0;
}

QStringList describe(QTreeWidgetItem *item)
{
    if (!item)
        return {QStringLiteral("no item")};
    QStringList out{QStringLiteral("%1:%2").arg(item->text(0)).arg(CCMTSTreeView::ItemPicture(item))};
    for (int i = 0; i < item->childCount(); ++i)
        out += describe(item->child(i));
    return out;
}

class Collectors : public ConsoleTest
{
protected:
    void SetUp() override { startConsole(); }
    // What a test changed for the whole program is put back however it ended.
    void TearDown() override
    {
        ConsoleTest::TearDown();
        CPelmSNMP::SetTimeoutForTesting(0);
    }
    // The lines the collectors report from now on, kept in `reported`; shown too when asked.
    void recordBackgroundErrors(bool show)
    {
        CDataCollectionMgr::SetErrorReporter([this, show](const QString &line) {
            reported << line;
            if (show)
                frame()->ReportBackgroundError(line);
        });
    }
    // A chassis view of one chassis with the given CTVs: name, then target ("" never polled).
    QString writeView(const QString &file, const QList<QPair<QString, QString>> &ctvs)
    {
        QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=" +
                          QByteArray::number(ctvs.size()) + "\n";
        for (int i = 0; i < ctvs.size(); ++i)
            text += "CTV" + QByteArray::number(i + 1) + "=" + ctvs[i].first.toUtf8() + "\n";
        for (const auto &[name, target] : ctvs) {
            const QByteArray community = target.isEmpty() ? "" : "public";
            text += "[Lab_" + name.toUtf8() + "]\nIPADDRESS=" + target.toUtf8() + "\nRCOMMUNITY=" + community +
                    "\nRWCOMMUNITY=" + (target.isEmpty() ? "" : "private") + "\nDEV_TYPE=2\n";
        }
        return dir.write(file, text);
    }
    CCtvObject *device(int view, int n) const
    {
        return app->GetChassisViewList()[view]->GetCmtsList()[0]->GetCtvList()[n];
    }
    CMainFrame *frame() const { return app->MainFrame(); }
    QTreeWidgetItem *itemOf(const QObject *object) const
    {
        return frame()->ChassisViewBar()->GetActiveTree()->ItemOf(object);
    }

    QStringList reported;
};

TEST_F(Collectors, TreeFollowsTheSimulators)
{
    SimPeer a(SimPeer::Options().cards(2).modems(40));
    SimPeer b(SimPeer::Options().cards(2).modems(40));
    SimPeer dropped(SimPeer::Options().drop());
    ASSERT_TRUE(a.isReady() && b.isReady() && dropped.isReady());
    const QString view = writeView("lab.cvw", {{"a", a.target()}, {"b", b.target()}, {"dead", dropped.target()},
                                               {"silent", ""}});
    ASSERT_TRUE(frame()->OpenChassisView(view));
    CCtvObject *ctvA = device(0, 0);
    CCtvObject *ctvB = device(0, 1);
    CCtvObject *dead = device(0, 2);
    CCtvObject *silent = device(0, 3);
    Listener modems;
    modems.listenModems(ctvA);
    for (CCtvObject *d : {ctvA, ctvB, dead, silent})
        EXPECT_EQ(CCMTSTreeView::ItemPicture(itemOf(d)), CCMTSTreeView::RedClosed);
    EXPECT_FALSE(silent->CmCollector()->HasSession());
    EXPECT_FALSE(silent->CardCollector()->HasSession());

    ASSERT_TRUE(QTest::qWaitFor([&] { return ctvA->GetState() == 1 && ctvB->GetState() == 1; }, kWaitMs));
    const QStringList green = {"a:5", "Connected Modems:6", "KVT1 - Slot 1:5", "Channel ID :1:5", "Channel ID :2:5",
                               "KVT2 - Slot 2:5", "Channel ID :1:5", "Channel ID :2:5"};
    EXPECT_EQ(describe(itemOf(ctvA)), green);
    // The card list box's walk reads the master card at slot 0.
    EXPECT_EQ(ctvA->GetMasterSlot(), "0");
    EXPECT_EQ(ctvA->GetCtvVersion(), "ctv");
    EXPECT_EQ(ctvA->GetLqbList()[0]->GetHardwareVersion(), "revB");

    // The silent CTV turns red at its time-out; the poll of the others was not held up, and no
    // box was shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dead->CardCollector() && !dead->CardCollector()->Session()->IsBusy(); },
                                kWaitMs));
    EXPECT_EQ(describe(itemOf(dead)), QStringList{"dead:0"});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    // Counts equal the generated statuses: every tenth modem ranging (2), the others registered (6).
    ASSERT_TRUE(QTest::qWaitFor([&] { return modems.count(WM_COLLECTION_DONE) >= 1; }, kWaitMs));
    EXPECT_EQ(ctvA->CmList().size(), 40);
    EXPECT_EQ(ctvA->GetCmCount(6), 36);
    EXPECT_EQ(ctvA->GetCmCount(2), 4);
    EXPECT_EQ(ctvA->CmList()[0].GetMacAddress(), "02:00:00:00:00:01");
    EXPECT_EQ(ctvA->CmList()[1].GetSlot(), 1);
    EXPECT_EQ(ctvA->CmList()[1].GetChannel(), 2);

    // The statistics log runs at the device's interval; its tick writes the poll just finished.
    EXPECT_TRUE(ctvA->CmCollector()->IsLogTimerRunning());
    EXPECT_EQ(ctvA->CmCollector()->GetLogInterval(), CCtvObject::kDefaultLogTimer * 60000);
    EXPECT_FALSE(silent->CmCollector()->IsLogTimerRunning());
    sendMessage(ctvA->CmCollector(), WM_TIMER, 1000, 0);
    const QString stats = dir.file("CMTSSyslog.mdb");
    EXPECT_EQ(sqliteRows(stats, "SELECT RngCmCount, RegCmCount, CMTSIP FROM cmcount"),
              QStringList{"4|36|" + ctvA->GetIPAddress()});
    EXPECT_EQ(sqliteRows(stats, "SELECT count(*), count(DISTINCT CCmST_CmMAC) FROM CmtsCmStat"), QStringList{"40|40"});
    EXPECT_EQ(sqliteRows(stats, "SELECT CCmST_CmMAC, CCmST_SlotNum, CCmST_ChanNum FROM CmtsCmStat LIMIT 1 OFFSET 1"),
              QStringList{"02:00:00:00:00:02|1|2"});

    // Slot 2 emptied and slot 1's channel 2 disconnected, then a tick of the refresh timer.
    ASSERT_TRUE(snmpSet(a, kCards + ".1.1.2.2", "1"));
    ASSERT_TRUE(snmpSet(a, kCards + ".2.1.3.1.2", "2"));
    const int before = modems.count(WM_COLLECTION_DONE);
    sendMessage(frame(), WM_TIMER, CMainFrame::kRefreshTimer, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctvA->GetLqbList().size() == 1; }, kWaitMs));
    EXPECT_EQ(describe(itemOf(ctvA)),
              QStringList({"a:5", "Connected Modems:6", "KVT1 - Slot 1:5", "Channel ID :1:5", "Channel ID :2:5"}));
    EXPECT_FALSE(ctvA->GetLqbList()[0]->GetChannelList()[1]->IsActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return modems.count(WM_COLLECTION_DONE) == before + 1; }, kWaitMs));
    EXPECT_EQ(ctvA->GetSnapshotCount(6), 36);
    EXPECT_EQ(ctvA->GetCmCount(6), 36);

    // Another pane active: the tick polls its CTVs only.
    const QString other = writeView("other.cvw", {{"b2", b.target()}});
    ASSERT_TRUE(frame()->OpenChassisView(other));
    CCtvObject *b2 = device(1, 0);
    Listener otherModems;
    otherModems.listenModems(b2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b2->GetState() == 1 && !b2->CmCollector()->IsBusy(); }, kWaitMs));
    const int doneA = modems.count(WM_COLLECTION_DONE);
    const int doneB2 = otherModems.count(WM_COLLECTION_DONE);
    sendMessage(frame(), WM_TIMER, CMainFrame::kRefreshTimer, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherModems.count(WM_COLLECTION_DONE) == doneB2 + 1; }, kWaitMs));
    EXPECT_EQ(modems.count(WM_COLLECTION_DONE), doneA);
    EXPECT_FALSE(ctvA->CmCollector()->IsBusy());
    modems.stop(ctvA);
    otherModems.stop(b2);
}

// A CTV that stops answering is named once in the status bar with the reason, however many of its
// polls time out; after it has answered again, the next silence is named again.
TEST_F(Collectors, ASilentCtvIsNamedOnceInTheStatusBar)
{
    SimPeer live(SimPeer::Options().cards(1));
    SimPeer dropped(SimPeer::Options().drop());
    ASSERT_TRUE(live.isReady() && dropped.isReady());
    CPelmSNMP::SetTimeoutForTesting(400);
    recordBackgroundErrors(true);
    const QStringList &lines = reported;
    ASSERT_TRUE(frame()->OpenChassisView(writeView("dead.cvw", {{"dead", dropped.target()}})));
    CCtvObject *ctv = device(0, 0);
    Listener status;
    status.listenStatus(ctv);
    const auto pollOver = [&](UINT message, int n) {
        return QTest::qWaitFor([&] {
            return status.count(message) == n && !ctv->CmCollector()->IsBusy() && !ctv->CardCollector()->Session()->IsBusy();
        }, kWaitMs);
    };
    const QString silent = "dead (" + dropped.target() + "): SNMP Request timed out";
    ASSERT_TRUE(pollOver(WM_COLLECTION_TIMEOUT, 1));
    EXPECT_EQ(lines, QStringList{silent});
    EXPECT_EQ(frame()->statusBar()->currentMessage(), silent);
    ctv->Refresh();
    ASSERT_TRUE(pollOver(WM_COLLECTION_TIMEOUT, 2));
    EXPECT_EQ(lines, QStringList{silent});

    ctv->SetSnmpParams(live.target(), "public", "private");
    ctv->Refresh();
    ASSERT_TRUE(pollOver(WM_DEVICE_STATUS_UPDATED, 1));
    ctv->SetSnmpParams(dropped.target(), "public", "private");
    ctv->Refresh();
    ASSERT_TRUE(pollOver(WM_COLLECTION_TIMEOUT, 3));
    EXPECT_EQ(lines, (QStringList{silent, silent}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    status.stop(ctv);
}

// A chassis view of a thousand CTVs opens and is polled, twice, within the usual limit of 1024 open
// files: every CTV's polls reach the (silent) device and end in its time-out. The window answers
// while the polls start, at the open and at the refresh, before the last CTV's has started.
TEST_F(Collectors, AThousandCtvsArePolledWithinTheUsualLimitOfOpenFiles)
{
    SimPeer dropped(SimPeer::Options().drop());
    ASSERT_TRUE(dropped.isReady());
    constexpr int kCtvs = 1000;
    QList<QPair<QString, QString>> ctvs;
    for (int i = 1; i <= kCtvs; ++i)
        ctvs.append({QStringLiteral("ctv%1").arg(i), dropped.target()});
    const QString view = writeView("many.cvw", ctvs);
    recordBackgroundErrors(false);
    const QStringList &lines = reported;
    CPelmSNMP::SetTimeoutForTesting(1500);
    struct FileLimit
    {
        rlimit saved{};
        FileLimit()
        {
            getrlimit(RLIMIT_NOFILE, &saved);
            rlimit lowered = saved;
            lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
            setrlimit(RLIMIT_NOFILE, &lowered);
        }
        ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    } limit;

    // Set after the open or before the refresh, a timer fires once the window takes its events
    // again (the open serves the window between its own slices, before the view is there).
    const auto startsLeftAtNextEvent = [this] {
        auto left = std::make_shared<int>(-1);
        QTimer::singleShot(0, [this, left] { *left = app->GetChassisViewList().first()->PendingStarts(); });
        return left;
    };
    ASSERT_TRUE(frame()->OpenChassisView(view));
    std::shared_ptr<int> left = startsLeftAtNextEvent();
    Listener status;
    for (int i = 0; i < kCtvs; ++i)
        status.listenStatus(device(0, i));
    const auto allIdle = [&] {
        for (int i = 0; i < kCtvs; ++i) {
            if (device(0, i)->CmCollector()->IsBusy() || device(0, i)->CardCollector()->Session()->IsBusy())
                return false;
        }
        return true;
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(QTest::qWaitFor([&] { return status.count(WM_COLLECTION_TIMEOUT) == round * kCtvs && allIdle(); },
                                    kWaitMs));
        EXPECT_GT(*left, 0) << "the window waited for every CTV";
        if (round == 1) {
            left = startsLeftAtNextEvent();
            frame()->ChassisViewBar()->RefreshView();
        }
    }
    EXPECT_EQ(status.heard.size(), 2 * kCtvs);
    // Each CTV is named once, for its time-out; no poll failed for want of a socket.
    ASSERT_EQ(lines.size(), kCtvs);
    EXPECT_EQ(lines.first(), "ctv1 (" + dropped.target() + "): SNMP Request timed out");
    EXPECT_EQ(lines.filter(QStringLiteral("): SNMP Request timed out")).size(), kCtvs);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    for (int i = 0; i < kCtvs; ++i)
        status.stop(device(0, i));
}

TEST_F(Collectors, RefreshDuringASlowWalkRestartsNothing)
{
    SimPeer slow(SimPeer::Options().cards(1).modems(20).delay(100));
    ASSERT_TRUE(slow.isReady());
    ASSERT_TRUE(frame()->OpenChassisView(writeView("slow.cvw", {{"slow", slow.target()}})));
    CCtvObject *ctv = device(0, 0);
    Listener modems;
    modems.listenModems(ctv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctv->CmList().size() >= 3; }, kWaitMs));
    ASSERT_TRUE(ctv->CmCollector()->IsBusy());
    const qsizetype sofar = ctv->CmList().size();
    ctv->Refresh();
    frame()->ChassisViewBar()->RefreshView();
    EXPECT_GE(ctv->CmList().size(), sofar); // nothing cleared
    ASSERT_TRUE(QTest::qWaitFor([&] { return modems.count(WM_COLLECTION_DONE) == 1; }, kWaitMs));
    EXPECT_EQ(ctv->CmList().size(), 20);
    EXPECT_EQ(ctv->GetCmCount(6) + ctv->GetCmCount(2), 20);
    QTest::qWait(500);
    EXPECT_EQ(modems.heard.size(), 1);

    // A view closed in the middle of a walk: its answers are dropped.
    ctv->Refresh();
    ASSERT_TRUE(ctv->CmCollector()->IsBusy());
    sendMessage(frame(), WM_COMMAND, 32813, 0);
    EXPECT_TRUE(app->GetChassisViewList().isEmpty());
    QTest::qWait(1000);
    EXPECT_EQ(modems.heard.size(), 1);
}

TEST_F(Collectors, ResetAndRebootReachTheDevice)
{
    SimPeer sim(SimPeer::Options().cards(2));
    SimPeer dropped(SimPeer::Options().drop());
    ASSERT_TRUE(sim.isReady() && dropped.isReady());
    CProfileObject view(writeView("ops.cvw", {{"live", sim.target()}, {"dead", dropped.target()}, {"none", ""}}));
    view.StartStatus();
    CCtvObject *live = view.GetCmtsList()[0]->GetCtvList()[0];
    CCtvObject *dead = view.GetCmtsList()[0]->GetCtvList()[1];
    CCtvObject *none = view.GetCmtsList()[0]->GetCtvList()[2];
    Listener notify;
    for (CCtvObject *d : {live, dead, none})
        notify.listenSets(d);
    struct Op
    {
        const char *name;
        std::function<bool(CCtvObject *)> run;
        LPARAM kind;
        const char *oid;
        const char *value;
    };
    const QList<Op> ops = {
        {"reboot", [](CCtvObject *d) { return d->Reboot(); }, 2, ".5.0", "2"},
        {"factory defaults", [](CCtvObject *d) { return d->ResetConfiguration(); }, 2, ".5.0", "3"},
        {"card reset", [](CCtvObject *d) { return d->ResetLqb("2"); }, 1, ".4.0", "2"},
    };
    for (const Op &op : ops) {
        SCOPED_TRACE(op.name);
        notify.heard.clear();
        ASSERT_TRUE(op.run(live));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notify.heard.isEmpty(); }, kWaitMs));
        QTest::qWait(100); // nothing more comes
        EXPECT_EQ(notify.heard, (QList<QPair<UINT, LPARAM>>{{WM_COLLECTION_DONE, op.kind}}));
        EXPECT_EQ(snmpValue(sim, kCards + op.oid), op.value);
    }
    EXPECT_EQ(snmpValue(sim, kCards + ".3.0"), "2");

    // Dropped: the time-out; no session: a time-out after the call returned.
    for (CCtvObject *d : {dead, none}) {
        notify.heard.clear();
        EXPECT_EQ(d->Reboot(), d == dead);
        EXPECT_TRUE(notify.heard.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notify.heard.isEmpty(); }, kWaitMs));
        EXPECT_EQ(notify.heard, (QList<QPair<UINT, LPARAM>>{{WM_COLLECTION_TIMEOUT, 2}}));
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A chassis dialog follows the card polls of its CTVs while it is open; once closed, no report
// reaches it, though the dialog object is still there.
TEST_F(Collectors, AChassisDialogHearsTheCardPollsUntilItCloses)
{
    SimPeer sim(SimPeer::Options().cards(2));
    ASSERT_TRUE(sim.isReady());
    CProfileObject view(writeView("dialog.cvw", {{"live", sim.target()}}));
    view.StartStatus();
    CCtvObject *live = view.GetCmtsList()[0]->GetCtvList()[0];
    Listener tree; // the device tree's place
    tree.listenStatus(live);

    class Dialog : public CChassisViewBaseDlg
    {
    public:
        using CChassisViewBaseDlg::CChassisViewBaseDlg;
        using CChassisViewBaseDlg::OnInitDialog;
        // A CTV item without children is built again by the next report it hears.
        void forgetCards(CCtvObject *device)
        {
            HTREEITEM item = FindItemOfObject(device);
            while (item && item->ChildCount())
                Tree().DeleteItem(item->Child(0));
        }
        void OnDeviceItemAdded(HTREEITEM item, bool flag, CCtvObject *device) override
        {
            ++heard;
            CChassisViewBaseDlg::OnDeviceItemAdded(item, flag, device);
        }
        int heard = 0;
    } dialog(nullptr, &view, 0);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(dialog.OnInitDialog());
        dialog.InitTree();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !live->CardCollector()->Session()->IsBusy(); }, kWaitMs));
        const int heard = dialog.heard;
        const int told = tree.count(WM_DEVICE_STATUS_UPDATED);
        dialog.forgetCards(live);
        live->Refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.count(WM_DEVICE_STATUS_UPDATED) > told; }, kWaitMs));
        EXPECT_EQ(dialog.heard, heard + 1);
        CChassisTreeItem *item = dialog.FindItemOfObject(live);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->ChildCount(), 2);
        EXPECT_EQ(item->Child(1)->Text(), "KVT2 - Slot 2");

        dialog.done(IDCANCEL);
        dialog.forgetCards(live);
        live->Refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.count(WM_DEVICE_STATUS_UPDATED) > told + 1; }, kWaitMs));
        EXPECT_EQ(dialog.heard, heard + 1);
        EXPECT_EQ(dialog.FindItemOfObject(live)->ChildCount(), 0);
    }
    tree.stop(live);
}

// A card poll is two walks, channels first: whichever of them the device refuses, the poll failed
// and is told as a time-out, never as an update built from half the rows.
TEST_F(Collectors, CardPollWithARefusedWalkIsATimeOut)
{
    for (const char *table : {".2", ".1"}) {
        SCOPED_TRACE(table);
        SimPeer sim(SimPeer::Options().cards(2).error(kCards + table, "genErr"));
        ASSERT_TRUE(sim.isReady());
        CProfileObject view(writeView("refused.cvw", {{"refusing", sim.target()}}));
        CCtvObject *ctv = view.GetCmtsList()[0]->GetCtvList()[0];
        Listener status;
        status.listenStatus(ctv);
        view.StartStatus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !status.heard.isEmpty(); }, kWaitMs));
        QTest::qWait(200); // nothing more comes
        EXPECT_EQ(status.heard, (QList<QPair<UINT, LPARAM>>{{WM_COLLECTION_TIMEOUT, LPARAM(ctv)}}));
        status.stop(ctv);
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// An agent that answers the object asked for again: both polls end as time-outs with the reason
// in the status bar, and the CTV is not shown green with what the walks read before.
TEST_F(Collectors, WalksThatDoNotAdvanceAreTimeOutsWithTheirReason)
{
    SimPeer sim(SimPeer::Options().cards(2).modems(40).repeatGetNext());
    ASSERT_TRUE(sim.isReady());
    ASSERT_TRUE(frame()->OpenChassisView(writeView("stuck.cvw", {{"stuck", sim.target()}})));
    CCtvObject *ctv = device(0, 0);
    Listener modems;
    Listener status;
    modems.listenModems(ctv);
    status.listenStatus(ctv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modems.heard.isEmpty() && !status.heard.isEmpty(); }, kWaitMs));
    QTest::qWait(300); // nothing more comes
    EXPECT_EQ(modems.heard, (QList<QPair<UINT, LPARAM>>{{WM_COLLECTION_TIMEOUT, 0}}));
    EXPECT_EQ(status.heard, (QList<QPair<UINT, LPARAM>>{{WM_COLLECTION_TIMEOUT, LPARAM(ctv)}}));
    EXPECT_EQ(describe(itemOf(ctv)), QStringList{"stuck:0"});
    const QString line = frame()->statusBar()->currentMessage();
    EXPECT_TRUE(line.startsWith("stuck (" + sim.target() + "): ")) << line.toStdString();
    EXPECT_TRUE(line.contains("does not advance the walk")) << line.toStdString();
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    modems.stop(ctv);
    status.stop(ctv);
}

TEST_F(Collectors, CardTimerRunsOnlyWithASessionAndItsTickPollsNothing)
{
    SimPeer sim(SimPeer::Options().cards(1));
    ASSERT_TRUE(sim.isReady());
    CProfileObject view(writeView("timer.cvw", {{"live", sim.target()}, {"none", ""}}));
    view.StartStatus();
    CCtvObject *liveCtv = view.GetCmtsList()[0]->GetCtvList()[0];
    CCmtsDataCollectionMgr *live = liveCtv->CardCollector();
    CCmtsDataCollectionMgr *none = view.GetCmtsList()[0]->GetCtvList()[1]->CardCollector();
    ASSERT_TRUE(live && none);
    Listener status;
    status.listenStatus(liveCtv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.count(WM_DEVICE_STATUS_UPDATED) == 1; }, kWaitMs));

    none->StartTimer();
    EXPECT_FALSE(none->IsTimerRunning());
    live->StartTimer();
    EXPECT_TRUE(live->IsTimerRunning());
    sendMessage(live, WM_TIMER, CCmtsDataCollectionMgr::kTimerId, 0);
    EXPECT_FALSE(live->Session()->IsBusy());
    QTest::qWait(300);
    EXPECT_EQ(status.heard.size(), 1);
    live->StopTimer();
    EXPECT_FALSE(live->IsTimerRunning());
    status.stop(liveCtv);
}

// The LQB list bar's tree holds one root, its own CTV, however often its collector has polled, and
// whichever device the application has made current meanwhile.
TEST_F(Collectors, LqbListBarKeepsOneRootForItsOwnCtv)
{
    SimPeer sim(SimPeer::Options().cards(2));
    ASSERT_TRUE(sim.isReady());
    appState().currentDeviceIp = QStringLiteral("127.0.0.99");
    CLqbListBar bar;
    sendMessage(&bar, WM_TIMER, CLqbListBar::kTimerId, 0);
    EXPECT_FALSE(bar.Collector().HasSession()) << "no community: no collector";
    bar.SetIPAddress(sim.target());
    bar.SetCommunity(QStringLiteral("public"));
    for (int tick = 1; tick <= 3; ++tick) {
        sendMessage(&bar, WM_TIMER, CLqbListBar::kTimerId, 0);
        ASSERT_TRUE(bar.Collector().HasSession());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Collector().Session()->IsBusy(); }, kWaitMs)) << tick;
    }
    ASSERT_EQ(bar.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(bar.Tree()->topLevelItem(0)->text(0), sim.target());
    bar.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Collector().Session()->IsBusy(); }, kWaitMs));
    ASSERT_EQ(bar.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(bar.Tree()->topLevelItem(0)->text(0), sim.target());
}

// A modem table with cells missing in different columns, the first and the last row among them:
// each modem keeps its own cells, a missing cell leaves only itself empty, and a missing upstream
// is unknown rather than a telco-return modem's.
TEST_F(Collectors, ModemRowsAreJoinedByTheirIndexWhateverCellsAreMissing)
{
    const QString entry = QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1.");
    SimPeer sim(SimPeer::Options().modems(12).without(entry + "2.1").without(entry + "2.11").without(entry + "3.4")
                    .without(entry + "5.7").without(entry + "9.9").without(entry + "9.12"));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    ASSERT_TRUE(frame()->OpenChassisView(writeView("gaps.cvw", {{"gaps", sim.target()}})));
    CCtvObject *ctv = device(0, 0);
    Listener modems;
    modems.listenModems(ctv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modems.count(WM_COLLECTION_DONE) >= 1; }, kWaitMs));
    modems.stop(ctv);
    struct Modem
    {
        const char *mac;
        const char *ip;
        int status;
        int up; // -1: unknown
    };
    const Modem expected[] = {
        {"", "10.1.0.1", 6, 6},
        {"02:00:00:00:00:02", "10.1.0.2", 6, 7},
        {"02:00:00:00:00:03", "10.1.0.3", 6, 8},
        {"02:00:00:00:00:04", "", 6, 9},
        {"02:00:00:00:00:05", "10.1.0.5", 6, 10},
        {"02:00:00:00:00:06", "10.1.0.6", 6, 11},
        {"02:00:00:00:00:07", "10.1.0.7", 6, -1},
        {"02:00:00:00:00:08", "10.1.0.8", 6, 13},
        {"02:00:00:00:00:09", "10.1.0.9", 0, 14},
        {"02:00:00:00:00:0A", "10.1.0.10", 2, 15},
        {"", "10.1.0.11", 6, 16},
        {"02:00:00:00:00:0C", "10.1.0.12", 0, 17},
    };
    const QList<CCmEntry> &got = ctv->CmList();
    ASSERT_EQ(got.size(), int(std::size(expected)));
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Modem &m = expected[i];
        EXPECT_EQ(got[i].GetMacAddress(), m.mac);
        EXPECT_EQ(got[i].GetIPAddress(), m.ip);
        EXPECT_EQ(got[i].GetStatus(), m.status);
        EXPECT_EQ(got[i].IsUpstreamKnown(), m.up >= 0);
        EXPECT_EQ(got[i].GetUpIndex(), std::max(0, m.up));
        EXPECT_EQ(got[i].GetDownIndex(), 2);
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST(CmRows, EntriesAsTheModemTableDeliversThem)
{
    // Index, MAC, address, downstream and upstream index, power, timing, SNR, status, and the
    // ranging count, registration count and drop-offs when the list has them; a null text is a
    // cell the row did not have.
    struct Row
    {
        QStringList cells;
        QString mac;
        int status;
        int up;
        int ranging;
        int dropOffs;
    };
    const QList<Row> rows = {
        {{"1", "00-10-A4-01-02-03", "10.0.0.1", "2", "6", "-3", "1000", "300", " 6 "}, "00:10:A4:01:02:03", 6, 6, 0, 0},
        {{"2", "00:10:A4:01:02:04", "10.0.0.2", "2", "0", "0", "0", "0", "2", "5", "7", " 9"}, "00:10:A4:01:02:04", 2, 0, 5, 9},
        {{"3", "00-11", QString(), QString(), QString()}, "00:11", 0, -1, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mac.toStdString());
        const CCmEntry e = CCmtsCmDataCollectionMgr::EntryOf(r.cells);
        EXPECT_EQ(e.GetMacAddress(), r.mac);
        EXPECT_EQ(e.GetStatus(), r.status);
        EXPECT_EQ(e.GetUpIndex(), std::max(0, r.up));
        EXPECT_EQ(e.GetModemType(), r.up > 0 ? 1 : 0);
        EXPECT_EQ(e.IsUpstreamKnown(), r.up >= 0);
        EXPECT_EQ(e.GetRangingCount(), r.ranging);
        EXPECT_EQ(e.GetDropOffs(), r.dropOffs);
    }
}

// The collectors walk what the settings file binds to their hidden lists and set what it binds
// to the reset controls: other columns reach the model in their places; a list or a control it
// does not bind is reported, polls or sends nothing, and the SET still ends in its outcome.
class BoundLists : public Collectors
{
protected:
    void SetUp() override {}
    // The settings with the key's line in the section replaced.
    static QByteArray rebind(QByteArray settings, const QByteArray &section, const QByteArray &key,
                             const QByteArray &value)
    {
        const qsizetype from = settings.indexOf("[" + section + "]");
        const qsizetype at = from < 0 ? -1 : settings.indexOf("\n" + key + "=", from);
        EXPECT_GE(at, 0) << section.constData() << " " << key.constData();
        if (at < 0)
            return settings;
        qsizetype end = at + 1;
        while (end < settings.size() && settings[end] != '\r' && settings[end] != '\n')
            ++end;
        return settings.replace(at + 1, end - at - 1, key + "=" + value);
    }
};

TEST_F(BoundLists, CollectorsWalkAndSetWhatTheSettingsFileBinds)
{
    QByteArray settings = dataFile("TOVAPP.INI");
    // Address and MAC swapped; the ranging count, registration count and drop-offs read the
    // upstream index, the downstream index and the status.
    settings = rebind(settings, "CMTS Cm Connection Status", "5000",
                      "{docsIfCmtsCmStatusIndex} docsIfCmtsCmStatusIpAddress docsIfCmtsCmStatusMacAddress "
                      "docsIfCmtsCmStatusDownChannelIfIndex docsIfCmtsCmStatusUpChannelIfIndex "
                      "docsIfCmtsCmStatusRxPower docsIfCmtsCmStatusTimingOffset docsIfCmtsCmStatusSignalNoise "
                      "docsIfCmtsCmStatusValue docsIfCmtsCmStatusUpChannelIfIndex "
                      "docsIfCmtsCmStatusDownChannelIfIndex docsIfCmtsCmStatusValue");
    settings = rebind(settings, "Lqb Connection Status", "101", "ctvCardType ctvCardIdent");
    settings = rebind(settings, "Reboot", "102", "");
    ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), settings, dataFile("OID.INI")));
    recordBackgroundErrors(false);
    SimPeer sim(SimPeer::Options().modems(3).cards(2));
    ASSERT_TRUE(sim.isReady());
    CProfileObject view(writeView("bound.cvw", {{"live", sim.target()}}));
    CCtvObject *ctv = view.GetCmtsList()[0]->GetCtvList()[0];
    Listener heard;
    heard.listenModems(ctv);
    heard.listenStatus(ctv);
    heard.listenSets(ctv);
    view.StartStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.count(WM_COLLECTION_DONE) == 1; }, kWaitMs));
    const QList<CCmEntry> &modems = ctv->CmList();
    ASSERT_EQ(modems.size(), 3);
    for (int i = 0; i < modems.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(modems[i].GetMacAddress(), QStringLiteral("10.1.0.%1").arg(i + 1));
        EXPECT_EQ(modems[i].GetRangingCount(), modems[i].GetUpIndex());
        EXPECT_EQ(modems[i].GetRegistrationCount(), 2);
        EXPECT_EQ(modems[i].GetDropOffs(), modems[i].GetStatus());
    }
    // No card poll ran: nothing is told of it, and the card list is named.
    EXPECT_FALSE(ctv->CardCollector()->Session()->IsBusy());
    EXPECT_EQ(heard.count(WM_DEVICE_STATUS_UPDATED), 0);
    EXPECT_TRUE(reported.contains("live (" + sim.target() + "): The settings file binds no table to list 101 of "
                                  "\"Lqb Connection Status\": \"ctvCardType ctvCardIdent\""))
        << reported.join('\n').toStdString();

    heard.heard.clear();
    reported.clear();
    const QString command = snmpValue(sim, kCards + ".5.0");
    EXPECT_FALSE(ctv->Reboot());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.heard.isEmpty(); }, kWaitMs));
    EXPECT_EQ(heard.heard, (QList<QPair<UINT, LPARAM>>{{WM_COLLECTION_TIMEOUT, 2}}));
    EXPECT_EQ(snmpValue(sim, kCards + ".5.0"), command);
    EXPECT_EQ(reported, QStringList{"live (" + sim.target() + "): The settings file binds no object to control 102 of \"Reboot\""});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    heard.stop(ctv);
}

// The first start without LASTCVW.DAT: after the splash the first-run wizard describes one CTV,
// Finish writes DEFAULT.CVW in the program folder, it opens in the bar, and the CTV turns green.
class FirstStart : public Collectors
{
protected:
    void SetUp() override {}
};

TEST_F(FirstStart, WritesOpensAndPollsTheDefaultView)
{
    SimPeer sim(SimPeer::Options().cards(1));
    ASSERT_TRUE(sim.isReady());
    if (sim.port() != 161)
        GTEST_SKIP() << "the wizard takes an address without a port: the simulator needs port 161";
    startConsole();
    ASSERT_FALSE(QFile::exists(dir.file("LASTCVW.DAT")));
    int wizards = 0;
    setDialogResponder([&](QDialog *d) {
        auto *wizard = qobject_cast<CProfileWizard *>(d);
        if (!wizard)
            return int(IDCANCEL);
        ++wizards;
        auto press = [&](int id) { qobject_cast<QPushButton *>(childById(d, id))->click(); };
        press(ID_WIZNEXT);
        press(ID_WIZNEXT);
        qobject_cast<QLineEdit *>(childById(d, 1131))->setText(sim.address());
        qobject_cast<QLineEdit *>(childById(d, 1032))->setText("public");
        qobject_cast<QRadioButton *>(childById(d, 1002))->setChecked(true);
        press(ID_WIZFINISH);
        return d->result();
    });
    QPointer<CSplashWnd> splash = app->Splash();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(app->GetChassisViewList().isEmpty());
    sendMessage(splash, WM_TIMER, CSplashWnd::kTimer, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->GetChassisViewList().isEmpty(); }, kWaitMs));
    EXPECT_EQ(wizards, 1);
    const QByteArray written = dir.read("DEFAULT.CVW");
    for (const QByteArray &line : {QByteArray("CMTS1=Chassis-1\n"), QByteArray("CTV1=CTV-1@Chassis-1\n"),
                                   "IPADDRESS=" + sim.address().toUtf8() + "\n", QByteArray("RCOMMUNITY=public\n"),
                                   QByteArray("RWCOMMUNITY=public\n"), QByteArray("DEV_TYPE=2\n")})
        EXPECT_TRUE(written.contains(line)) << line.toStdString() << " in " << written.toStdString();
    EXPECT_EQ(app->GetChassisViewList()[0]->GetPath(), (dir.path() + "/DEFAULT.CVW").toUpper());
    CCtvObject *ctv = device(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctv->GetState() == 1; }, kWaitMs));
    EXPECT_EQ(describe(itemOf(ctv)).first(), "CTV-1@Chassis-1:5");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

} // namespace
