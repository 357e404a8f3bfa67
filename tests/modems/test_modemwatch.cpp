// The "Connected CMs Status" window against a simulated CTV and agents of its modems: the rows and
// count the CTV's table gives, the device tree's and the combo's channel filter, a refresh that
// keeps the operator's tick, the discovery that opens a modem's window (the modem asked for, also
// when an earlier answer comes late), a silent modem, and deleting the inactive modems.
#include "modems/cmconciseviewbar.h"
#include "modems/cmmultipage.h"
#include "modems/cmmultiucc.h"
#include "modems/modemwatch.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "snmpui/snmplsb.h"
#include "peers/peers.h"
#include "device/cmtsobject.h"
#include "shell/cmtstreeview.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/lqbobject.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "support/consoletest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

// Lets googletest print a QString in a failed expectation as its quoted text rather than as bytes;
// it stays outside the anonymous namespace so the printer finds it in the same namespace as
// QString.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Upper bound for every qWaitFor in these tests: a condition that never comes true fails its
// assertion after 20 s instead of hanging the run.
constexpr int kWaitMs = 20000;
// Column base of the CTV's modem table: the tests append ".column" to walk a column (".2" MACs,
// ".3" addresses) or ".column.row" to read or set one cell (".5.1", ".9.3").
const QString kCmStatus = QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1");
// The scalar the delete tests watch: a successful delete is expected to record exactly one "set …
// 2" on it, and the refusal test makes the simulator answer it with genErr.
const QString kClean = QStringLiteral("1.3.6.1.4.1.32473.4.6.0");

// MAC text of a numbered modem row, in the form the tests match rows against.
QString macOf(int row)
{
    // The number is written as two uppercase hex digits, so row 3 gives "02:00:00:00:00:03" and
    // row 10 gives "02:00:00:00:00:0A".
    return QStringLiteral("02:00:00:00:00:%1").arg(row, 2, 16, QLatin1Char('0')).toUpper();
}

// The next address after a dotted one.
QString nextAddress(const QString &address, int step)
{
    QStringList parts = address.split(QLatin1Char('.'));
    parts.last() = QString::number(parts.last().toInt() + step);
    return parts.join(QLatin1Char('.'));
}

