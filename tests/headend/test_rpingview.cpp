// The Ping Periodic window against the simulated CTV: its table, the refresh of timer 2 (the test
// ticks itself), rows the operator has not sent, and a failing device.
#include "headend/rpingview.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "shell/mainfrm.h"
#include "support/consoletest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kPingEntry = QStringLiteral("1.3.6.1.4.1.32473.3.45.1");

class PingWindow : public ConsoleTest
{
protected:
    void SetUp() override
    {
        QByteArray settings = dataFile("TOVAPP.INI");
        // Only the test's own ticks refresh.
        settings.replace("[Timers]\n", "[Timers]\n2=3600000\n");
        startConsole(ConsoleTemplates(), settings, dataFile("OID.INI"));
    }
    CRPingView *open(const SimPeer &sim)
    {
        app->SetCurrentDevice(sim.target(), sim.writeCommunity());
        frame = qobject_cast<CRemotePingFrame *>(app->OpenDeviceWindow(32910));
        if (!frame)
            return nullptr;
        CRPingView *view = frame->GetPingView();
        if (!view || !waitIdle(view))
            return nullptr;
        // Each walk starts by emptying the list.
        QObject::connect(view->model(), &QAbstractItemModel::modelAboutToBeReset, view, [this] { ++walks; });
        return view;
    }
    static bool waitIdle(CRPingView *view)
    {
        return QTest::qWaitFor([view] { return view->GetSocket() && !view->GetSocket()->IsBusy(); }, 30000);
    }
    static void tick(CRPingView *view) { sendMessage(view, WM_TIMER, CRPingView::kRefreshTimer); }
    static QString snmp(const SimPeer &sim, const QString &tool, const QStringList &args)
    {
        return runTool(tool, QStringList{"-v1", "-c", sim.writeCommunity(), "-Oqv", sim.target()} + args).text().trimmed();
    }
    QList<int> enabledCommands() const
    {
        QList<int> out;
        for (int id : {1068, 102, 1063, 1219, 1064, 457, 1066, 40140})
            if (frame->IsCommandEnabled(id))
                out << id;
        return out;
    }

    QPointer<CRemotePingFrame> frame;
    int walks = 0;
};

TEST_F(PingWindow, ShowsTheTableAndAResultTheDeviceChangesAfterOneTick)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CRPingView *view = open(sim);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(frame->windowTitle().startsWith("Ping Periodic - " + sim.target())) << frame->windowTitle().toStdString();
    EXPECT_EQ(CKORVELSEC3DTabWnd::LabelOf(view), "Ping Periodic");
    EXPECT_TRUE(view->IsRefreshTimerActive());
    ASSERT_EQ(view->GetRowCount(), 2);
    EXPECT_EQ(view->GetColumnCount(), 23);
    EXPECT_EQ(view->GetCellText(0, 1), "127.0.0.1");
    EXPECT_EQ(view->GetCellText(0, 11), "active");
    // Delete is offered, so rows carry check boxes; Edit and Graph are not.
    EXPECT_TRUE(view->CheckBoxesShown());
    EXPECT_EQ(enabledCommands(), (QList<int>{1068, 102, 1063, 1064, 457, 1066}));

    const QString before = view->GetCellText(0, 17);
    ASSERT_EQ(runTool("snmpset", {"-v1", "-c", sim.writeCommunity(), sim.target(), kPingEntry + ".18.1", "i", "9"}).exitCode, 0);
    EXPECT_EQ(view->GetCellText(0, 17), before) << "nothing but the timer reads the table again";
    tick(view);
    ASSERT_TRUE(waitIdle(view));
    EXPECT_EQ(view->GetCellText(0, 17), "9");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A walk empties the list first: a tick that comes while one is under way, before the view has a
