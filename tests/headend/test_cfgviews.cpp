// The configuration window's table views against the simulated CTV: walks, row creation, edits,
// deletions and sets, faults, and the window's device.
#include "comm/pelmsnmp.h"
#include "headend/cfgdialogs.h"
#include "headend/cfgviews.h"
#include "headend/filterfiledlg.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "shell/mainfrm.h"
#include "shell/tvmconfigfrm.h"
#include "support/consoletest.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the operator does in the next modal dialog: the function runs on it, then OK is pressed
// (unless the function returned false: Cancel).
void answerNextDialog(std::function<bool(QDialog *)> action)
{
    // The action is queued on a zero timer, so it runs only once an event loop turns. That loop is
    // the modal dialog's own, while the caller's command is still blocked opening it. Call this
    // before the command, not after.
    QTimer::singleShot(0, [action] {
        // The topmost modal widget is taken to be the dialog the pending command opened; if
        // nothing modal is up when the timer fires, the action is dropped and no button is
        // pressed.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const bool ok = action(dialog);
        // Buttons are found by id, 1 for OK and 2 for Cancel, and clicked as the operator would,
        // so the dialog's own OK checks and message boxes run.
        if (auto *button = qobject_cast<QPushButton *>(childById(dialog, ok ? 1 : 2)))
            button->click();
        // Without this reject, a dialog whose OK check kept it open would never end, and the
        // command that opened it would never return.
        if (dialog->isVisible())
            dialog->reject(); // refused OK (a message box answered it): end the run
    });
}

// Reads a control by id whether it is a line edit or a drop-down list; any other control, or no
// control with that id, reads as an empty string.
QString textOf(QDialog *dialog, int id)
{
    if (auto *edit = qobject_cast<QLineEdit *>(childById(dialog, id)))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(childById(dialog, id)))
        return combo->currentText();
    return QString();
}

// QLineEdit::setText resets the modified flag, so it is set again here to make the value look
// typed; ids that are not line edits are ignored.
void setText(QDialog *dialog, int id, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(childById(dialog, id))) {
        edit->setText(text);
        edit->setModified(true);
    }
}

// Each test starts the console, points it at a simulator and drives the configuration window
// through its commands and the helpers below.
class CfgViews : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // Message boxes the console raises get this reply; tests that need another answer set it
        // before the command that raises the box.
        answer = IDYES;
        startConsole();
    }

    // The device is made current before the window opens, and the window keeps it: later changes
    // of the current device do not move it.
    CTVMConfigFrame *open(const SimPeer &sim)
    {
        app->SetCurrentDevice(sim.target(), sim.writeCommunity());
        // Null when the command opened no window or one of another type; the idle wait is then
        // skipped so callers can assert on the null.
        auto *frame = qobject_cast<CTVMConfigFrame *>(app->OpenDeviceWindow(40158));
        if (frame)
            waitIdle(frame);
        return frame;
    }
    // The window of the simulator with the node's view shown.
    std::pair<CTVMConfigFrame *, CConfigTableView *> openNode(const SimPeer &sim, const QString &node)
    {
        // A failed open gives two nulls, so callers can still assert on the view in their
        // structured binding.
        CTVMConfigFrame *frame = open(sim);
        if (!frame)
            return {nullptr, nullptr};
        choose(frame, node);
        // The view is read after choose has waited, so it is the node's view and not the one shown
        // before.
        return {frame, view(frame)};
    }
    static CConfigTableView *view(CTVMConfigFrame *frame)
    {
        // Null when no tab is active or the active tab is not a table view.
        return dynamic_cast<CConfigTableView *>(frame->GetActiveTabView());
    }
    static bool waitIdle(CTVMConfigFrame *frame)
    {
        // Idle means a socket that is not busy and a status line no longer starting with Getting.
        // The wait gives up after 30 s and returns false, which most callers ignore, leaving it to
        // their later checks.
        return QTest::qWaitFor(
            [frame] {
                auto *v = view(frame);
                return v && v->GetSocket() && !v->GetSocket()->IsBusy() &&
                       !frame->GetStatusText().startsWith("Getting");
            },
            30000);
    }
    static void choose(CTVMConfigFrame *frame, const QString &node)
    {
        QString text = node;
        // The node name goes by address as the message's parameter; the wait afterwards lets the
        // new view finish its first read.
        sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&text));
        waitIdle(frame);
    }
    // The ARP view, once its interface list has been read; null otherwise.
    static CArpListView *openArp(CTVMConfigFrame *frame)
    {
        // Idle is not enough for ARP: the view also reads the interface list, and rows map to
        // interface names only once the cable interface's index is known, waited for up to 30 s.
        choose(frame, "ARP Info");
        auto *arp = dynamic_cast<CArpListView *>(view(frame));
        if (!arp || !QTest::qWaitFor([arp] { return !arp->FindCableIfIndex().isEmpty(); }, 30000))
            return nullptr;
        return arp;
    }
    static void select(CConfigTableView *v, int row)
    {
        const QModelIndex index = v->model()->index(row, 0);
        // ClearAndSelect with Rows leaves this row the only selected one, which is what Edit and
        // GetSelectedRow go by.
        v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    static QStringList rows(CConfigTableView *v)
    {
        // Each row as the view reports it, cells joined by tabs, in display order.
        QStringList out;
        for (int i = 0; i < v->GetRowCount(); ++i)
            out << v->GetRowText(i);
        return out;
    }
    static QString snmp(const SimPeer &sim, const QString &tool, const QStringList &args)
    {
        // The net-snmp tool runs as version 1 with the write community; -On prints numeric OIDs
        // and -Oq drops the type and equals sign, so each line is an OID, a space and the value.
        return runTool(tool, QStringList{"-v1", "-c", sim.writeCommunity(), "-On", "-Oq", sim.target()} + args).text();
    }

};

TEST_F(CfgViews, TheFirstTabWalksTheRoutesAsSnmpwalkShowsThem)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    ASSERT_NE(frame, nullptr);
    // The title holds the device's address and the name it reports, after fixed leading text.
    EXPECT_EQ(frame->windowTitle(), " CTV Configuration - " + sim.target() + " Three way Cable Tovrinhubline");
    CConfigTableView *routes = view(frame);
    ASSERT_NE(routes, nullptr);
    EXPECT_EQ(CKORVELSEC3DTabWnd::LabelOf(routes), "IP Routes");
    // The status switches to its last-updated text only after the walk has finished, so this also
    // checks that the first walk completed.
    EXPECT_TRUE(frame->GetStatusText().startsWith("Last updated at ")) << frame->GetStatusText().toStdString();
    // The device's own walk of one route column is fetched so a mismatch prints what the device
    // holds beside the view's rows.
    const QString walk = snmp(sim, "snmpwalk", {"1.3.6.1.2.1.4.21.1.7"});
    EXPECT_EQ(rows(routes), QStringList({"0.0.0.0\t1\t10.0.0.1\t0.0.0.0\t1", "10.0.0.0\t0\t10.0.0.2\t255.255.255.0\t1",
                                         "10.1.0.0\t0\t10.1.0.1\t255.255.0.0\t2"}))
        << walk.toStdString();
    // The tool's walk and the view's second row must agree on that next hop.
    EXPECT_TRUE(walk.contains("10.0.0.2"));
}

// The view commands as the operator sees them: a toolbar button's state, Exit's action.
QList<int> enabledCommands(CTVMConfigFrame *frame)
{
    QList<int> out;
    // Ids are checked in this fixed order and only enabled ones are appended, so every expected
    // list must keep the same order to compare equal.
    for (int id : {1068, 102, 1063, 1219, 1064, 457, 1066, 40140}) {
        QAction *action = frame->CommandAction(id);
        // A toolbar button's state is what the operator sees, so it is preferred; a command with
        // no button falls back to its action's state.
        const QWidget *button = frame->GetToolBar()->widgetForAction(action);
        if (button ? button->isEnabled() : action->isEnabled())
            out << id;
    }
    return out;
}

// Nothing resizes the window here: the commands follow the shown view as its requests end and as
// another node's view replaces it.
TEST_F(CfgViews, TheCommandsFollowTheViewAsItsRequestsEnd)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    ASSERT_NE(frame, nullptr);
    struct Case
    {
        const char *node; // null: the first tab
        QList<int> enabled;
    } cases[] = {
        {nullptr, {1068, 102, 1063, 1219, 1064, 457, 1066}},
        {"Attributes", {1068, 102, 1219, 457, 1066}},
        {"TCP Connections", {1068, 457, 1066}},
        {"System Information", {1068, 102, 457, 1066}}, // a form
        {"Log Hosts", {1068, 102, 1063, 1064, 457, 1066}},
    };
    // Commands change as requests end, so one snapshot is not enough: the wait lasts until they
    // match and no read is reported, giving up at 5 s.
    const auto settled = [frame](const QList<int> &enabled) {
        return QTest::qWaitFor(
            [&] { return enabledCommands(frame) == enabled && !frame->GetStatusText().startsWith("Getting"); }, 5000);
    };
    for (const Case &c : cases) {
        if (c.node) {
            QString node = QString::fromLatin1(c.node);
            // The message is sent directly rather than through choose, so the settled wait alone
            // covers the new view's requests ending.
            sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&node));
        }
        EXPECT_TRUE(settled(c.enabled)) << (c.node ? c.node : "IP Routes") << ": "
                                        << frame->GetStatusText().toStdString() << " "
                                        << QDebug::toString(enabledCommands(frame)).toStdString();
    }
    // A Set greys them while it is out; its answer brings them back.
    CConfigTableView *hosts = view(frame);
    ASSERT_NE(hosts, nullptr);
    // AddRow returns the new row's index, or a negative number when it refuses; the row stays
    // pending until Set.
    ASSERT_GE(hosts->AddRow("10.0.0.9\terror"), 0);
    frame->OnCommand(102);
    // Straight after Set, before any answer can arrive, no command is enabled.
    EXPECT_EQ(enabledCommands(frame), QList<int>());
    // Once the answer is in, the commands are back to the Log Hosts set.
    EXPECT_TRUE(settled(cases[4].enabled)) << QDebug::toString(enabledCommands(frame)).toStdString();
    EXPECT_FALSE(hosts->IsModified());
}

// An authorization row's index holds the modem's MAC address as its six octets: the row shows the
// MAC the device serves in that row, and the expiry as a date and time.
TEST_F(CfgViews, AuthorizationRowsShowTheModemsMacAndTheirExpiry)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    ASSERT_NE(frame, nullptr);
    choose(frame, "Authorizaton");
    CConfigTableView *auth = view(frame);
    ASSERT_NE(auth, nullptr);
    QStringList served;
    // With -Ox the octet strings print as hex; all after the OID, with spaces and quotes removed
    // and upper-cased, is one run of hex digits, the form each row's second cell must take.
    for (const QString &line : snmp(sim, "snmpwalk", {"-Ox", "1.3.6.1.2.1.10.127.5.1.2.2.1.1"}).split(u'\n', Qt::SkipEmptyParts))
        served << line.section(u' ', 1).remove(u' ').remove(u'"').trimmed().toUpper();
    ASSERT_EQ(served.size(), 2) << served.join(u',').toStdString();
    // The view shows every row the device serves and no more.
    ASSERT_EQ(auth->GetRowCount(), served.size());
    for (int i = 0; i < auth->GetRowCount(); ++i) {
        // Rows are compared with the walk's lines by position, so the view must keep walk order.
        const QStringList cells = auth->GetRowText(i).split(u'\t');
        ASSERT_GT(cells.size(), 4) << auth->GetRowText(i).toStdString();
        EXPECT_EQ(cells[1].toStdString(), served[i].toStdString()) << "CM MAC of row " << i;
        // Both simulated rows share one expiry, written in this exact text, spaces included.
        EXPECT_EQ(cells[4].toStdString(), "14/12/2026 , 12:0:0 ") << "Expires of row " << i;
    }
}

