// Background polling against simulated CTVs, as the windows show it: the device tree turns green
// with the cards each CTV reports and a silent CTV red without a box, the status bar names it, the
// refresh timer polls the active pane only, and a chassis dialog and the LQB list bar follow the
// polls.
#include "comm/pelmsnmp.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/labview.h"
#include "device/pollear.h"
#include "device/profileobject.h"
#include "device/statsdb.h"
#include "peers/peers.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "shell/chassisviewbasedlg.h"
#include "shell/chassisviewwizard.h"
#include "shell/cmtslistdockbar.h"
#include "shell/cmtstreeview.h"
#include "shell/lqblistbar.h"
#include "shell/mainfrm.h"
#include "shell/splashwnd.h"
#include "support/consoletest.h"
#include "support/sqlitecli.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 60000;
const QString kCards = QStringLiteral("1.3.6.1.4.1.32473.4");

bool snmpSet(const SimPeer &sim, const QString &oid, const QString &value)
{
    const ToolResult r =
        runTool(QStringLiteral("snmpset"),
                {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("private"),
                 sim.target(), oid, QStringLiteral("i"), value});
    return r.finished && r.exitCode == 0;
}

QStringList describe(QTreeWidgetItem *item)
{
    if (!item)
        return {QStringLiteral("no item")};
    QStringList out{
        QStringLiteral("%1:%2").arg(item->text(0)).arg(CCMTSTreeView::ItemPicture(item))};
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
    // The lines the collectors report from now on, kept in `reported` and shown on the status line.
    void recordBackgroundErrors()
    {
        CDataCollectionMgr::SetErrorReporter([this](const QString &line) {
            reported << line;
            frame()->ReportBackgroundError(line);
        });
    }
    // A chassis view of one chassis with the given CTVs: name, then target ("" never polled).
    QString writeView(const QString &file, const QList<QPair<QString, QString>> &ctvs)
    {
        return dir.write(file, labView(ctvs));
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
    const QString view = writeView(
        "lab.cvw",
        {{"a", a.target()}, {"b", b.target()}, {"dead", dropped.target()}, {"silent", ""}});
    ASSERT_TRUE(frame()->OpenChassisView(view));
    CCtvObject *ctvA = device(0, 0);
    CCtvObject *ctvB = device(0, 1);
    CCtvObject *dead = device(0, 2);
    CCtvObject *silent = device(0, 3);
    Ear modems(*ctvA, Ear::Modems);
    for (CCtvObject *d : {ctvA, ctvB, dead, silent})
        EXPECT_EQ(CCMTSTreeView::ItemPicture(itemOf(d)), CCMTSTreeView::RedClosed);
    EXPECT_FALSE(silent->CmCollector()->HasSession());
    EXPECT_FALSE(silent->CardCollector()->HasSession());

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ctvA->GetState() == 1 && ctvB->GetState() == 1; }, kWaitMs));
    const QStringList green = {"a:5",
                               "Connected Modems:6",
                               "KVT1 - Slot 1:5",
                               "Channel ID :1:5",
                               "Channel ID :2:5",
                               "KVT2 - Slot 2:5",
                               "Channel ID :1:5",
                               "Channel ID :2:5"};
    EXPECT_EQ(describe(itemOf(ctvA)), green);
    // The card list box's walk reads the master card at slot 0.
    EXPECT_EQ(ctvA->GetMasterSlot(), "0");
    EXPECT_EQ(ctvA->GetCtvVersion(), "ctv");
    EXPECT_EQ(ctvA->GetLqbList()[0]->GetHardwareVersion(), "revB");

    // The silent CTV turns red at its time-out; the poll of the others was not held up, and no
    // box was shown.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dead->CardCollector() && !dead->CardCollector()->Session()->IsBusy(); },
        kWaitMs));
    EXPECT_EQ(describe(itemOf(dead)), QStringList{"dead:0"});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    // Counts equal the generated statuses: every tenth modem ranging (2), the others registered (6).
    ASSERT_TRUE(QTest::qWaitFor([&] { return modems.count("modems done") >= 1; }, kWaitMs));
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
    WaitForStatisticsWrites();
    const QString stats = dir.file("CMTSSyslog.mdb");
    EXPECT_EQ(sqliteRows(stats, "SELECT RngCmCount, RegCmCount, CMTSIP FROM cmcount"),
              QStringList{"4|36|" + ctvA->GetIPAddress()});
    EXPECT_EQ(sqliteRows(stats, "SELECT count(*), count(DISTINCT CCmST_CmMAC) FROM CmtsCmStat"),
              QStringList{"40|40"});
    EXPECT_EQ(
        sqliteRows(
            stats,
            "SELECT CCmST_CmMAC, CCmST_SlotNum, CCmST_ChanNum FROM CmtsCmStat LIMIT 1 OFFSET 1"),
        QStringList{"02:00:00:00:00:02|1|2"});

    // Slot 2 emptied and slot 1's channel 2 disconnected, then a tick of the refresh timer.
    ASSERT_TRUE(snmpSet(a, kCards + ".1.1.2.2", "1"));
    ASSERT_TRUE(snmpSet(a, kCards + ".2.1.3.1.2", "2"));
    const int before = modems.count("modems done");
    sendMessage(frame(), WM_TIMER, CMainFrame::kRefreshTimer, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctvA->GetLqbList().size() == 1; }, kWaitMs));
    EXPECT_EQ(describe(itemOf(ctvA)), QStringList({"a:5", "Connected Modems:6", "KVT1 - Slot 1:5",
                                                   "Channel ID :1:5", "Channel ID :2:5"}));
    EXPECT_FALSE(ctvA->GetLqbList()[0]->GetChannelList()[1]->IsActive());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return modems.count("modems done") == before + 1; }, kWaitMs));
    EXPECT_EQ(ctvA->GetSnapshotCount(6), 36);
    EXPECT_EQ(ctvA->GetCmCount(6), 36);

    // Another pane active: the tick polls its CTVs only.
    const QString other = writeView("other.cvw", {{"b2", b.target()}});
    ASSERT_TRUE(frame()->OpenChassisView(other));
    CCtvObject *b2 = device(1, 0);
    Ear otherModems(*b2, Ear::Modems);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b2->GetState() == 1 && !b2->CmCollector()->IsBusy(); },
                                kWaitMs));
    const int doneA = modems.count("modems done");
    const int doneB2 = otherModems.count("modems done");
    sendMessage(frame(), WM_TIMER, CMainFrame::kRefreshTimer, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return otherModems.count("modems done") == doneB2 + 1; }, kWaitMs));
    EXPECT_EQ(modems.count("modems done"), doneA);
    EXPECT_FALSE(ctvA->CmCollector()->IsBusy());
    modems.stop();
    otherModems.stop();
}