// Each test gets a fresh console from ConsoleTest; the fixture adds the simulated CTV, one
// simulated agent per listed modem, and the cached watch window that open() reuses across calls.
class ModemWatch : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The agents answer on port 161, which is below 1024 and needs root to bind, so other
        // users skip rather than fail.
        if (::geteuid() != 0)
            GTEST_SKIP() << "the CTV's modem rows name agents on port 161: root only";
        ASSERT_NO_FATAL_FAILURE(startConsole());
    }

    // The agent of a modem row: its kind, and whether it answers late or never.
    struct Agent
    {
        // How the simulated agent describes itself when the console discovers the modem's type.
        SimPeer::Modem kind = SimPeer::Modem::TwoWay;
        // Passed to the simulator's delay, so each answer arrives this many milliseconds late.
        int delayMs = 0;
        // Passed to the simulator's drop, so the agent never answers.
        bool silent = false;
    };

    // A CTV of n modems on two cards, whose first rows lead to the agents (in row order), opened
    // in a chassis view and polled once, which lists `listed` of them (-1: all); false when the
    // test cannot go on (skipped or failed).
    bool startCtv(int modems, const QList<Agent> &agentList = {}, SimPeer::Options options = {},
                  int listed = -1)
    {
        // A negative `listed` turns into all `modems`, which the poll wait below then expects to
        // see.
        bringUpCtv(modems, agentList, std::move(options), listed < 0 ? modems : listed);
        // ASSERT_* and GTEST_SKIP inside bringUpCtv only return from that void helper, so the
        // caller must check both flags itself and stop the test.
        return !HasFatalFailure() && !IsSkipped();
    }
    void bringUpCtv(int modems, const QList<Agent> &agentList, SimPeer::Options options, int listed)
    {
        // Reserves one address per agent, and at least one because the CTV's modemIp needs a base
        // even when no agent is asked for.
        base = SimPeer::freeModemAddresses(int(std::max<qsizetype>(1, agentList.size())));
        if (base.isEmpty())
            GTEST_SKIP() << "no free addresses in 127.0.1.0/24";
        // Agent i listens at base + i, so the CTV row whose modem address is base (row 1) leads to
        // the first agent, row 2 to the second, and so on.
        for (qsizetype i = 0; i < agentList.size(); ++i) {
            SimPeer::Options o;
            // The discovery tests read agents with these communities, and awaitEarlierAnswers uses
            // the same read community.
            o.readCommunity(QStringLiteral("qorvex")).writeCommunity(QStringLiteral("mintark"));
            o.modem(agentList[i].kind, nextAddress(base, int(i))).delay(agentList[i].delayMs).drop(agentList[i].silent);
            agents.push_back(std::make_unique<SimPeer>(o));
            ASSERT_TRUE(agents.back()->isReady()) << agents.back()->error().toStdString();
        }
        // Two cards give the channels the tree and combo show; events() makes the simulator record
        // the sets the console sends.
        ctv = std::make_unique<SimPeer>(options.modems(modems).cards(2).modemIp(base).events());
        ASSERT_TRUE(ctv->isReady()) << ctv->error().toStdString();
        // A chassis view of one CMTS holding one CTV, pointing at the simulator with its read and
        // write communities.
        const QByteArray view = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=1\nCTV1=ctv\n[Lab_ctv]\nIPADDRESS="
                                + ctv->target().toUtf8() + "\nRCOMMUNITY=public\nRWCOMMUNITY=private\nDEV_TYPE=2\n";
        ASSERT_TRUE(app->MainFrame()->OpenChassisView(dir.write("lab.cvw", view)));
        // The view has exactly one CMTS and one CTV, so the first of each is the device under
        // test.
        device = app->GetChassisViewList()[0]->GetCmtsList()[0]->GetCtvList()[0];
        // Opening only starts the first poll; waiting for the collector to be idle with `listed`
        // rows keeps every test from seeing a half-read table.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return device->GetState() == 1 && !device->CmCollector()->IsBusy() && device->CmList().size() == listed;
        }, kWaitMs));
        // The tree fills separately from the poll, so it is found and waited for on its own.
        tree = app->MainFrame()->findChild<CCMTSTreeView *>();
        ASSERT_NE(tree, nullptr);
        // The CTV's item needs more than one child: the first is the connected-modems item, and
        // the card items follow it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree->ItemOf(device) && tree->ItemOf(device)->childCount() > 1; }, kWaitMs));
    }

    // Double-clicks the item of the device tree; the watch window of the CTV, once its count shows
    // (none when it never does).
    CModemWatchFrm *open(QTreeWidgetItem *item)
    {
        // Only a window that appeared is settled; a settle that fails its assertion returns
        // nullptr, so the caller's ASSERT_NE stops the test.
        if (openUnsettled(item)) {
            settle();
            if (HasFatalFailure())
                return nullptr;
        }
        return watch;
    }
    // The same, as soon as the window is there.
    CModemWatchFrm *openUnsettled(QTreeWidgetItem *item)
    {
        // A reused window still shows its old count, and settle() would pass on it at once;
        // clearing the text makes settle() wait for the new one.
        if (watch)
            watch->SetStatusText(0, QString());
        tree->OpenItem(item);
        // Takes the last watch frame among the sub-windows; when none is open, the previous
        // pointer stays.
        for (QMdiSubWindow *w : app->MainFrame()->mdiArea()->subWindowList())
            if (auto *f = qobject_cast<CModemWatchFrm *>(w))
                watch = f;
        return watch;
    }
    // Child 0 of the CTV's item is the one that opens all connected modems.
    QTreeWidgetItem *connectedModems() const { return tree->ItemOf(device)->child(0); }
    // Finds the channel item under the card named `slot` whose text is "Channel ID :" followed by
    // the channel; nullptr when no such card or item is in the tree.
    QTreeWidgetItem *channelItem(const QString &slot, const QString &channel) const
    {
        for (CLQBObject *card : device->GetLqbList()) {
            if (card->GetName() != slot || !tree->ItemOf(card))
                continue;
            for (int i = 0; i < tree->ItemOf(card)->childCount(); ++i)
                if (tree->ItemOf(card)->child(i)->text(0) == QStringLiteral("Channel ID :") + channel)
                    return tree->ItemOf(card)->child(i);
        }
        return nullptr;
    }
    // Until the view shows its count again.
    void settle()
    {
        // Waits for both the view's ready flag and the count text, because a refresh clears the
        // text and sets it again only once the rows are filled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view()->IsReady() && status().contains("Total Cable Modems shown"); }, kWaitMs))
            << status().toStdString();
    }
    CModemWatchView *view() const { return watch->GetView(); }
    QString status() const { return watch->GetStatusText(0); }
    // Reads the number after the label: "Total Cable Modems shown : 40" gives 40; a status without
    // the label gives 0.
    int shownCount() const { return status().section(QStringLiteral("Total Cable Modems shown : "), 1).toInt(); }
    // One column's texts in the model's current row order, which follows the view's sort and not
    // the CTV's table.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < view()->Model().RowCount(); ++r)
            out << view()->Model().Cell(r, c);
        return out;
    }
    // Walks one column of the CTV with snmpwalk; -Oqv prints only the values, one per line.
    QStringList toolColumn(const QString &col, const QString &prefix) const
    {
        QStringList out;
        const ToolResult r = runTool("snmpwalk", {"-v1", "-c", "public", "-Oqv", ctv->target(), kCmStatus + col});
        for (const QString &line : QString::fromLatin1(r.out).split('\n', Qt::SkipEmptyParts))
            out << (prefix == "mac" ? line.trimmed().remove('"').trimmed().split(' ').join(':') : line.trimmed());
        return out;
    }
    // Titles of every child frame that has a document, used to see which modem windows discovery
    // opened.
    QStringList windowTitles() const
    {
        QStringList out;
        for (QMdiSubWindow *w : app->MainFrame()->mdiArea()->subWindowList())
            if (auto *f = qobject_cast<ChildFrame *>(w); f && f->document())
                out << f->document()->title();
        return out;
    }
    // The modem of that row asks its agent only this long, once.
    void hurry(const QString &mac, int timeoutMs)
    {
        // Works on a copy of the row's entry: the new timeout and zero retries only take effect
        // once UpdateCmEntry writes it back.
        CCmEntry e;
        ASSERT_TRUE(view()->FindCmByMac(mac, e));
        e.SetTimeout(timeoutMs);
        e.SetRetries(0);
        ASSERT_TRUE(view()->UpdateCmEntry(e));
    }

    // Address of the first agent, which is also row 1's modem address and appears in its window
    // title.
    QString base;
    std::vector<std::unique_ptr<SimPeer>> agents;
    std::unique_ptr<SimPeer> ctv;
    CCtvObject *device = nullptr;
    CCMTSTreeView *tree = nullptr;
    // Cached by openUnsettled and reused by later open() calls, so the tests can check that the
    // tree opens no second window.
    CModemWatchFrm *watch = nullptr;
};