TEST_F(CfgViews, SnmpHostsAreCreatedAndDeleted)
{
    SimPeer sim;
    auto [frame, hosts] = openNode(sim, "SNMP Hosts");
    ASSERT_NE(hosts, nullptr);
    ASSERT_EQ(hosts->GetRowCount(), 2);
    // DisplayCellText is what the table paints and GetRowText the stored cells, so the community
    // is masked on screen but kept as data.
    EXPECT_EQ(hosts->DisplayCellText(0, 0), "******") << "communities do not show";
    EXPECT_EQ(hosts->GetRowText(0), "public\t10.0.0.20\treadOnly");

    answerNextDialog([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "SNMP Host Configuration");
        // The community field of the dialog is a password field.
        EXPECT_EQ(qobject_cast<QLineEdit *>(childById(d, 571))->echoMode(), QLineEdit::Password);
        QStringList captions;
        for (const QLabel *label : d->findChildren<QLabel *>())
            captions << label->text();
        // The caption is matched with its surrounding spaces, as the label holds it.
        EXPECT_TRUE(captions.contains(" Access ")) << captions.join('|').toStdString();
        setText(d, 571, "ops");
        setText(d, 590, "10.0.0.99");
        qobject_cast<QRadioButton *>(childById(d, 963))->setChecked(true);
        return true;
    });
    // New opens the dialog answered above and, on OK, adds the row only locally: three rows,
    // nothing sent yet.
    frame->OnCommand(1063);
    ASSERT_EQ(hosts->GetRowCount(), 3);
    // Set sends the pending row; the idle wait lets its answer arrive before the device is
    // queried.
    frame->OnCommand(102);
    waitIdle(frame);
    // Instance of the new row in the device's table, built from the community and address given in
    // the dialog.
    const QString instance = "3.111.112.115.10.0.0.99";
    EXPECT_TRUE(snmp(sim, "snmpget", {"1.3.6.1.4.1.32473.3.3.1.4." + instance}).contains(" 1")) << "row active";
    // Column 3 holds the value 2 that the radio button checked above must send; endsWith makes the
    // match exact.
    EXPECT_TRUE(snmp(sim, "snmpget", {"1.3.6.1.4.1.32473.3.3.1.3." + instance}).endsWith(" 2\n"));

    // Tick the two rows there were, delete, set: both gone.
    frame->OnCommand(1068);
    waitIdle(frame);
    ASSERT_EQ(hosts->GetRowCount(), 3);
    // Every row except the one made above is ticked: the two the simulator started with.
    for (int i = 0; i < hosts->GetRowCount(); ++i)
        if (!hosts->GetRowText(i).startsWith("ops"))
            hosts->Engine().SetCheckState(i, ROW_CHECK_ON);
    // Delete only marks the ticked rows; the Set after it removes them from the device.
    frame->OnCommand(1064);
    frame->OnCommand(102);
    waitIdle(frame);
    const QString walk = snmp(sim, "snmpwalk", {"1.3.6.1.4.1.32473.3.3.1.4"});
    EXPECT_FALSE(walk.contains("10.0.0.20")) << walk.toStdString();
    EXPECT_FALSE(walk.contains("10.0.0.21")) << walk.toStdString();
    EXPECT_TRUE(walk.contains("10.0.0.99")) << walk.toStdString();
}

TEST_F(CfgViews, AnUnchangedEditLeavesNothingPendingAndAChangeSetsOnlyItsCell)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    // The drop-down lists of each dialog: their choices in the order shown (sorted, but for PPP
    // Authentication, which keeps the dictionary's order), and the choice the edited row selects.
    struct ListCase
    {
        int id;
        QStringList shown;
        QString selected;
    };
    struct NodeCase
    {
        const char *node;
        QList<ListCase> lists;
    };
    // Nodes with no lists are checked only for an unchanged edit; the lists named are found by
    // control id.
    const QList<NodeCase> cases = {
        {"Attributes", {}},
        {"Authorizaton", {}},
        {"TEK Table", {}},
        {"Downstream Channel Details",
         {{1540, {"other", "qam256", "qam64", "unknown"}, "qam64"},
          {1541,
           {"other", "taps128Increment1", "taps16Increment8", "taps32Increment4", "taps64Increment2", "taps8Increment16", "unknown"},
           "taps32Increment4"}}},
        {"MAC Details", {}},
        {"Upstream Channel Details", {}},
        {"Upstream Channel Korvel Ext. Details", {}},
        {"Upstream Frequency Change", {}},
        {"Modulation Profile Details",
         {{1027, {"initialRanging", "longData", "periodicRanging", "request", "requestData", "shortData"}, "initialRanging"},
          {1029, {"other", "qam128", "qam16", "qam32", "qam64", "qam8", "qpsk"}, "qpsk"},
          {1028, {"false", "true"}, "false"},
          {1030, {"false", "true"}, "false"},
          {1031, {"false", "true"}, "true"},
          {1026, {"active", "createAndGo", "createAndWait", "destroy", "notInService", "notReady"}, "active"}}},
        {"Burst Profile Details", {{1029, {"disabled", "enabled"}, "enabled"}}},
        {"Chassis Connection Details", {{1009, {"connect", "disconnect", "none"}, "none"}}},
        {"Service Providers Information", {{1297, {"pap", "chap", "none"}, "chap"}, {1027, {"no", "yes"}, "yes"}}},
        {"IP Routes", {}},
        {"Log Hosts", {{1019, {"alert", "critical", "debug", "emergency", "error", "info", "notice", "warning"}, "info"}}},
        {"TFTP Clients", {{1027, {"read", "readWrite", "write"}, "readWrite"}}},
    };
    for (const NodeCase &c : cases) {
        const char *node = c.node;
        choose(frame, node);
        CConfigTableView *v = view(frame);
        ASSERT_NE(v, nullptr) << node;
        // Row 1 is edited, so each table must offer at least two rows.
        ASSERT_GT(v->GetRowCount(), 1) << node;
        select(v, 1);
        ASSERT_EQ(v->GetSelectedRow(), 1) << node;
        // Boxes from earlier nodes are cleared so any counted here come from this edit.
        clearRecordedMessageBoxes();
        const QString before = v->GetRowText(1);
        // The action runs inside the Edit command below, while c is still the current case, so
        // capturing it by reference is enough.
        answerNextDialog([&c](QDialog *d) {
            for (const ListCase &list : c.lists) {
                auto *combo = qobject_cast<QComboBox *>(childById(d, list.id));
                if (!combo) {
                    ADD_FAILURE() << c.node << ": no list " << list.id;
                    continue;
                }
                QStringList shown;
                for (int i = 0; i < combo->count(); ++i)
                    shown << combo->itemText(i);
                EXPECT_EQ(shown, list.shown) << c.node << " " << list.id;
                EXPECT_EQ(combo->currentText(), list.selected) << c.node << " " << list.id;
            }
            return true;
        });
        frame->OnCommand(1219);
        // value(0) gives an empty record when no box was recorded, so the message can be built
        // either way.
        EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << node << ": " << recordedMessageBoxes().value(0).text.toStdString();
        EXPECT_FALSE(v->IsModified()) << node << ": " << before.toStdString() << " -> " << v->GetRowText(1).toStdString();
    }

    choose(frame, "Modulation Profile Details");
    CConfigTableView *profiles = view(frame);
    select(profiles, 0);
    // A walk of the table before and after the Set shows which cells the Set touched.
    const QString before = snmp(sim, "snmpwalk", {"1.3.6.1.2.1.10.127.1.3.5"});
    answerNextDialog([](QDialog *d) {
        EXPECT_EQ(textOf(d, 572), "64");
        setText(d, 572, "128");
        // Chosen among sorted choices, the type still sends its own value, not its place.
        auto *type = qobject_cast<QComboBox *>(childById(d, 1029));
        // qam64 sits at index 4 among the sorted choices shown, yet must go as 6, as the expected
        // walk lines below require.
        type->setCurrentIndex(type->findText("qam64"));
        return true;
    });
    frame->OnCommand(1219);
    EXPECT_TRUE(profiles->IsModified());
    frame->OnCommand(102);
    waitIdle(frame);
    const QString after = snmp(sim, "snmpwalk", {"1.3.6.1.2.1.10.127.1.3.5"});
    QStringList changed;
    // Both walks have the same rows and columns, so they line up line by line and only altered
    // cells differ.
    const QStringList a = before.split('\n'), b = after.split('\n');
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            changed << b[i];
    // Exactly two cells changed, the type to 6 and the edited field to 128; any other cell resent
    // with a new value would show here too.
    EXPECT_EQ(changed, QStringList({".1.3.6.1.2.1.10.127.1.3.5.1.4.1.1 6", ".1.3.6.1.2.1.10.127.1.3.5.1.5.1.1 128"}));
}

TEST_F(CfgViews, ServiceProvidersHideDeletedRowsAndClearMinusOne)
{
    SimPeer sim;
    auto [frame, providers] = openNode(sim, "Service Providers Information");
    ASSERT_NE(providers, nullptr);
    const QStringList shown = rows(providers);
    // Rows whose status reads deleted are left out of the view.
    ASSERT_EQ(shown.size(), 2) << "the deleted provider is not listed";
    EXPECT_TRUE(shown[0].startsWith("1\tNorthnet"));
    // Column 7 is masked when painted but kept whole in the row text, as with the SNMP hosts'
    // communities.
    EXPECT_EQ(providers->DisplayCellText(0, 7), "******");
    EXPECT_EQ(providers->GetRowText(0).section('\t', 7, 7), "s3cr3t");

    select(providers, 1); // threshold -1, hop count 2
    answerNextDialog([](QDialog *d) {
        EXPECT_EQ(textOf(d, 1415), "") << "threshold -1 shows empty";
        EXPECT_EQ(textOf(d, 1476), "2");
        // Fields 1411 and 1415 change; the hop count in 1476 is left alone.
        setText(d, 1411, "Valedial Two");
        setText(d, 1415, "4");
        return true;
    });
    frame->OnCommand(1219);
    frame->OnCommand(102);
    waitIdle(frame);
    EXPECT_TRUE(snmp(sim, "snmpget", {"1.3.6.1.4.1.32473.3.11.1.2.2"}).contains("Valedial Two"));
    // The threshold typed into the emptied field goes to the device as 4.
    EXPECT_TRUE(snmp(sim, "snmpget", {"1.3.6.1.4.1.32473.3.11.1.6.2"}).endsWith(" 4\n"));
}