// session, while a dialog is up or while rows wait for Set, sends nothing.
TEST_F(PingWindow, ATickThrowsNothingAwayAndStacksNothingUp)
{
    {
        CRPingView unconnected;
        tick(&unconnected);
        EXPECT_EQ(unconnected.GetSocket(), nullptr);
        EXPECT_FALSE(unconnected.IsRefreshDue());
    }
    SimPeer sim(SimPeer::Options().events());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CRPingView *view = open(sim);
    ASSERT_NE(view, nullptr);

    tick(view);
    ASSERT_EQ(walks, 1);
    ASSERT_TRUE(view->GetSocket()->IsBusy());
    tick(view);
    EXPECT_EQ(walks, 1) << "a tick while the walk runs";
    ASSERT_TRUE(waitIdle(view));

    // A new entry: ticks while its dialog is up and after it, until Set.
    int ticksInDialog = 0;
    const auto dialogs = onEveryDialog([&](QDialog *dialog) {
        tick(view);
        ++ticksInDialog;
        typeInto(dialog, {{1037, "5"}, {1119, "127.0.0.9"}, {1521, "56"}, {1520, "2"}, {1523, "4"}, {1524, "60"},
                          {1525, "64"}, {1036, "0"}});
        auto *status = qobject_cast<QComboBox *>(childById(dialog, 1027));
        status->setCurrentIndex(status->findText("createAndGo"));
        qobject_cast<QPushButton *>(childById(dialog, 1))->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "OK refused: " << (recordedMessageBoxes().isEmpty() ? std::string("no box") : recordedMessageBoxes().last().text.toStdString());
            dialog->reject();
        }
    });
    frame->OnCommand(1063);
    ASSERT_EQ(ticksInDialog, 1);
    ASSERT_EQ(view->GetRowCount(), 3);
    for (int i = 0; i < 3; ++i)
        tick(view);
    EXPECT_EQ(walks, 1) << "a tick with the dialog up or the new row unsent";
    ASSERT_EQ(view->GetRowCount(), 3);
    EXPECT_TRUE(view->IsModified());

    frame->OnCommand(102);
    ASSERT_TRUE(waitIdle(view));
    EXPECT_EQ(snmp(sim, "snmpget", {kPingEntry + ".2.5"}), "127.0.0.9");
    EXPECT_EQ(snmp(sim, "snmpget", {kPingEntry + ".8.5"}), "4");
    EXPECT_TRUE(sim.events().contains(QStringLiteral("set %1.12.5 4").arg(kPingEntry))) << sim.events().join('\n').toStdString();
    tick(view);
    EXPECT_EQ(walks, 2);
    ASSERT_TRUE(waitIdle(view));
    const auto entry = [view](const QString &index) {
        for (int i = 0; i < view->GetRowCount(); ++i)
            if (view->GetCellText(i, 0) == index)
                return i;
        return -1;
    };
    ASSERT_NE(entry("5"), -1) << "the entry comes back from the device";

    // A row ticked for deletion waits for Set too.
    view->Engine().SetCheckState(entry("5"), ROW_CHECK_ON);
    frame->OnCommand(1064);
    tick(view);
    EXPECT_EQ(walks, 2);
    frame->OnCommand(102);
    ASSERT_TRUE(waitIdle(view));
    EXPECT_TRUE(sim.events().contains(QStringLiteral("set %1.12.5 6").arg(kPingEntry))) << sim.events().join('\n').toStdString();
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// An error box stays up (its own event loop serves the console) while ticks come: they ask
// nothing, so no second box stacks behind it; once it is answered the next tick reads again.
TEST_F(PingWindow, AnErrorShowsOneBoxAtATime)
{
    SimPeer sim(SimPeer::Options().error(kPingEntry, "genErr"));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CRPingView *view = nullptr;
    int up = 0;
    int mostUp = 0;
    int shown = 0;
    setMessageBoxResponder([&](const MessageBoxCall &) {
        mostUp = std::max(mostUp, ++up);
        if (++shown == 1 && view)
            for (int i = 0; i < 3; ++i)
                tick(view);
        --up;
        return IDOK;
    });
    app->SetCurrentDevice(sim.target(), sim.writeCommunity());
    frame = qobject_cast<CRemotePingFrame *>(app->OpenDeviceWindow(32910));
    ASSERT_NE(frame, nullptr);
    view = frame->GetPingView();
    ASSERT_NE(view, nullptr);
    // The first walk's answer comes from the event loop, with the view known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown >= 1 && !view->GetSocket()->IsBusy(); }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(shown, 1) << "a tick during the box left a request behind it";
    tick(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 2 && !view->GetSocket()->IsBusy(); }, 30000)) << "the refresh stopped";
    EXPECT_EQ(mostUp, 1);
}

} // namespace