TEST_F(ModemWatch, RowsAndCountAreTheCtvsTableAndTheTreeAndComboFilterThem)
{
    // Forty modems on four channels, which the test expects to split into ten per channel.
    if (!startCtv(40))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    EXPECT_EQ(shownCount(), 40);
    // Both lists are sorted before comparing, because the view's row order is its own sort, not
    // the table's order.
    QStringList macs = column(0), tool = toolColumn(".2", "mac");
    macs.sort();
    tool.sort();
    // Compared uppercase, because the view's MAC text and the tool's hex text may differ in letter
    // case.
    EXPECT_EQ(macs.join(',').toUpper(), tool.join(',').toUpper());
    QStringList ips = column(1), toolIps = toolColumn(".3", "ip");
    ips.sort();
    toolIps.sort();
    EXPECT_EQ(ips, toolIps);
    EXPECT_EQ(watch->GetCaptionText(), "CMTS IP Address : " + ctv->target());
    QComboBox *combo = watch->GetKvtCombo();
    // "All KVTs" plus one entry for each of the four channels.
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->itemText(0), "All KVTs");
    EXPECT_EQ(combo->itemText(2), "KVT - Slot 1 Channel 2");

    // The tree's channel: the modems on it (every fourth), and the combo shows it.
    ASSERT_NE(channelItem("1", "2"), nullptr);
    // Opening the same item type again reuses the window; only the channel filter changes.
    ASSERT_NE(open(channelItem("1", "2")), nullptr);
    EXPECT_EQ(shownCount(), 10);
    EXPECT_EQ(view()->Model().RowCount(), 10);
    for (const QString &text : column(3))
        EXPECT_EQ(text, "Slot Number : 1 Channel : 2  ");
    // The combo follows the tree's choice to the entry for slot 1 channel 2 shown above.
    EXPECT_EQ(combo->currentIndex(), 2);

    // The combo's choice reaches the view through the toolbar.
    watch->SetStatusText(0, QString());
    combo->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt only emits for a user's choice, so the
    // test emits it to reach the toolbar's handler.
    emit combo->activated(3);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(view()->Model().RowCount(), 10);
    for (const QString &text : column(3))
        EXPECT_EQ(text, "Slot Number : 2 Channel : 1  ");

    // The connected-modems item clears the filter and resets the combo, still in the same single
    // window.
    ASSERT_NE(open(connectedModems()), nullptr);
    EXPECT_EQ(shownCount(), 40);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(app->MainFrame()->mdiArea()->subWindowList().size(), 1);

    // A channel double-clicked with no window open: the choice the tree sends while the new
    // window fills is applied once it shows its count.
    delete watch;
    watch = nullptr;
    // The sub-window list empties only once the deleted frame is gone from the MDI area, so the
    // next double-click must create a new window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->MainFrame()->mdiArea()->subWindowList().isEmpty(); }, kWaitMs));
    ASSERT_NE(open(channelItem("2", "1")), nullptr);
    // The first count is of all 40 rows; the channel choice held while the window filled is
    // applied afterwards, so this waits for 10.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownCount() == 10; }, kWaitMs)) << status().toStdString();
    for (const QString &text : column(3))
        EXPECT_EQ(text, "Slot Number : 2 Channel : 1  ");
    EXPECT_EQ(watch->GetKvtCombo()->currentIndex(), 3);
}