TEST_F(CfgViews, AClassOfServiceStartsAsCreateAndGo)
{
    SimPeer sim;
    auto [frame, classes] = openNode(sim, "Class of Service");
    ASSERT_NE(classes, nullptr);
    const int before = classes->GetRowCount();
    answerNextDialog([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Class of Service ");
        // A new class starts with status createAndGo, both bandwidths 0 and QoS no.
        EXPECT_EQ(textOf(d, 1299), "createAndGo");
        EXPECT_FALSE(childById(d, 1299)->isEnabled()) << "a new row keeps its status";
        EXPECT_EQ(textOf(d, 1297), "0");
        EXPECT_EQ(textOf(d, 1298), "0");
        EXPECT_EQ(textOf(d, 1301), "no");
        setText(d, 1296, "silver");
        // 15999 lies just below the lowest nonzero value the message allows, so OK shows that
        // message and the dialog stays; answerNextDialog then rejects it.
        setText(d, 1297, "15999"); // refused: the dialog stays, its box is answered
        return true;
    });
    clearRecordedMessageBoxes();
    // The range message is dismissed with OK.
    answer = IDOK;
    frame->OnCommand(1063);
    ASSERT_FALSE(recordedMessageBoxes().isEmpty());
    EXPECT_EQ(recordedMessageBoxes()[0].text, "The valid values are 0 (no-limit) and 16000-1500000");
    // The refused dialog added no row.
    EXPECT_EQ(classes->GetRowCount(), before);

    answerNextDialog([](QDialog *d) {
        setText(d, 1296, "silver");
        // 16000 is the lowest nonzero value allowed, so this time OK closes the dialog and a row
        // is added.
        setText(d, 1297, "16000");
        return true;
    });
    frame->OnCommand(1063);
    ASSERT_EQ(classes->GetRowCount(), before + 1);
    frame->OnCommand(102);
    waitIdle(frame);
    const QString walk = snmp(sim, "snmpwalk", {"1.3.6.1.4.1.32473.3.2.1.3"});
    // The walk line carries the instance made from the name typed and the value 16000 the Set
    // sent.
    EXPECT_TRUE(walk.contains(".115.105.108.118.101.114 16000")) << walk.toStdString();

    // The same dialog edits a row next: there the row status can be changed. Both lists show their
    // choices sorted and select the row's.
    select(classes, 0);
    bool statusEnabled = false;
    QStringList statuses, qos;
    answerNextDialog([&](QDialog *d) {
        statusEnabled = childById(d, 1299)->isEnabled();
        // Both lists are read alike: their choices in order, then a marker line with the selected
        // choice.
        for (auto [id, shown] : {std::pair{1299, &statuses}, std::pair{1301, &qos}}) {
            auto *combo = qobject_cast<QComboBox *>(childById(d, id));
            for (int i = 0; i < combo->count(); ++i)
                *shown << combo->itemText(i);
            *shown << "selected " + combo->currentText();
        }
        // Cancel: reading the dialog changes nothing.
        return false;
    });
    frame->OnCommand(1219);
    EXPECT_TRUE(statusEnabled) << "in Edit mode the row status can be changed";
    EXPECT_EQ(statuses, QStringList({"active", "createAndGo", "createAndWait", "destroy", "notInService", "notReady",
                                     "selected active"}));
    EXPECT_EQ(qos, QStringList({"no", "yes", "selected yes"}));
}

TEST_F(CfgViews, TheWindowKeepsItsDevice)
{
    SimPeer a;
    SimPeer b;
    CTVMConfigFrame *frame = open(a);
    choose(frame, "SNMP Trap Hosts");
    // The current device changes after the window opened; the window keeps talking to a.
    app->SetCurrentDevice(b.target(), b.writeCommunity()); // another device becomes current
    answerNextDialog([](QDialog *d) {
        setText(d, 571, "alarms");
        setText(d, 590, "10.0.0.77");
        return true;
    });
    frame->OnCommand(1063);
    frame->OnCommand(102);
    waitIdle(frame);
    // The new trap host reached a and not b.
    EXPECT_TRUE(snmp(a, "snmpwalk", {"1.3.6.1.4.1.32473.3.4.1.2"}).contains("10.0.0.77"));
    EXPECT_FALSE(snmp(b, "snmpwalk", {"1.3.6.1.4.1.32473.3.4.1.2"}).contains("10.0.0.77"));
}

TEST_F(CfgViews, ArpAndRouteRowsDeletedByTypeInvalidAreGone)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    // Each case pairs a node with an OID of the row ticked for deletion, the one that must be gone
    // afterwards.
    for (const auto &[node, gone] : {std::pair<QString, QString>{"ARP Info", "1.3.6.1.2.1.4.22.1.3.1.10.0.0.2"},
                                     std::pair<QString, QString>{"IP Routes", "1.3.6.1.2.1.4.21.1.7.10.0.0.0"}}) {
        choose(frame, node);
        CConfigTableView *v = view(frame);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->CheckBoxesShown());
        // Row 1 is ticked through the view's engine, as a click on its box would.
        v->Engine().SetCheckState(1, ROW_CHECK_ON);
        frame->OnCommand(1064);
        frame->OnCommand(102);
        waitIdle(frame);
        // The tool's wording for a missing object varies, so either noSuchName or a No Such text
        // counts as gone.
        EXPECT_TRUE(snmp(sim, "snmpget", {gone}).contains("noSuchName") || snmp(sim, "snmpget", {gone}).contains("No Such"))
            << node.toStdString() << snmp(sim, "snmpget", {gone}).toStdString();
    }
}

TEST_F(CfgViews, ArpInterfacesShowAsNamesAndNewRowsReachTheDevice)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    CArpListView *arp = openArp(frame);
    ASSERT_NE(arp, nullptr);
    EXPECT_EQ(arp->FindEthernetIfIndex(), "1");
    EXPECT_EQ(arp->FindCableIfIndex(), "2");
    // Row 0 starts with interface index 1, which the dialog must show by name.
    ASSERT_TRUE(arp->GetRowText(0).startsWith("1\t10.0.0.1"));
    select(arp, 0);
    answerNextDialog([](QDialog *d) {
        EXPECT_EQ(textOf(d, 1027), "eth:1");
        return true;
    });
    frame->OnCommand(1219);
    // An edit that only turned the index into a name and back leaves the row unchanged.
    EXPECT_FALSE(arp->IsModified());
    // Two rows made through the dialog, one per interface name, then Set.
    const int before = arp->GetRowCount();
    // Per row: interface name chosen, address and MAC typed, the expected instance, and the MAC as
    // the tool prints its octets.
    struct NewRow
    {
        const char *name, *address, *mac, *instance, *wireMac;
    } const added[] = {
        {"eth:1", "10.0.0.50", "00-10-A4-00-00-50", "1.10.0.0.50", "00 10 A4 00 00 50"},
        {"qam:1", "10.1.0.60", "00-10-A4-00-00-60", "2.10.1.0.60", "00 10 A4 00 00 60"},
    };
    for (const NewRow &r : added) {
        answerNextDialog([&r](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), "Update ARP Table");
            qobject_cast<QComboBox *>(childById(d, 1027))->setCurrentText(r.name);
            setText(d, 1458, r.address);
            setText(d, 1457, r.mac);
            return true;
        });
        frame->OnCommand(1063);
    }
    // Both rows are added locally; the rows are printed if the count is off.
    ASSERT_EQ(arp->GetRowCount(), before + 2) << rows(arp).join('|').toStdString();
    clearRecordedMessageBoxes();
    frame->OnCommand(102);
    waitIdle(frame);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << recordedMessageBoxes().value(0).text.toStdString();
    EXPECT_FALSE(arp->IsModified()) << "the device took both rows";
    // The instance is the interface index and the address: "eth:1" went as 1, "qam:1" as 2.
    for (const NewRow &r : added) {
        const QString instance = QString::fromLatin1(r.instance);
        // Column 2 holds the MAC, printed by the tool as hex octets separated by spaces.
        const QString mac = snmp(sim, "snmpget", {"1.3.6.1.2.1.4.22.1.2." + instance});
        EXPECT_TRUE(mac.contains(r.wireMac)) << r.name << ": " << mac.toStdString();
        const QString type = snmp(sim, "snmpget", {"1.3.6.1.2.1.4.22.1.4." + instance});
        EXPECT_TRUE(type.endsWith(" 4\n")) << r.name << ": a new entry is static: " << type.toStdString();
    }
    // A fresh walk lists them under their interface index.
    frame->OnCommand(1068);
    waitIdle(frame);
    const QString listed = rows(arp).join('|');
    // Listed rows show the interface as its index and the type as static, not the dialog's names.
    EXPECT_TRUE(listed.contains("1\t10.0.0.50\t00-10-A4-00-00-50\tstatic")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("2\t10.1.0.60\t00-10-A4-00-00-60\tstatic")) << listed.toStdString();
}

TEST_F(CfgViews, ArpRowsMadeInTheDialogReachTheDevice)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    CArpListView *arp = openArp(frame);
    ASSERT_NE(arp, nullptr);
    struct Made
    {
        const char *name;
        const char *ifIndex;
        const char *address;
        const char *mac;
    };
    // Per row: the name in the dialog, the index it maps to, address and MAC.
    const Made made[] = {{"eth:1", "1", "10.0.0.77", "00-10-A4-00-00-77"}, {"qam:1", "2", "10.1.0.78", "00-10-A4-00-00-78"}};
    for (const Made &m : made) {
        answerNextDialog([&m](QDialog *d) {
            qobject_cast<QComboBox *>(childById(d, 1027))->setCurrentText(QLatin1String(m.name));
            setText(d, 1458, QLatin1String(m.address));
            setText(d, 1457, QLatin1String(m.mac));
            return true;
        });
        frame->OnCommand(1063);
    }
    ASSERT_TRUE(arp->IsModified());
    frame->OnCommand(102);
    waitIdle(frame);
    EXPECT_FALSE(arp->IsModified());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    // Each row is the interface's index and the address (its instance), the MAC address, and a
    // static entry.
    for (const Made &m : made) {
        const QString instance = QStringLiteral("%1.%2").arg(QLatin1String(m.ifIndex), QLatin1String(m.address));
        // The tool prints the octets in hex with spaces and one trailing space inside the quotes,
        // so dashes become spaces and a space is added.
        const QString mac = QString::fromLatin1(m.mac).replace(u'-', u' ') + u' ';
        // Both columns are read in one request and the whole output compared, so a wrong order or
        // an extra line fails too.
        EXPECT_EQ(snmp(sim, "snmpget", {"1.3.6.1.2.1.4.22.1.2." + instance, "1.3.6.1.2.1.4.22.1.4." + instance}).toStdString(),
                  QStringLiteral(".1.3.6.1.2.1.4.22.1.2.%1 \"%2\"\n.1.3.6.1.2.1.4.22.1.4.%1 4\n").arg(instance, mac).toStdString())
            << m.name;
    }
    // Read again: the rows are the device's.
    frame->OnCommand(1068);
    waitIdle(frame);
    const QString listed = rows(arp).join('|');
    for (const Made &m : made)
        EXPECT_TRUE(listed.contains(QStringLiteral("%1\t%2\t%3").arg(QLatin1String(m.ifIndex), QLatin1String(m.address), QLatin1String(m.mac))))
            << listed.toStdString();
}