// A CTV that stops answering is named once in the status bar with the reason, however many of its
// polls time out; after it has answered again, the next silence is named again.
TEST_F(Collectors, ASilentCtvIsNamedOnceInTheStatusBar)
{
    SimPeer live(SimPeer::Options().cards(1));
    SimPeer dropped(SimPeer::Options().drop());
    ASSERT_TRUE(live.isReady() && dropped.isReady());
    CPelmSNMP::SetTimeoutForTesting(400);
    recordBackgroundErrors();
    const QStringList &lines = reported;
    ASSERT_TRUE(frame()->OpenChassisView(writeView("dead.cvw", {{"dead", dropped.target()}})));
    CCtvObject *ctv = device(0, 0);
    Ear status(*ctv, Ear::Cards);
    const auto pollOver = [&](const char *told, int n) {
        return QTest::qWaitFor(
            [&] {
                return status.count(told) == n && !ctv->CmCollector()->IsBusy()
                       && !ctv->CardCollector()->Session()->IsBusy();
            },
            kWaitMs);
    };
    const QString silent = "dead (" + dropped.target() + "): SNMP Request timed out";
    ASSERT_TRUE(pollOver("cards timeout", 1));
    EXPECT_EQ(lines, QStringList{silent});
    EXPECT_EQ(frame()->statusBar()->currentMessage(), silent);
    ctv->Refresh();
    ASSERT_TRUE(pollOver("cards timeout", 2));
    EXPECT_EQ(lines, QStringList{silent});

    ctv->SetSnmpParams(live.target(), "public", "private");
    ctv->Refresh();
    ASSERT_TRUE(pollOver("cards updated", 1));
    ctv->SetSnmpParams(dropped.target(), "public", "private");
    ctv->Refresh();
    ASSERT_TRUE(pollOver("cards timeout", 3));
    EXPECT_EQ(lines, (QStringList{silent, silent}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    status.stop();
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
    Ear tree(*live, Ear::Cards); // the device tree's place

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
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !live->CardCollector()->Session()->IsBusy(); }, kWaitMs));
        const int heard = dialog.heard;
        const int told = tree.count("cards updated");
        dialog.forgetCards(live);
        live->Refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.count("cards updated") > told; }, kWaitMs));
        EXPECT_EQ(dialog.heard, heard + 1);
        CChassisTreeItem *item = dialog.FindItemOfObject(live);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->ChildCount(), 2);
        EXPECT_EQ(item->Child(1)->Text(), "KVT2 - Slot 2");

        dialog.done(IDCANCEL);
        dialog.forgetCards(live);
        live->Refresh();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tree.count("cards updated") > told + 1; }, kWaitMs));
        EXPECT_EQ(dialog.heard, heard + 1);
        EXPECT_EQ(dialog.FindItemOfObject(live)->ChildCount(), 0);
    }
    tree.stop();
}