TEST_F(ModemWatch, TheToolbarOpensTheOperationsOnManyModemsOverTheWatchsModems)
{
    if (!startCtv(8))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    struct Case
    {
        int command;
        std::function<bool(QWidget *)> isPage;
    };
    const QList<Case> cases = {
        {CModemWatchView::RebootCms, [](QWidget *w) { return dynamic_cast<CCmMultiRebootPage *>(w) != nullptr; }},
        {CModemWatchView::ChangeSnmpSettings, [](QWidget *w) { return dynamic_cast<CCmMultiSnmpPage *>(w) != nullptr; }},
        {CModemWatchView::MoveUpstream, [](QWidget *w) { return dynamic_cast<CCmMultiUccPage *>(w) != nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Each command stays disabled until the window has rows, so the test waits before invoking
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->CommandAction(c.command)->isEnabled(); }, kWaitMs));
        int rows = -1;
        bool rightPage = false;
        // Queued before OnCommand, so it runs inside the page's modal loop: it records the page
        // and its rows, then rejects it, which lets OnCommand return. `rows` stays -1 when no page
        // came up.
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *page = dynamic_cast<CCmMultiBasePage *>(modal);
            rightPage = c.isPage(modal);
            if (page) {
                rows = page->RunState().GetRowCount();
                static_cast<QDialog *>(page)->reject();
            }
        });
        watch->OnCommand(c.command);
        EXPECT_TRUE(rightPage);
        // The page lists all 8 modems of the watch.
        EXPECT_EQ(rows, 8);
    }
}