TEST_F(CfgViews, ADroppingDeviceTimesOutAndKeepsThePendingRows)
{
    // This simulator never answers.
    SimPeer sim(SimPeer::Options().drop());
    app->SetCurrentDevice(sim.target(), sim.writeCommunity());
    // Opened directly instead of through open(), so the test watches the status line without first
    // waiting for an idle view.
    auto *frame = qobject_cast<CTVMConfigFrame *>(app->OpenDeviceWindow(40158));
    ASSERT_NE(frame, nullptr);
    // The time-out text may take long to appear, so the wait allows up to 60 s.
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->GetStatusText().startsWith("Timed out"); }, 60000));
    EXPECT_TRUE(frame->GetStatusText().startsWith("Timed out while communicating to the CTV at : "));
    // Every request of the view (the table's walk, the interface list's) times out; then the
    // commands come back.
    EXPECT_TRUE(QTest::qWaitFor([frame] { return frame->IsCommandEnabled(1068); }, 60000)) << "commands come back";
}

TEST_F(CfgViews, ARefusedSetShowsTheObjectAndKeepsTheRow)
{
    // Every set of an object under this prefix is answered with badValue.
    SimPeer sim(SimPeer::Options().error("1.3.6.1.4.1.32473.3.4.1", "badValue"));
    auto [frame, traps] = openNode(sim, "SNMP Trap Hosts");
    answerNextDialog([](QDialog *d) {
        setText(d, 571, "alarms");
        setText(d, 590, "10.0.0.77");
        return true;
    });
    // New adds the trap host locally; only the Set below reaches the device.
    frame->OnCommand(1063);
    clearRecordedMessageBoxes();
    answer = IDOK;
    frame->OnCommand(102);
    // The refusal arrives asynchronously, so the box is waited for.
    ASSERT_TRUE(QTest::qWaitFor([] { return !recordedMessageBoxes().isEmpty(); }, 30000));
    // The box text holds a line break followed by @ and names the refused object.
    EXPECT_TRUE(recordedMessageBoxes()[0].text.contains("\n@")) << recordedMessageBoxes()[0].text.toStdString();
    EXPECT_TRUE(recordedMessageBoxes()[0].text.contains("1.3.6.1.4.1.32473.3.4.1"));
    waitIdle(frame);
    EXPECT_TRUE(traps->IsModified()) << "what the device did not take stays pending";
}

TEST_F(CfgViews, ClosingOrSwitchingDuringADelayedWalkIsClean)
{
    // Every answer comes 300 ms late, so walks are still out when the test acts.
    SimPeer sim(SimPeer::Options().delay(300));
    app->SetCurrentDevice(sim.target(), sim.writeCommunity());
    auto *frame = qobject_cast<CTVMConfigFrame *>(app->OpenDeviceWindow(40158));
    ASSERT_NE(frame, nullptr);
    QString node = "Users";
    // Users replaces the first tab while that tab's walk is still out.
    sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&node)); // mid-walk
    // A QPointer turns null when its widget is deleted, which is how the replacement is observed.
    const QPointer<QWidget> users = frame->GetActiveTabView();
    ASSERT_TRUE(users);
    QString again = "Sessions";
    sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&again));
    const QPointer<QWidget> sessions = frame->GetActiveTabView();
    ASSERT_TRUE(sessions);
    EXPECT_TRUE(users.isNull()) << "replaced with its walk out";
    // Lets the Sessions view send its requests before the window closes.
    QTest::qWait(100);
    const QPointer<CTVMConfigFrame> closed = frame;
    // Closing the window takes its views with it while their answers are still on the way.
    frame->close();
    // The late answers arrive for views that are gone, and nobody hears of them.
    ASSERT_TRUE(awaitEarlierAnswers(sim, sim.readCommunity()));
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(sessions.isNull());
    // The answers that reached deleted views raised no message box.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    // No window is left in the main frame's MDI area.
    EXPECT_TRUE(app->MainFrame()->mdiArea()->subWindowList().isEmpty());
}

TEST_F(CfgViews, PendingRowsAreAskedAboutBeforeAnotherNode)
{
    SimPeer sim;
    auto [frame, tftp] = openNode(sim, "TFTP Clients");
    answerNextDialog([](QDialog *d) {
        setText(d, 1228, "10.0.0.45");
        return true;
    });
    frame->OnCommand(1063);
    ASSERT_TRUE(tftp->IsModified());
    clearRecordedMessageBoxes();
    answer = IDYES;
    // Choosing another node with a row pending asks first, and the answer is Yes.
    choose(frame, "Users");
    EXPECT_EQ(view(frame), tftp) << "Yes: the Set goes and the view stays";
    ASSERT_FALSE(recordedMessageBoxes().isEmpty());
    EXPECT_EQ(recordedMessageBoxes()[0].text, "Changes were made, do you want to set the values ?");
    // The Set is waited for before the device is queried.
    waitIdle(frame);
    EXPECT_TRUE(snmp(sim, "snmpwalk", {"1.3.6.1.4.1.32473.3.5.1.3"}).contains("10.0.0.45"));

    answerNextDialog([](QDialog *d) {
        setText(d, 1228, "10.0.0.46");
        return true;
    });
    frame->OnCommand(1063);
    // This time No drops the pending row.
    answer = IDNO;
    choose(frame, "Users");
    EXPECT_EQ(CKORVELSEC3DTabWnd::LabelOf(view(frame)), "Users") << "No: the rows go, the new node opens";
    // The dropped row never reached the device.
    EXPECT_FALSE(snmp(sim, "snmpwalk", {"1.3.6.1.4.1.32473.3.5.1.3"}).contains("10.0.0.46"));
    EXPECT_FALSE(frame->IsCommandEnabled(1063)) << "read-only view";
    EXPECT_FALSE(frame->IsCommandEnabled(102));
    EXPECT_FALSE(view(frame)->CheckBoxesShown());
}

// ---- Network tables ----------------------------------------------------------------------------