// An agent that answers the object asked for again: both polls end as time-outs with the reason
// in the status bar, and the CTV is not shown green with what the walks read before.
TEST_F(Collectors, WalksThatDoNotAdvanceAreTimeOutsWithTheirReason)
{
    SimPeer sim(SimPeer::Options().cards(2).modems(40).repeatGetNext());
    ASSERT_TRUE(sim.isReady());
    ASSERT_TRUE(frame()->OpenChassisView(writeView("stuck.cvw", {{"stuck", sim.target()}})));
    CCtvObject *ctv = device(0, 0);
    Ear modems(*ctv, Ear::Modems);
    Ear status(*ctv, Ear::Cards);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modems.heard.isEmpty() && !status.heard.isEmpty(); },
                                kWaitMs));
    QTest::qWait(300); // nothing more comes
    EXPECT_EQ(modems.heard, QStringList{"modems timeout"});
    EXPECT_EQ(status.heard, QStringList{"cards timeout"});
    EXPECT_EQ(describe(itemOf(ctv)), QStringList{"stuck:0"});
    const QString line = frame()->statusBar()->currentMessage();
    EXPECT_TRUE(line.startsWith("stuck (" + sim.target() + "): ")) << line.toStdString();
    EXPECT_TRUE(line.contains("does not advance the walk")) << line.toStdString();
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    modems.stop();
    status.stop();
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Collector().Session()->IsBusy(); }, kWaitMs))
            << tick;
    }
    ASSERT_EQ(bar.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(bar.Tree()->topLevelItem(0)->text(0), sim.target());
    bar.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Collector().Session()->IsBusy(); }, kWaitMs));
    ASSERT_EQ(bar.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(bar.Tree()->topLevelItem(0)->text(0), sim.target());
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
    ASSERT_NO_FATAL_FAILURE(startConsole());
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
    for (const QByteArray &line :
         {QByteArray("CMTS1=Chassis-1\n"), QByteArray("CTV1=CTV-1@Chassis-1\n"),
          "IPADDRESS=" + sim.address().toUtf8() + "\n", QByteArray("RCOMMUNITY=public\n"),
          QByteArray("RWCOMMUNITY=public\n"), QByteArray("DEV_TYPE=2\n")})
        EXPECT_TRUE(written.contains(line))
            << line.toStdString() << " in " << written.toStdString();
    EXPECT_EQ(app->GetChassisViewList()[0]->GetPath(), (dir.path() + "/DEFAULT.CVW").toUpper());
    CCtvObject *ctv = device(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctv->GetState() == 1; }, kWaitMs));
    EXPECT_EQ(describe(itemOf(ctv)).first(), "CTV-1@Chassis-1:5");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

} // namespace