// The upstream change goes to the watch's CTV, also when the console's current device is another:
// the changed channel cell, then the enable, and the CTV moves the modem.
TEST_F(ModemWatch, TheUpstreamChangeGoesToTheWatchsCtv)
{
    if (!startCtv(4))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    // Points the console's current device at another address, so the page can only reach the
    // simulator if it takes its target from the watch.
    app->SetCurrentDevice(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->CommandAction(CModemWatchView::MoveUpstream)->isEnabled(); }, kWaitMs));
    QString target;
    QString messages;
    QTimer::singleShot(0, [&] {
        auto *page = dynamic_cast<CCmMultiUccPage *>(QApplication::activeModalWidget());
        if (!page)
            return;
        target = page->GetTargetAddress();
        // The page fills its table asynchronously; a change is only tried once all 4 modems are
        // listed.
        if (QTest::qWaitFor([&] { return page->Table()->GetCount() == 4; }, kWaitMs)) {
            // Ticks the first modem so the change applies to it.
            page->GetListCtrl()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            auto *channels = qobject_cast<QComboBox *>(childById(page, CCmMultiUccPage::kChannel));
            channels->setCurrentIndex(channels->findData(11)); // slot 2 channel 2
            qobject_cast<QAbstractButton *>(childById(page, 1307))->click();
            (void)QTest::qWaitFor([&] { return page->GetMessageText().contains(QLatin1String("UCC")); }, kWaitMs);
        }
        messages = page->GetMessageText();
        static_cast<QDialog *>(page)->reject();
    });
    watch->OnCommand(CModemWatchView::MoveUpstream);
    EXPECT_EQ(target, ctv->target());
    EXPECT_EQ(messages, "UCC Message Sent to CTV\r\n");
    // The last two recorded events must be the channel cell and then the enable, in that order.
    EXPECT_EQ(ctv->events().mid(ctv->events().size() - 2),
              (QStringList{"set 1.3.6.1.4.1.32473.3.50.1.4.1 6", "set 1.3.6.1.4.1.32473.4.9.0 1"}));
    const ToolResult up = runTool("snmpget", {"-v1", "-c", "public", "-Oqv", ctv->target(), kCmStatus + ".5.1"});
    // Read back through the simulator: row 1's upstream cell now holds 11.
    EXPECT_EQ(up.text().trimmed(), "11");
}

TEST_F(ModemWatch, RefreshShowsTheNewStatusAndKeepsTheTick)
{
    if (!startCtv(12))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    CModemWatchModel &model = view()->Model();
    // Row positions follow the sort, so the row is found by its MAC before and again after the
    // refresh.
    const int row = model.FindRow(macOf(3));
    ASSERT_GE(row, 0);
    EXPECT_EQ(model.Cell(row, 2), "Registration Complete");
    // The operator's tick, set through the Qt model as the list's checkbox would set it.
    view()->model()->setData(view()->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    // Changes row 3's status cell in the simulated table to 2, which the watch shows as "Ranging".
    const ToolResult set = runTool("snmpset", {"-v1", "-c", "private", ctv->target(), kCmStatus + ".9.3", "i", "2"});
    ASSERT_EQ(set.exitCode, 0) << set.text().toStdString();

    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->CommandAction(CModemWatchView::Refresh)->isEnabled(); }, kWaitMs));
    watch->OnCommand(CModemWatchView::Refresh);
    // Refresh starts a poll and returns; the view is not ready until the new rows are merged.
    EXPECT_FALSE(view()->IsReady());
    ASSERT_NO_FATAL_FAILURE(settle());
    const int after = model.FindRow(macOf(3));
    ASSERT_GE(after, 0);
    EXPECT_EQ(model.Cell(after, 2), "Ranging");
    // A rewritten row uses its own text form, with no space before the colons, unlike a row first
    // added.
    EXPECT_EQ(model.Cell(after, 3), "Slot Number: 2 Channel: 1  ") << status().toStdString();
    // The refresh keeps the tick on the changed row, and it stays the only one.
    EXPECT_TRUE(model.IsTicked(after));
    ASSERT_EQ(model.TickedModems().size(), 1);
    EXPECT_EQ(model.TickedModems()[0].GetMacAddress().toUpper(), macOf(3));
    EXPECT_EQ(shownCount(), 12);
}