// Each node opens its view, which walks its table: the interface views their interface rows, the
// IP network views only the networks of their interface, the services view every service.
TEST_F(CfgViews, TheNetworkNodesOpenTheirViews)
{
    SimPeer sim;
    CTVMConfigFrame *frame = open(sim);
    ASSERT_NE(frame, nullptr);
    // Per case: node, first cells of its rows in walk order, commands once settled, and whether
    // check boxes show.
    struct Case
    {
        const char *node;
        QStringList firstCells; // of the rows, in walk order
        QList<int> enabled;
        bool boxes;
    } cases[] = {
        {"Ethernet", {"eth:1"}, {1068, 102, 1219, 457, 1066}, false},
        {"Cable Downstream", {"qam:1", "qam:2"}, {1068, 102, 1219, 457, 1066}, false},
        {"Ethernet IP Networks", {"lan", "backup"}, {1068, 102, 1063, 1219, 1064, 457, 1066}, true},
        {"Cable IP Networks", {"cable-a", "cable-b"}, {1068, 102, 1063, 1219, 1064, 457, 1066}, true},
        {"Network Services", {"http", "snmp", "tftp", "telnet"}, {1068, 457, 1066}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        choose(frame, c.node);
        CConfigTableView *v = view(frame);
        ASSERT_NE(v, nullptr) << "the node opens nothing";
        EXPECT_EQ(CKORVELSEC3DTabWnd::LabelOf(v), c.node);
        // The last-updated text appears only once the walk has finished.
        EXPECT_TRUE(frame->GetStatusText().startsWith("Last updated at ")) << frame->GetStatusText().toStdString();
        QStringList first;
        for (const QString &row : rows(v))
            first << row.section('\t', 0, 0);
        EXPECT_EQ(first, c.firstCells) << rows(v).join('|').toStdString();
        // Commands may change as requests end, so they are waited for up to 5 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return enabledCommands(frame) == c.enabled; }, 5000))
            << QDebug::toString(enabledCommands(frame)).toStdString();
        EXPECT_EQ(v->CheckBoxesShown(), c.boxes);
    }
    // A double click on a service opens no dialog.
    CConfigTableView *services = view(frame);
    bool opened = false;
    // If the double click opened a modal dialog, the click would block in it and this timer would
    // fire inside, note it and close it; with no dialog it fires in the wait below and finds
    // nothing.
    QTimer::singleShot(0, [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    QTest::mouseDClick(services->viewport(), Qt::LeftButton, {}, services->visualRect(services->model()->index(0, 0)).center());
    // Lets the queued timer run when no dialog blocked.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
}

TEST_F(CfgViews, ACableIpNetworkMadeInItsViewReachesTheDeviceOnQam1)
{
    SimPeer sim;
    auto [frame, networks] = openNode(sim, "Cable IP Networks");
    ASSERT_NE(networks, nullptr);
    const int before = networks->GetRowCount();
    answerNextDialog([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Cable IP Network Configuration");
        // The interface field exists in this dialog but is hidden.
        EXPECT_TRUE(childById(d, 571)->isHidden());
        setText(d, 1402, "cable-c");
        // What is typed into the hidden field does not count: the row below still reads qam:1.
        setText(d, 571, "eth:1"); // whatever the hidden edit held
        setText(d, 1403, "10.4.0.254/255.255.0.0");
        auto *frameType = qobject_cast<QComboBox *>(childById(d, 1102));
        frameType->setCurrentIndex(frameType->findText("SNAP"));
        return true;
    });
    frame->OnCommand(1063);
    ASSERT_EQ(networks->GetRowCount(), before + 1) << rows(networks).join('|').toStdString();
    // Cells: name, interface, address with mask, frame type.
    EXPECT_TRUE(rows(networks).contains("cable-c\tqam:1\t10.4.0.254/255.255.0.0\tSNAP")) << rows(networks).join('|').toStdString();
    clearRecordedMessageBoxes();
    frame->OnCommand(102);
    waitIdle(frame);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << recordedMessageBoxes().value(0).text.toStdString();
    EXPECT_FALSE(networks->IsModified());
    // Instance of the row named cable-c in the device's table.
    const QString instance = ".7.99.97.98.108.101.45.99";
    const QString walk = snmp(sim, "snmpwalk", {"1.3.6.1.4.1.32473.3.41.1"});
    // Column 2 holds the interface, 3 address and mask, 4 the frame type sent as 2 for SNAP, and 9
    // the value 1.
    for (const QString &cell : {".2" + instance + " \"qam:1\"", ".3" + instance + " \"10.4.0.254/255.255.0.0\"",
                                ".4" + instance + " 2", ".9" + instance + " 1"})
        EXPECT_TRUE(walk.contains(".1.3.6.1.4.1.32473.3.41.1" + cell)) << cell.toStdString() << "\n" << walk.toStdString();
    // It shows under its own interface only.
    choose(frame, "Ethernet IP Networks");
    // The Ethernet view lists only rows on eth:1, so cable-c is not among them.
    EXPECT_FALSE(rows(view(frame)).join('|').contains("cable-c"));
}

// A new Ethernet network cannot run PPP or Frame Relay: the dialog beeps, says so and stays; an
// existing one keeps the frame it has.
TEST_F(CfgViews, PppIsRefusedForANewEthernetNetworkOnly)
{
    SimPeer sim;
    auto [frame, networks] = openNode(sim, "Ethernet IP Networks");
    ASSERT_NE(networks, nullptr);
    ASSERT_EQ(networks->GetRowCount(), 2);
    // The refusal box is dismissed with OK.
    answer = IDOK;
    for (const char *frameText : {"PPP", "Frame Relay"}) {
        SCOPED_TRACE(frameText);
        clearRecordedMessageBoxes();
        clearRecordedBeeps();
        bool stayed = false;
        answerNextDialog([&](QDialog *d) {
            setText(d, 1090, "wan");
            setText(d, 1100, "192.168.9.1/255.255.255.0");
            auto *frameType = qobject_cast<QComboBox *>(childById(d, 1102));
            frameType->setCurrentIndex(frameType->findText(frameText));
            // The click runs the dialog's OK check at once; the fixture answers its box, so the
            // click returns with the dialog still up, and returning false then cancels it.
            qobject_cast<QPushButton *>(childById(d, 1))->click();
            stayed = d->isVisible();
            return false;
        });
        frame->OnCommand(1063);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(recordedBeeps(), 1);
        ASSERT_EQ(recordedMessageBoxes().size(), 1);
        EXPECT_EQ(recordedMessageBoxes()[0].text,
                  "The selected frame type is invalid for a IP network that is being configured to run on the LAN "
                  "interface. You can setect either EthernetII, or SNAP.");
        // The refused dialog added no row.
        EXPECT_EQ(networks->GetRowCount(), 2);
    }

    // Edit: "backup" runs PPP; its identity is fixed, its other settings change.
    clearRecordedMessageBoxes();
    clearRecordedBeeps();
    select(networks, 1);
    ASSERT_TRUE(networks->GetRowText(1).startsWith("backup\teth:1\t192.168.2.10/255.255.255.0\tPPP"));
    QList<bool> identityEnabled;
    answerNextDialog([&](QDialog *d) {
        // The name, address and frame type fields are read for whether they can be edited.
        for (int id : {1090, 1100, 1102})
            identityEnabled << childById(d, id)->isEnabled();
        EXPECT_EQ(textOf(d, 1102), "PPP");
        qobject_cast<QCheckBox *>(childById(d, 1221))->setChecked(true); // Split Horizon, the sixth box: 32
        setText(d, 1103, "1400");
        return true;
    });
    frame->OnCommand(1219);
    EXPECT_EQ(identityEnabled, QList<bool>({false, false, false}));
    // Editing an existing PPP network raises no refusal and no beep.
    EXPECT_EQ(recordedBeeps(), 0);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    EXPECT_TRUE(networks->IsModified());
    frame->OnCommand(102);
    waitIdle(frame);
    const QString instance = ".6.98.97.99.107.117.112";
    // Columns 6, 8 and 4 in one request: the box's 32, the 1400 typed, and the frame type that
    // could not be changed, reading 3.
    EXPECT_EQ(snmp(sim, "snmpget", {"1.3.6.1.4.1.32473.3.41.1.6" + instance, "1.3.6.1.4.1.32473.3.41.1.8" + instance,
                                    "1.3.6.1.4.1.32473.3.41.1.4" + instance})
                  .toStdString(),
              (".1.3.6.1.4.1.32473.3.41.1.6" + instance + " 32\n.1.3.6.1.4.1.32473.3.41.1.8" + instance +
               " 1400\n.1.3.6.1.4.1.32473.3.41.1.4" + instance + " 3\n")
                  .toStdString());
}

// The interface dialogs offer the filter files the CTV reads as "normal", and a chosen one reaches
// the interface's row.
TEST_F(CfgViews, TheEthernetEditOffersTheNormalFilterFiles)
{
    SimPeer sim;
    auto [frame, ethernet] = openNode(sim, "Ethernet");
    ASSERT_NE(ethernet, nullptr);
    // The Ethernet view reads the filter-file list into hidden rows; the test waits until all
    // three files are in.
    ASSERT_TRUE(QTest::qWaitFor([ethernet] { return ethernet->HiddenListRows().size() == 3; }, 30000))
        << ethernet->HiddenListRows().join('|').toStdString();
    select(ethernet, 0);
    // Choices of both filter lists: input 709 at index 0, 1028 at index 1.
    QStringList offered[2];
    answerNextDialog([&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Ethernet Interface Configuration");
        EXPECT_EQ(textOf(d, 1090), "eth:1");
        for (int i : {0, 1}) {
            auto *combo = qobject_cast<QComboBox *>(childById(d, i ? 1028 : 709));
            for (int k = 0; k < combo->count(); ++k)
                offered[i] << combo->itemText(k);
        }
        auto *input = qobject_cast<QComboBox *>(childById(d, 709));
        input->setCurrentIndex(input->findText("block-netbios.flt"));
        return true;
    });
    frame->OnCommand(1219);
    for (const QStringList &names : offered)
        EXPECT_EQ(names, QStringList({"block-netbios.flt", "default.flt", "{None}"})) << "broken.flt is invalid";
    ASSERT_TRUE(ethernet->IsModified());
    frame->OnCommand(102);
    waitIdle(frame);
    // The chosen name reaches the device in the eth:1 row's column.
    EXPECT_TRUE(snmp(sim, "snmpget", {"1.3.6.1.4.1.32473.3.43.1.2.5.101.116.104.58.49"}).contains("block-netbios.flt"));
}

// ---- Filter files ------------------------------------------------------------------------------

// The simulated CTV serving its filter files from a folder of the test, with its event log.
class FilterFiles : public CfgViews
{
protected:
    // The object set around each transfer: the logs expected below show 2 set before it and 3
    // after.
    static constexpr const char *kAction = "1.3.6.1.4.1.32473.3.6.2.0";

    // The simulator (its files in `files`) and the "Files" tab of its configuration window.
    void start(SimPeer::Options options = SimPeer::Options())
    {
        // The simulator serves files from the test's folder and keeps an event log.
        sim = std::make_unique<SimPeer>(options.files(files.path()).events());
        ASSERT_TRUE(sim->isReady());
        // When the simulator's TFTP server is not on port 69, its port is written to the console's
        // settings before the window opens, so transfers reach it.
        if (sim->tftpPort() != 69)
            profile::writeString(dir.file("TOVAPP.INI"), "TFTP", "Port", QString::number(sim->tftpPort()));
        frame = open(*sim);
        ASSERT_NE(frame, nullptr);
        choose(frame, "Filters");
        list = dynamic_cast<CFilterListView *>(view(frame));
        ASSERT_NE(list, nullptr);
    }

    // The filter-file sets and the transfers the simulator logged so far.
    QStringList events() const
    {
        // Only sets under the filter-file subtree and TFTP transfers are kept; other events, such
        // as walks, are dropped.
        QStringList lines = sim->events();
        lines.removeIf([](const QString &l) { return !l.startsWith("set 1.3.6.1.4.1.32473.3.6.") && !l.startsWith("tftp "); });
        return lines;
    }
    // The log line a set of the action object to this value leaves.
    static QString set(const char *action) { return QString("set %1 %2").arg(kAction, action); }

    // Runs New or Edit (of row) with script acting on the dialog; a dialog still open after 30 s
    // is cancelled so that the test ends. The view's rows after it.
    void run(int row, const std::function<void(CFilterFileDlg *)> &script)
    {
        // The script runs from a zero timer once the dialog's modal loop turns, as in
        // answerNextDialog.
        QTimer::singleShot(0, [script] {
            auto *dialog = dynamic_cast<CFilterFileDlg *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no filter-file dialog";
                return;
            }
            // The guard turns the 30 s cancel into nothing when the dialog is gone or closed.
            QPointer<CFilterFileDlg> guard(dialog);
            QTimer::singleShot(30000, [guard] {
                if (guard && guard->isVisible())
                    guard->OnCancel();
            });
            script(dialog);
        });
        // A negative row means New, otherwise Edit of that row; either call returns only after the
        // dialog closes.
        if (row < 0) {
            list->OnNew();
        } else {
            select(list, row);
            list->OnEdit();
        }
    }
    int rowOf(const QString &name) const
    {
        // First row whose first cell is the name, or -1.
        for (int i = 0; i < list->GetRowCount(); ++i)
            if (list->GetRowText(i).section('\t', 0, 0) == name)
                return i;
        return -1;
    }
    static QPlainTextEdit *textEdit(CFilterFileDlg *d) { return qobject_cast<QPlainTextEdit *>(childById(d, 571)); }
    static QPushButton *saveButton(CFilterFileDlg *d) { return qobject_cast<QPushButton *>(childById(d, 1267)); }
    // The exchange of the dialog is over and the operator may type.
    static bool waitDialogIdle(CFilterFileDlg *d)
    {
        // Idle alone does not count: name field 1090 must also be enabled.
        return QTest::qWaitFor([d] { return d->GetStep() == CFilterFileDlg::Idle && childById(d, 1090)->isEnabled(); }, 30000);
    }
    static void save(CFilterFileDlg *d) { saveButton(d)->click(); }

    // Folder the simulator serves; tests write and read it directly.
    TempDir files;
    // Held by pointer so a test can drop one simulator and start another.
    std::unique_ptr<SimPeer> sim;
    CTVMConfigFrame *frame = nullptr;
    CFilterListView *list = nullptr;
};

TEST_F(FilterFiles, ANewFileIsAddedStoredAndDeletedInThatOrder)
{
    // ASSERT_NO_FATAL_FAILURE ends the test when start failed an assertion.
    ASSERT_NO_FATAL_FAILURE(start());
    bool closedByItself = false;
    run(-1, [&](CFilterFileDlg *d) {
        setText(d, 1090, "new.flt");
        textEdit(d)->setPlainText("deny tcp any any eq 139\npermit ip any any\n");
        save(d);
        closedByItself = QTest::qWaitFor([d] { return !d->isVisible(); }, 30000);
    });
    EXPECT_TRUE(closedByItself);
    // Set 2, the store, set 3; the 42 is the stored size, 24 bytes of the first line plus 18 of
    // the second, line feeds included.
    EXPECT_EQ(events(), QStringList({set("2"), "tftp wrq new.flt netascii 42 ok", set("3")}));
    EXPECT_EQ(files.read("new.flt"), "deny tcp any any eq 139\npermit ip any any\n");
    EXPECT_NE(rowOf("new.flt"), -1);
    // The list's row holds the name and status only.
    EXPECT_EQ(list->GetRowText(rowOf("new.flt")), "new.flt\tnormal") << "the list's cells, no more";
    EXPECT_TRUE(list->IsModified()) << "pending until Set";
    frame->OnCommand(102);
    // The row settles once the Set's answer arrives.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !list->IsModified(); }, 10000)) << "Set settles the row";
    // The CTV took the file as a row of its table and its action is back at normal.
    const QString instance = ".7.110.101.119.46.102.108.116";
    // The file's row reads 1 in column 2, and the action object is back at 1 after the exchange.
    EXPECT_EQ(snmp(*sim, "snmpget", {"1.3.6.1.4.1.32473.3.6.1.2" + instance, kAction}).trimmed().toStdString(),
              (".1.3.6.1.4.1.32473.3.6.1.2" + instance + " 1\n." + kAction + " 1").toStdString());
}

// What the operator did not change goes back as the CTV had it: Latin-1, hard spaces, tabs, empty
// lines; a changed file keeps the bytes of the rest.
TEST_F(FilterFiles, EditShowsTheFetchedTextAndStoresItsBytes)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QByteArray original = "# r\xe9" "gle\xa0" "1\n\npermit\tip any any\n\xff\n";
    struct Case
    {
        // Per case: text appended before Save, null for none, and the bytes the file must then
        // hold.
        const char *typed; // appended to the text; null: nothing changed
        QByteArray stored;
    } cases[] = {
        {nullptr, original},
        {"deny ip any any\n", original + "deny ip any any\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "unchanged");
        // Written again each case, since the previous Save may have changed it.
        files.write("default.flt", original);
        QString shown;
        run(rowOf("default.flt"), [&](CFilterFileDlg *d) {
            EXPECT_FALSE(childById(d, 1090)->isEnabled()) << "name disabled until the fetch is over";
            ASSERT_TRUE(waitDialogIdle(d));
            // toRawText keeps hard spaces and paragraph separators, which toPlainText would turn
            // into ordinary spaces and line feeds.
            shown = textEdit(d)->document()->toRawText();
            if (c.typed) {
                textEdit(d)->moveCursor(QTextCursor::End);
                textEdit(d)->insertPlainText(QString::fromLatin1(c.typed));
            }
            save(d);
            EXPECT_TRUE(QTest::qWaitFor([d] { return !d->isVisible(); }, 30000));
        });
        // Each line feed of the file is a U+2029 separator in the editor; every other byte maps to
        // its Latin-1 character.
        EXPECT_EQ(shown, QString::fromUtf8("# r\u00e9gle\u00a01\u2029\u2029permit\tip any any\u2029\u00ff\u2029"));
        EXPECT_EQ(files.read("default.flt"), c.stored);
    }
    const QString rrq = QString("tftp rrq default.flt netascii %1 ok").arg(original.size());
    // The first case's fetch (set 2, read, set 3) and store (set 2, write, set 3), in that order,
    // each logged with the file's size.
    EXPECT_EQ(events().mid(0, 6), QStringList({set("2"), rrq, set("3"), set("2"),
                                               QString("tftp wrq default.flt netascii %1 ok").arg(original.size()), set("3")}));
}

TEST_F(FilterFiles, AnEmptyNameGivesString24AndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    run(-1, [&](CFilterFileDlg *d) {
        textEdit(d)->setPlainText("permit ip any any\n");
        clearRecordedMessageBoxes();
        save(d);
        // The box is waited for, since Save raises it from the dialog.
        ASSERT_TRUE(QTest::qWaitFor([] { return !recordedMessageBoxes().isEmpty(); }, 30000));
        ASSERT_EQ(recordedMessageBoxes().size(), 1);
        EXPECT_EQ(recordedMessageBoxes()[0].text, "Please enter the name of the filter");
        EXPECT_EQ(recordedMessageBoxes()[0].style, unsigned(MB_OK | MB_ICONSTOP));
        EXPECT_TRUE(d->isVisible());
        // Nothing started: the dialog is back at Idle.
        EXPECT_EQ(d->GetStep(), CFilterFileDlg::Idle);
        d->OnCancel();
    });
    // No set and no transfer reached the simulator.
    EXPECT_EQ(events(), QStringList());
    EXPECT_FALSE(list->IsModified());
}

// A fetch takes a file of 32000 bytes whole; one byte more, or a file the CTV has not, is the TFTP
// error shown, an empty text, and no Save over that file.
TEST_F(FilterFiles, AFetchOfUpTo32000BytesIsShownAndAFailedOneRefusesSave)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case
    {
        // Size written to the file, and the reason expected in the error box, null when the fetch
        // succeeds.
        qsizetype size; // -1: no such file
        const char *reason;
    } cases[] = {{32000, nullptr},
                 {32001, "Disk full or allocation exceeded"},
                 {-1, "TFTP error 1 from server: File not found"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // Removed first so the no-file case starts without it.
        QFile::remove(files.file("default.flt"));
        if (c.size >= 0)
            files.write("default.flt", QByteArray(c.size, 'x'));
        clearRecordedMessageBoxes();
        // Events already logged, so only this case's are checked.
        const qsizetype before = events().size();
        run(rowOf("default.flt"), [&](CFilterFileDlg *d) {
            ASSERT_TRUE(waitDialogIdle(d));
            if (!c.reason) {
                EXPECT_EQ(textEdit(d)->toPlainText().size(), 32000);
                EXPECT_TRUE(saveButton(d)->isEnabled());
                EXPECT_TRUE(recordedMessageBoxes().isEmpty());
            } else {
                ASSERT_EQ(recordedMessageBoxes().size(), 1);
                EXPECT_TRUE(recordedMessageBoxes()[0].text.startsWith("TFTP error while receiving\nFile:default.flt"));
                EXPECT_TRUE(recordedMessageBoxes()[0].text.endsWith(QString("Reason:") + c.reason)) << recordedMessageBoxes()[0].text.toStdString();
                EXPECT_EQ(textEdit(d)->toPlainText(), "");
                EXPECT_FALSE(saveButton(d)->isEnabled());
                // OnSave called directly, going around the disabled button, still sends nothing.
                d->OnSave();
                // Leaves time for anything Save might have sent to show.
                QTest::qWait(300);
                EXPECT_EQ(d->GetStep(), CFilterFileDlg::Idle) << "nothing sent";
                setText(d, 1090, "other.flt");
                EXPECT_TRUE(saveButton(d)->isEnabled()) << "another file may be written";
            }
            d->OnCancel();
        });
        const QStringList after = events().mid(before);
        // Each case logs exactly the fetch's three events: set 2, the read, set 3.
        ASSERT_EQ(after.size(), 3) << after.join(" | ").toStdString();
        EXPECT_EQ(after[0], set("2"));
        EXPECT_TRUE(after[1].startsWith("tftp rrq default.flt netascii ")) << after[1].toStdString();
        EXPECT_TRUE(after[1].endsWith(c.reason ? " err" : " ok")) << after[1].toStdString();
        EXPECT_EQ(after[2], set("3"));
        // The CTV's file keeps its size; for the missing file max makes the expected size 0.
        EXPECT_EQ(files.read("default.flt").size(), std::max<qsizetype>(c.size, 0)) << "the CTV's file is left alone";
    }
}

// Save while the fetch's exchange is out is no store: the empty text would go over the file.
TEST_F(FilterFiles, SaveWaitsForTheFetch)
{
    // Answers come 300 ms late so the fetch is still out when Save is clicked.
    ASSERT_NO_FATAL_FAILURE(start(SimPeer::Options().delay(300)));
    files.write("default.flt", "permit ip any any\n");
    run(rowOf("default.flt"), [&](CFilterFileDlg *d) {
        EXPECT_EQ(d->GetStep(), CFilterFileDlg::FetchPending);
        save(d);
        ASSERT_TRUE(waitDialogIdle(d));
        EXPECT_EQ(textEdit(d)->toPlainText(), "permit ip any any\n");
        // Long enough for a queued store to show had Save been kept for later.
        QTest::qWait(700);
        EXPECT_TRUE(d->isVisible());
        d->OnCancel();
    });
    EXPECT_EQ(files.read("default.flt"), "permit ip any any\n");
    const QStringList log = events();
    // Only the fetch's three events: no store went.
    ASSERT_EQ(log.size(), 3) << log.join(" | ").toStdString();
    EXPECT_TRUE(log[1].startsWith("tftp rrq default.flt netascii "));
}

// A store the CTV refuses is shown; the "delete" still goes, the dialog stays open with nothing
// handed to the list, and a Save under a good name then succeeds.
TEST_F(FilterFiles, AFailedStoreKeepsTheDialogOpen)
{
    ASSERT_NO_FATAL_FAILURE(start());
    bool closedByItself = false;
    run(-1, [&](CFilterFileDlg *d) {
        // The simulator's TFTP server refuses a store under this name, as the err in the log below
        // shows.
        setText(d, 1090, "sub/bad.flt");
        textEdit(d)->setPlainText("permit ip any any\n");
        clearRecordedMessageBoxes();
        save(d);
        ASSERT_TRUE(waitDialogIdle(d));
        ASSERT_EQ(recordedMessageBoxes().size(), 1);
        EXPECT_TRUE(recordedMessageBoxes()[0].text.startsWith("TFTP error while sending\nFile:sub/bad.flt"))
            << recordedMessageBoxes()[0].text.toStdString();
        EXPECT_TRUE(d->isVisible());
        // Field 1028 stays empty since nothing was stored.
        EXPECT_EQ(textOf(d, 1028), "") << "not verified: nothing was stored";
        EXPECT_EQ(textEdit(d)->toPlainText(), "permit ip any any\n");
        setText(d, 1090, "good.flt");
        save(d);
        closedByItself = QTest::qWaitFor([d] { return !d->isVisible(); }, 30000);
    });
    EXPECT_TRUE(closedByItself);
    const QStringList log = events();
    ASSERT_EQ(log.size(), 6) << log.join(" | ").toStdString();
    EXPECT_EQ(log[0], set("2"));
    EXPECT_TRUE(log[1].startsWith("tftp wrq sub/bad.flt netascii ") && log[1].endsWith(" err")) << log[1].toStdString();
    // The failed write is still followed by set 3, then the second exchange with the good name.
    EXPECT_EQ(log.mid(2), QStringList({set("3"), set("2"), "tftp wrq good.flt netascii 18 ok", set("3")}));
    // Only good.flt is handed to the list.
    EXPECT_EQ(rowOf("sub/bad.flt"), -1);
    EXPECT_NE(rowOf("good.flt"), -1);
    EXPECT_EQ(files.read("good.flt"), "permit ip any any\n");
}

// A time-out or a refusal of the "add" or the "delete" ends that step with the session's message and
// leaves the dialog usable: Save runs the whole exchange again (the fault still there, it ends the
// same way), and a file that could not be read is not written over with an empty text.
TEST_F(FilterFiles, AFailedActionSetEndsItsStepAndLeavesTheDialogUsable)
{
    // The SNMP timeout is cut to 600 ms so dropped sets fail quickly, and set to 0 again when the
    // object goes, even after a failed assertion.
    struct ShortTimeout
    {
        ShortTimeout() { CPelmSNMP::SetTimeoutForTesting(600); }
        ~ShortTimeout() { CPelmSNMP::SetTimeoutForTesting(0); }
    } shortTimeout;
    struct Case
    {
        const char *what;
        bool edit;         // Edit of default.flt; otherwise New of new.flt
        int value;         // the action the CTV does not take: 2 add, 3 delete
        const char *fault; // "drop" or an error status
    };
    const Case cases[] = {
        {"New, its add unanswered", false, 2, "drop"},
        {"New, its add refused", false, 2, "genErr"},
        {"New, the delete after the store unanswered", false, 3, "drop"},
        {"New, the delete after the store refused", false, 3, "genErr"},
        {"Edit, its add unanswered", true, 2, "drop"},
        {"Edit, its add refused", true, 2, "genErr"},
        {"Edit, the delete after the fetch unanswered", true, 3, "drop"},
        {"Edit, the delete after the fetch refused", true, 3, "genErr"},
    };
    const QByteArray original = "permit ip any any\n";
    const QString typed = QStringLiteral("deny ip any any\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's window closes before its simulator goes; each case starts a fresh
        // pair from rewritten files.
        if (frame)
            frame->close();
        sim.reset();
        QFile::remove(files.file("new.flt"));
        files.write("default.flt", original);
        // Only sets of kAction to the given value are dropped or answered with the error.
        ASSERT_NO_FATAL_FAILURE(start(SimPeer::Options().setFault(kAction, c.value, c.fault)));
        const bool timedOut = QLatin1String(c.fault) == QLatin1String("drop");
        const bool deleteFails = c.value == 3;
        clearRecordedMessageBoxes();
        // Waits up to 30 s for the given number of boxes and checks the last: a time-out gives a
        // fixed text, an error names the action object.
        auto failedOnce = [&](int times) {
            if (!QTest::qWaitFor([times] { return recordedMessageBoxes().size() >= times; }, 30000))
                return false;
            const QString text = recordedMessageBoxes().back().text;
            EXPECT_TRUE(timedOut ? text == "SNMP Request timed out" : text.contains(kAction)) << text.toStdString();
            return true;
        };
        run(c.edit ? rowOf("default.flt") : -1, [&](CFilterFileDlg *d) {
            // New needs a name, a text and Save to start its exchange; Edit's fetch starts on its
            // own.
            if (!c.edit) {
                setText(d, 1090, "new.flt");
                textEdit(d)->setPlainText(typed);
                save(d);
            }
            ASSERT_TRUE(failedOnce(1));
            ASSERT_TRUE(waitDialogIdle(d)) << "step " << d->GetStep();
            for (int id : {992, 1090, 1028})
                EXPECT_TRUE(childById(d, id)->isEnabled()) << id;
            EXPECT_FALSE(childById(d, 1029)->isEnabled());
            EXPECT_TRUE(d->isVisible());
            // An Edit whose add failed never fetched, so its text is empty and Save must stay
            // disabled.
            const bool unread = c.edit && !deleteFails;
            EXPECT_EQ(textEdit(d)->toPlainText(), c.edit ? (unread ? QString() : QString::fromLatin1(original)) : typed);
            EXPECT_EQ(saveButton(d)->isEnabled(), !unread) << "no empty text over a file that was not read";
            // Save runs the whole exchange again, which ends the same way.
            if (!unread) {
                save(d);
                ASSERT_TRUE(failedOnce(2)) << "Save acts again";
                ASSERT_TRUE(waitDialogIdle(d));
                EXPECT_TRUE(d->isVisible());
            }
            EXPECT_EQ(recordedMessageBoxes().size(), unread ? 1 : 2);
            d->OnCancel();
        });
        const QString name = c.edit ? "default.flt" : "new.flt";
        // The store line carries the size of what goes: the original for Edit, the typed text for
        // New.
        const QString store = QString("tftp wrq %1 netascii %2 ok").arg(name).arg(c.edit ? original.size() : typed.size());
        QStringList expected;
        // The log holds only sets the simulator took, so a failed add leaves it empty; a failed
        // delete leaves the first transfer, then the second Save's add and store.
        if (deleteFails) {
            if (c.edit)
                expected << set("2") << QString("tftp rrq default.flt netascii %1 ok").arg(original.size());
            else
                expected << set("2") << store;
            expected << set("2") << store;
        }
        EXPECT_EQ(events().join('\n').toStdString(), expected.join('\n').toStdString());
        EXPECT_EQ(files.read("default.flt"), original);
        // new.flt exists only when its store happened: New with its delete failing.
        EXPECT_EQ(QFile::exists(files.file("new.flt")), !c.edit && deleteFails);
        // No failed exchange hands anything to the list.
        EXPECT_FALSE(list->IsModified()) << "nothing handed to the list";
    }
}

// ---- Unit tables -------------------------------------------------------------------------------

// A title bar shows the caption beside the window's icon and its buttons: every row editor is at
// least that wide, whatever its controls need.
TEST_F(CfgViews, EveryRowEditorShowsItsCaptionWhole)
{
    RegisterConfigDialogTemplates();
    // Each dialog is cancelled before anything is sent to this device.
    app->SetCurrentDevice(QStringLiteral("127.0.0.1:9"), QStringLiteral("private"));
    // The title bar's height stands for the width of the icon and of each button beside the
    // caption.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (int id : ConfigDialogTemplateIds()) {
        CSnmpDialog dialog(id);
        int width = 0;
        QString caption;
        answerNextDialog([&](QDialog *d) {
            width = d->width();
            caption = d->windowTitle();
            return false;
        });
        QString row;
        // New mode with an empty row; the call returns after the cancel.
        dialog.DoModalEdit(&row, SNMP_MODE_NEW, nullptr);
        ASSERT_FALSE(caption.isEmpty()) << id;
        // Example: a 200-pixel caption with a 20-pixel title bar needs a dialog at least 260
        // pixels wide.
        EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(caption) + 3 * bar)
            << id << " " << caption.toStdString();
    }
}

TEST(CfgViewHelpers, Bandwidths)
{
    struct Case
    {
        const char *up, *down;
        // 0 accepted, 1 upstream out of range, 2 downstream out of range.
        int expected;
    } cases[] = {
        {"0", "0", 0}, {"16000", "64000", 0}, {"1500000", "10000000", 0}, {"", "", 0}, {"abc", "x", 0},
        {"15999", "0", 1}, {"1500001", "0", 1}, {"0", "63999", 2}, {"0", "10000001", 2}, {"1", "1", 1},
        {"99999999999999999999999", "0", 1}, {"-5", "0", 1}, {"16000", "99999999999999999999", 2},
    };
    // From the cases: upstream passes at 0 or 16000 to 1500000, downstream at 0 or 64000 to
    // 10000000; empty or non-numeric text counts as 0; 1 and 1 give 1 because upstream is judged
    // first.
    for (const Case &c : cases)
        EXPECT_EQ(CheckCosBandwidths(c.up, c.down), c.expected) << c.up << " " << c.down;
    // A number too big for 64 bits reads as the largest int64, which then lies out of range rather
    // than wrapping round.
    EXPECT_EQ(ReadBandwidth("99999999999999999999999"), std::numeric_limits<std::int64_t>::max());
}

// A filter file's text between the wire and the editor: what netascii carries comes back byte for
// byte through the editor, Latin-1 and hard spaces included.
TEST(CfgViewHelpers, FilterTextSurvivesTheEditor)
{
    struct Case
    {
        QByteArray wire;
        QString text;
        // Whether that text goes back to exactly the wire bytes.
        bool back; // the text goes back to the same bytes
    } cases[] = {
        {"", "", true},
        {"deny tcp any any eq 139\r\npermit ip any any\r\n", "deny tcp any any eq 139\npermit ip any any\n", true},
        {"r\xe9" "gle\xa0\t1\r\n\r\n\xff" "end", QString::fromUtf8("r\u00e9gle\u00a0\t1\n\n\u00ffend"), true},
        {QByteArray("a\r\0b", 4), "a\rb", true},
        {"no line end", "no line end", true},
        {"bare\nline feed", "bare\nline feed", false}, // not netascii: CR LF goes back
        {"lone\rcr", "lone\rcr", false},
    };
    QPlainTextEdit edit;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wire.toStdString());
        // From the wire, CR LF becomes LF and CR NUL becomes CR; every other byte is taken as its
        // Latin-1 character.
        EXPECT_EQ(FilterTextFromWire(c.wire), c.text);
        // To the wire, each LF goes as CR LF and each CR as CR NUL, so a bare LF or a lone CR from
        // the wire does not come back unchanged.
        EXPECT_EQ(FilterTextToWire(c.text) == c.wire, c.back);
        if (!c.text.contains(QLatin1Char('\r'))) {
            edit.setPlainText(c.text);
            EXPECT_EQ(FilterEditorText(&edit), c.text) << "as the editor gives it back";
        }
    }
    // Latin-1 characters fit the wire; a character outside Latin-1 does not.
    EXPECT_TRUE(FilterTextFitsWire(QString::fromUtf8("\u00ff\u00a0")));
    EXPECT_FALSE(FilterTextFitsWire(QString::fromUtf8("\u20ac")));
}