// A window opened while a poll runs shows the last completed poll, not the rows read so far.
TEST_F(ModemWatch, AWindowOpenedDuringAPollShowsTheLastCompletedOne)
{
    // Each answer delayed 150 ms, so a second poll of 12 rows is still under way when the window
    // opens.
    if (!startCtv(12, {}, SimPeer::Options().delay(150)))
        return;
    device->RefreshCms();
    ASSERT_TRUE(device->CmCollector()->IsPolling());
    // Proves the collector's list is partial at the moment the window opens.
    ASSERT_LT(device->CmList().size(), 12);
    ASSERT_NE(open(connectedModems()), nullptr);
    // The window shows the 12 rows of the earlier complete poll, not the partial list.
    EXPECT_EQ(shownCount(), 12);
    EXPECT_EQ(view()->Model().RowCount(), 12);
}

// A CTV the console cannot poll (no read community): Refresh ends in the time-out text instead of
// leaving the window waiting with Refresh greyed.
TEST_F(ModemWatch, ARefreshThatCannotStartEndsAsATimeOut)
{
    // An empty read community leaves the console no way to poll this CTV.
    const QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=1\nCTV1=mute\n"
                            "[Lab_mute]\nIPADDRESS=127.0.0.1:9\nRCOMMUNITY=\nRWCOMMUNITY=private\nDEV_TYPE=2\n";
    ASSERT_TRUE(app->MainFrame()->OpenChassisView(dir.write("mute.cvw", text)));
    device = app->GetChassisViewList()[0]->GetCmtsList()[0]->GetCtvList()[0];
    // The device window is opened for the current CTV and the current device's address and
    // community, so all three are set first.
    app->SetCurrentCtv(device);
    app->SetDeviceAddress(device->GetIPAddress());
    app->SetDeviceCommunity(device->GetRwCommunity());
    watch = qobject_cast<CModemWatchFrm *>(app->OpenDeviceWindow(40151));
    ASSERT_NE(watch, nullptr);
    ASSERT_NO_FATAL_FAILURE(settle());
    // No poll has run, so the first count is zero.
    EXPECT_EQ(shownCount(), 0);
    watch->OnCommand(CModemWatchView::Refresh);
    // The refresh cannot start, yet the view must become ready again with the time-out text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->IsReady(); }, kWaitMs));
    EXPECT_TRUE(status().startsWith("Timed out while communicating to the CTV at : ")) << status().toStdString();
}