TEST(CfgViewHelpers, FilterNames)
{
    // Only rows of exactly two cells whose second is normal give a name: an extra cell, a missing
    // status or another status leaves the row out.
    EXPECT_EQ(NormalFilterNames({"a.flt\tnormal", "b.flt\tinvalid", "", "c.flt\tnormal\textra", "d.flt", "e.flt\tnormal"}),
              QStringList({"a.flt", "e.flt"}));
    QComboBox combo;
    combo.addItem("a.flt");
    AddMissingChoices(&combo, {"a.flt", "e.flt"});
    // Adds only names the list lacks, so calling twice still leaves two entries.
    AddMissingChoices(&combo, {"a.flt", "e.flt"});
    EXPECT_EQ(combo.count(), 2);
}

TEST(CfgViewHelpers, ProviderRows)
{
    // Twelve cells before the status, so the status is the thirteenth cell.
    const QString twelve = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t";
    EXPECT_TRUE(IsDeletedProviderRow(twelve + "deleted"));
    EXPECT_TRUE(IsDeletedProviderRow(twelve + "deleted\t0.0.0.0\t1"));
    // Case, a trailing space and other statuses do not count as deleted.
    for (const char *status : {"Deleted", "deleted ", "active", ""})
        EXPECT_FALSE(IsDeletedProviderRow(twelve + status + "\tx")) << status;
    // A row too short to reach the status cell is not deleted.
    EXPECT_FALSE(IsDeletedProviderRow("1\tdeleted"));
    // Fourteen cells, so the hop count is the fifteenth.
    const QString fourteen = twelve + "enabled\t0.0.0.0\t";
    // A hop count of exactly -1 is emptied; -10 stays.
    EXPECT_EQ(ClearHopCountMinusOne(fourteen + "-1"), fourteen);
    EXPECT_EQ(ClearHopCountMinusOne(fourteen + "-10"), fourteen + "-10");
    // Only the hop count cell is cleared; a -1 elsewhere, here the second cell, stays.
    EXPECT_EQ(ClearHopCountMinusOne("1\t-1"), "1\t-1") << "the threshold stays";
    // The row holds -1 in its sixth cell and in its hop count.
    const QString row = "1\ta\tb\tc\td\t-1\tu\tp\tpap\tr\tenabled\tyes\tenabled\t0.0.0.0\t-1";
    // Cells left empty in the edited row where the original held -1 get their -1 back.
    EXPECT_EQ(RestoreMinusOneCells(row, "1\ta\tb\tc\td\t\tu\tp\tpap\tr\tenabled\tyes\tenabled\t0.0.0.0\t"), row);
    // Cells given values keep them: 7 and 3 stay.
    EXPECT_EQ(RestoreMinusOneCells(row, "1\ta\tb\tc\td\t7\tu\tp\tpap\tr\tenabled\tyes\tenabled\t0.0.0.0\t3"),
              "1\ta\tb\tc\td\t7\tu\tp\tpap\tr\tenabled\tyes\tenabled\t0.0.0.0\t3");
}

TEST(CfgViewHelpers, InterfacesAndArpNames)
{
    // Rows of index and type, among them an empty one, a non-numeric type and one with an extra
    // cell.
    const QStringList list = {"3\t127", "", "5\tabc", "1\t6\textra", "2\t128"};
    // The row whose type is among those given yields its index, an extra cell allowed.
    EXPECT_EQ(FindInterfaceIndex(list, {6}), "1");
    EXPECT_EQ(FindInterfaceIndex(list, {89, 128}), "2");
    // No row of that type gives an empty string.
    EXPECT_EQ(FindInterfaceIndex(list, {89}), "");
    EXPECT_EQ(FindInterfaceIndex({"7\t6"}, {6}), "7") << "the first row counts";
    // The first cell maps by index, Ethernet to eth:1 and cable to qam:1; the rest of the row is
    // kept.
    EXPECT_EQ(ArpRowToDialog("1\t10.0.0.1\t00-10-A4-00-00-01\tstatic", "1", "2"), "eth:1\t10.0.0.1\t00-10-A4-00-00-01\tstatic");
    EXPECT_EQ(ArpRowToDialog("2\t10.1.0.1", "1", "2"), "qam:1\t10.1.0.1");
    // An index that is neither stays a number.
    EXPECT_EQ(ArpRowToDialog("9\t10.1.0.1", "1", "2"), "9\t10.1.0.1");
    // The reverse maps names back to indexes.
    EXPECT_EQ(ArpRowFromDialog("qam:1\t10.1.0.9\tx", "1", "2"), "2\t10.1.0.9\tx");
    EXPECT_EQ(ArpRowFromDialog("eth:1\t10.1.0.9", "1", "2"), "1\t10.1.0.9");
}

// An edited route row gets the Ethernet interface's index only when it lacks its interface cell, so
// an edit left alone changes nothing.
TEST(CfgViewHelpers, RouteRowsKeepTheirInterface)
{
    struct Case
    {
        const char *row, *ethernet, *result;
    } cases[] = {
        {"10.0.0.0\t0\t10.0.0.2\t255.255.255.0\t2", "1", "10.0.0.0\t0\t10.0.0.2\t255.255.255.0\t2"},
        {"10.0.0.0\t0\t10.0.0.2\t255.255.255.0\t", "1", "10.0.0.0\t0\t10.0.0.2\t255.255.255.0\t"},
        {"10.0.0.0\t0\t10.0.0.2\t255.255.255.0", "1", "10.0.0.0\t0\t10.0.0.2\t255.255.255.0\t1"},
        {"10.0.0.0\t0\t10.0.0.2\t255.255.255.0", "", "10.0.0.0\t0\t10.0.0.2\t255.255.255.0\t"},
    };
    // Four cells get a fifth with the Ethernet index; a fifth already there, even empty, is kept;
    // an unknown Ethernet index adds an empty fifth cell.
    for (const Case &c : cases)
        EXPECT_EQ(RouteRowWithInterface(c.row, c.ethernet), c.result) << c.row;
}

TEST(CfgViewHelpers, IpNetworkRowsByInterface)
{
    struct Case
    {
        const char *row;
        bool onEthernet, onCable;
    } cases[] = {
        {"lan\teth:1\t192.168.1.10/255.255.255.0\tEthernetII", true, false},
        {"cable-a\tqam:1\t10.1.0.254/255.255.0.0\tEthernetII", false, true},
        {"upper\tQAM:1\t10.1.0.254/255.255.0.0\tSNAP", false, false},
        {"spare\tqam:2\t10.3.0.254/255.255.0.0\tSNAP", false, false},
        {"short\tqam:1", false, false}, // fewer than three cells: no second cell
        {"nocell", false, false},
        {"", false, false},
        {"padded\t qam:1\tx", false, false},
        {"\tqam:1\t", false, true},
    };
    // The second cell must equal the interface exactly: no case folding and no trimming.
    for (const Case &c : cases) {
        EXPECT_EQ(IsRowOnInterface(c.row, "eth:1"), c.onEthernet) << c.row;
        EXPECT_EQ(IsRowOnInterface(c.row, "qam:1"), c.onCable) << c.row;
    }
}

TEST(CfgViewHelpers, EveryDialogFitsItsViewsRow)
{
    RegisterConfigDialogTemplates();
    // Every view that edits through a dialog must have that dialog's template and a non-empty
    // caption.
    for (const CConfigViewInfo &info : ConfigViewInfos()) {
        if (!info.dialog)
            continue;
        EXPECT_TRUE(CSnmpDialog::HasTemplate(info.dialog)) << info.viewClass;
        EXPECT_FALSE(ConfigDialogCaption(info.dialog).isEmpty()) << info.viewClass;
    }
    // Thirty-two templates are registered.
    EXPECT_EQ(ConfigDialogTemplateIds().size(), 32);
}

} // namespace

namespace {

// Labels of the test's own settings for the table views no node opens.
const QByteArray kUnopenedSections =
    "\n[Test Signal Quality]\n100={ifIndex} docsIfSigQUnerroreds docsIfSigQCorrecteds\n100H=Interface,Unerroreds,Correcteds\n"
    "[Test Slots]\n100={ctvCardSlot} ctvCardType ctvCardIdent\n100H=Slot,Type,Ident\n"
    "[Test CM Status]\n100={docsIfCmtsCmStatusIndex} docsIfCmtsCmStatusMacAddress docsIfCmtsCmStatusIpAddress\n100H=Index,MAC,IP\n"
    "[Test CMTS Status]\n100={ifIndex} docsIfCmtsStatusInvalidRangeReqs docsIfCmtsStatusRangingAborteds "
    "docsIfCmtsStatusInvalidRegReqs docsIfCmtsStatusFailedRegReqs docsIfCmtsStatusInvalidDataReqs docsIfCmtsStatusT5Timeouts\n"
    "100H=Interface,Range,Aborted,Reg,Failed Reg,Data,T5\n"
    "[Test Services]\n100={ifIndex docsIfCmtsServiceId} docsIfCmtsServiceCmStatusIndex docsIfCmtsServiceAdminStatus "
    "docsIfCmtsServiceQosProfile docsIfCmtsServiceCreateTime docsIfCmtsServiceInOctets docsIfCmtsServiceInPackets\n"
    "100H=Interface,SID,CM,Admin,QoS,Created,Octets,Packets\n"
    "[Test Thresholds]\n100={ctvUfcIfIndex ctvUfcIndex} ctvUfcFrequency\n100H=Interface,Index,Frequency\n"
    "[Test Upstreams]\n100={ctvUpIfName} ctvUpIfInputFilter ctvUpIfOutputFilter ctvUpIfLinkTraps\n100H=Name,In,Out,Traps\n";

// The console starts with test labels appended to its settings, so views no node opens can be
// walked under them.
class UnopenedViews : public CfgViews
{
protected:
    void SetUp() override
    {
        // Boxes are cancelled here; the test expects none at all.
        answer = IDCANCEL;
        // Each label adds a line of objects and a line of headers to the shipped settings.
        startConsole(ConsoleTemplates(), dataFile("TOVAPP.INI") + kUnopenedSections, dataFile("OID.INI"));
    }
};

// Each view a window could open by its class: under a label it walks that label's table and offers
// the commands it is given; the editing ones edit through Edit only, never by a double click.
TEST_F(UnopenedViews, EachWalksUnderTheLabelItIsGivenWithItsCommands)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CTVMConfigFrame *frame = open(sim);
    ASSERT_NE(frame, nullptr);
    // Commands of views that only read and of views that edit.
    const QList<int> readOnly{1068, 457, 1066};
    const QList<int> editing{1068, 102, 1219, 457, 1066};
    struct Case
    {
        const char *viewClass;
        const char *label;
        QList<int> enabled;
        // The whole first row expected, or null when any rows will do.
        const char *firstRow; // null: any rows
    } cases[] = {
        {"CSigQualityView", "Test Signal Quality", readOnly, nullptr},
        {"CSlotTableView", "Test Slots", readOnly, nullptr},
        {"CCmtsCmStatusView", "Test CM Status", readOnly, nullptr},
        {"CCmtsStatusView", "Test CMTS Status", readOnly, "3\t2\t0\t1\t1\t0\t4"},
        {"CCmtsServiceTableView", "Test Services", editing, nullptr},
        {"CUFCThresholds", "Test Thresholds", editing, nullptr},
        {"CNetCableUPView", "Test Upstreams", editing, "us:1\t\t\tenabled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.viewClass);
        const CConfigViewInfo *info = FindConfigViewInfo(c.viewClass);
        ASSERT_NE(info, nullptr);
        // The class is marked as opened by no node; no node of the table names it and it has no
        // view maker.
        EXPECT_TRUE(info->flags & CONFIG_VIEW_NO_NODE);
        for (const CConfigNode &node : CTVMConfigFrame::NodeTable())
            EXPECT_NE(node.viewClass, c.viewClass) << node.node.toStdString();
        EXPECT_FALSE(CTVMConfigFrame::GetViewMaker(c.viewClass));

        // The active tab is closed so the added view is the one activated.
        frame->CloseActiveTab();
        CKORVELSEC3DTabWnd *tabs = frame->GetTabbedWnd()->GetTabWnd();
        // The view is built from its info under the test label; AddTab returns null on failure.
        ASSERT_NE(tabs->AddTab(info->make, c.label, info->id), nullptr);
        tabs->ActivateTab(0);
        ASSERT_TRUE(waitIdle(frame));
        CConfigTableView *v = view(frame);
        ASSERT_NE(v, nullptr);
        // The view walked at least one row; the status shows why if not.
        ASSERT_GT(v->GetRowCount(), 0) << frame->GetStatusText().toStdString();
        if (c.firstRow) {
            EXPECT_EQ(v->GetRowText(0).toStdString(), c.firstRow);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return enabledCommands(frame) == c.enabled; }, 5000))
            << QDebug::toString(enabledCommands(frame)).toStdString();

        // A double click opens no dialog; Edit does where it is offered.
        select(v, 0);
        int dialogs = 0;
        // Each dialog opened while the poll lives is counted and rejected at once; the returned
        // object keeps the poll alive through this iteration.
        const auto poll = onEveryDialog([&](QDialog *d) {
            ++dialogs;
            d->reject();
        });
        const QRect cell = v->visualRect(v->model()->index(0, 0));
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::qWait(50);
        EXPECT_EQ(dialogs, 0);
        // Row 0 is selected again in case the click changed the selection.
        select(v, 0);
        frame->OnCommand(1219);
        // Edit opens one dialog only where the command is offered.
        EXPECT_EQ(dialogs, c.enabled.contains(1219) ? 1 : 0);
    }
    // The streamed text is built only when the expectation fails, so first() then has a box to
    // read.
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << recordedMessageBoxes().first().text.toStdString();
}

} // namespace