// A CTV whose modem table never ends, or that answers the walk of it with an error, answered: the
// window says what it answered in the main status line's words, on opening and after its own
// Refresh. A CTV that then stops answering times out, and says so.
class ModemWatchAnswered : public ModemWatch, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ModemWatchAnswered, TheWindowSaysWhatTheCtvAnsweredAndOnlySilenceTimesOut)
{
    // True: the table never ends; false: the CTV answers the walk with genErr.
    const bool cut = GetParam();
    // Limits a walk to 20 rows, so the endless table is cut off at 20.
    ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", "MaxWalkRows", "20"));
    const SimPeer::Options options = cut ? SimPeer::Options().endless(kCmStatus)
                                         : SimPeer::Options().error(kCmStatus, "genErr");
    // Neither kind of answer keeps any row, so the poll wait expects 0 listed.
    if (!startCtv(3, {}, options, 0))
        return;
    QStatusBar *mainStatus = app->MainFrame()->statusBar();
    // The main status line names the CTV as in the view file, followed by its address.
    const QString prefix = "ctv (" + ctv->target() + "): ";
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainStatus->currentMessage().startsWith(prefix); }, kWaitMs))
        << mainStatus->currentMessage().toStdString();
    const QString answered = mainStatus->currentMessage();
    if (cut)
        EXPECT_EQ(answered, prefix + "The modem table was cut off at 20 rows ([SNMP] MaxWalkRows=20): none of its "
                                     "rows are kept");
    else
        EXPECT_TRUE(answered.contains("genErr")) << answered.toStdString();

    // Not settled, because this window never shows a count; it shows the CTV's answer instead.
    ASSERT_NE(openUnsettled(connectedModems()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->IsReady(); }, kWaitMs)) << status().toStdString();
    EXPECT_EQ(status(), answered);
    EXPECT_EQ(view()->Model().RowCount(), 0);

    // Refresh: a new walk, answered the same way.
    auto refresh = [&] {
        // Both status lines are cleared first, so the waits below can only pass on texts the new
        // walk sets.
        watch->SetStatusText(0, QString());
        mainStatus->clearMessage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->CommandAction(CModemWatchView::Refresh)->isEnabled(); }, kWaitMs));
        watch->OnCommand(CModemWatchView::Refresh);
        // The refresh must start a new walk at once, not reuse the last answer.
        ASSERT_TRUE(device->CmCollector()->IsPolling());
        ASSERT_TRUE(QTest::qWaitFor([&] { return view()->IsReady() && !status().isEmpty(); }, kWaitMs));
    };
    ASSERT_NO_FATAL_FAILURE(refresh());
    EXPECT_EQ(status(), answered);
    EXPECT_EQ(mainStatus->currentMessage(), answered);

    // The CTV held: the same window now times out.
    ASSERT_EQ(::kill(pid_t(ctv->processId()), SIGSTOP), 0);
    struct Resume
    {
        qint64 pid;
        // Sends SIGCONT when the test ends, even when an assertion returns early, so the simulator
        // is never left stopped.
        ~Resume() { ::kill(pid_t(pid), SIGCONT); }
    } resume{ctv->processId()};
    ASSERT_NO_FATAL_FAILURE(refresh());
    // The time-out text ends in a time of day as hh:mm:ss.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Timed out while communicating to the CTV at : \\d\\d:\\d\\d:\\d\\d$"))
                    .match(status())
                    .hasMatch())
        << status().toStdString();
}

// Names the two instances after the CTV's answer, with no prefix.
INSTANTIATE_TEST_SUITE_P(, ModemWatchAnswered, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "TableCutOff" : "ErrorAnswered"; });

TEST_F(ModemWatch, DiscoveryOpensTheWindowOrTheBarOfTheModemAsked)
{
    // Row 1's agent is two-way; row 2's is telco-return external.
    if (!startCtv(6, {Agent{}, Agent{SimPeer::Modem::TelcoExternal}}))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    ASSERT_TRUE(view()->SelectRow(macOf(1)));
    watch->OnCommand(CModemWatchView::GetDetailedCmInfo);
    // Row 1's address is base, which names its window.
    const QString title = "CM - " + base + " - Advanced View";
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowTitles().contains(title); }, kWaitMs)) << windowTitles().join('|').toStdString();
    CCmEntry e;
    ASSERT_TRUE(view()->FindCmByMac(macOf(1), e));
    // Discovery writes the type the agent reported back into the row's entry.
    EXPECT_EQ(e.GetModemType(), 3);
    EXPECT_EQ(status(), "CM type information received");

    // The bar: the telco-return external modem's tab.
    ASSERT_TRUE(view()->SelectRow(macOf(2)));
    watch->OnCommand(CModemWatchView::GetCmConfiguration);
    // The bar is visible only once it shows a tab.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->IsConciseBarVisible() && watch->GetConciseBar()->GetShownTab(); }, kWaitMs));
    EXPECT_EQ(watch->GetConciseBar()->GetShownTab()->GetTemplateId(), 10100);
    EXPECT_EQ(watch->GetConciseBar()->GetShownTab()->GetCm().GetMacAddress().toUpper(), macOf(2));
    // Discovery that succeeds raises no message box.
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(ModemWatch, ASilentModemTimesOutAndALateAnswerOpensNothing)
{
    // Row 2's agent never answers.
    if (!startCtv(6, {Agent{}, Agent{SimPeer::Modem::TwoWay, 0, true}}))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    // Without this the entry's own timeout and retries apply; with it a single request times out
    // after 400 ms.
    ASSERT_NO_FATAL_FAILURE(hurry(macOf(2), 400));
    ASSERT_TRUE(view()->SelectRow(macOf(2)));
    watch->OnCommand(CModemWatchView::GetDetailedCmInfo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "Timed out while discovering the CM"; }, kWaitMs)) << status().toStdString();
    EXPECT_FALSE(view()->IsDiscovering());
    // Only the watch window is open: the time-out opened nothing.
    EXPECT_EQ(windowTitles().size(), 1);
}

TEST_F(ModemWatch, AHeldFirstAnswerStillOpensTheModemAskedLast)
{
    // Row 2's agent answers 1500 ms late.
    if (!startCtv(6, {Agent{}, Agent{SimPeer::Modem::TwoWay, 1500}}))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    ASSERT_TRUE(view()->SelectRow(macOf(2)));
    watch->OnCommand(CModemWatchView::GetDetailedCmInfo);
    // The first discovery is still waiting for its late answer.
    EXPECT_EQ(status(), "Discovering the Cable Modem...");
    ASSERT_TRUE(view()->SelectRow(macOf(1)));
    // Asked while the first is held; row 1's agent answers at once.
    watch->OnCommand(CModemWatchView::GetDetailedCmInfo);
    const QString asked = "CM - " + base + " - Advanced View";
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowTitles().contains(asked); }, kWaitMs)) << windowTitles().join('|').toStdString();
    // The held answer arrives meanwhile and opens nothing, nor changes what the status says.
    ASSERT_TRUE(awaitEarlierAnswers(*agents[1], QStringLiteral("qorvex")));
    EXPECT_EQ(status(), "CM type information received");
    // Only the watch and the window asked for last are open, in that order.
    EXPECT_EQ(windowTitles(), (QStringList{windowTitles().first(), asked}));
    EXPECT_EQ(windowTitles().filter("Advanced View").size(), 1);
}

TEST_F(ModemWatch, DeleteInactiveRemovesTheModemsNotRegistered)
{
    if (!startCtv(20))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    EXPECT_EQ(shownCount(), 20);
    // The recorded message box returns this answer, so the first request is refused.
    answer = IDNO;
    watch->OnCommand(CModemWatchView::DeleteInactiveCms);
    ASSERT_EQ(recordedMessageBoxes().size(), 1);
    EXPECT_EQ(recordedMessageBoxes()[0].text,
              "Are you sure you want to delete all the Inactive Cable Modems from the Cable Tovrinhubline ?");
    // Refused, the request starts no delete.
    EXPECT_FALSE(view()->IsDeleting());
    answer = IDYES;
    watch->OnCommand(CModemWatchView::DeleteInactiveCms);
    // Accepted, the delete starts at once and the command is disabled until it ends.
    EXPECT_TRUE(view()->IsDeleting());
    EXPECT_FALSE(watch->CommandAction(CModemWatchView::DeleteInactiveCms)->isEnabled());
    // The test expects two of the twenty rows to go, row 10 among them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->IsReady() && shownCount() == 18; }, kWaitMs)) << status().toStdString();
    EXPECT_FALSE(view()->IsDeleting());
    EXPECT_EQ(view()->Model().FindRow(macOf(10)), -1);
    // Exactly one set of the scalar, with the value 2.
    EXPECT_EQ(ctv->events().filter(kClean), QStringList{"set " + kClean + " 2"});
}

TEST_F(ModemWatch, ADeleteTheCtvRefusesSaysSo)
{
    // The simulator answers the delete's set with genErr.
    if (!startCtv(20, {}, SimPeer::Options().error(kClean, "genErr")))
        return;
    ASSERT_NE(open(connectedModems()), nullptr);
    answer = IDYES;
    watch->OnCommand(CModemWatchView::DeleteInactiveCms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->IsDeleting(); }, kWaitMs));
    EXPECT_EQ(status(), "Error occurred while deleting Inactive Cable Modems from CTV");
    // A refused delete removes no rows.
    EXPECT_EQ(view()->Model().RowCount(), 20);
    // The command becomes usable again after the failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->CommandAction(CModemWatchView::DeleteInactiveCms)->isEnabled(); }, kWaitMs));
}

} // namespace
