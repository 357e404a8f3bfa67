// The CTV configuration window without a device: window opener and current device, configuration
// tree, tab window, node table and the frame's device commands.
#include "cmconfig/cabcfgdoc.h"
#include "cmconfig/cabcfgmenuview.h"
#include "modems/customerdata.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "shell/configmenuview.h"
#include "device/cmentry.h"
#include "device/ctvobj.h"
#include "shell/mainfrm.h"
#include "shell/tabchildfrm.h"
#include "shell/tvmapp.h"
#include "shell/tvmconfigfrm.h"
#include "snmpui/uiseams.h"
#include "support/consoletest.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSet>
#include <QHeaderView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A view that counts its reconnections, as the table and form views reconnect on WM_REINIT_VIEW.
class ProbeView : public QWidget, public MessageTarget
{
public:
    using QWidget::QWidget;
    // Counts each WM_REINIT_VIEW and WM_CLOSE that reaches the view and answers 1 to every
    // message; pending, sets and busy are never touched here, only by the tests and by
    // ProbeRouting's router below.
    LRESULT windowProc(UINT msg, WPARAM, LPARAM) override
    {
        if (msg == WM_REINIT_VIEW)
            ++reinits;
        if (msg == WM_CLOSE)
            ++closes;
        return 1;
    }
    // Tests compare this with the number of times the view was shown; for example, a view built
    // for a node chosen once reads 1.
    int reinits = 0;
    int closes = 0;
    bool pending = false; // unsent edits
    // Raised by ProbeRouting when command 102 runs on this view, or when the pending question is
    // answered Yes.
    int sets = 0;
    bool busy = false; // its commands greyed
};

// Each test gets a started console whose four named table views are built as ProbeViews, so
// choosing those nodes gives views whose counters the test can read.
class ConfigWindow : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // Beep counts are compared as absolute numbers (0, 1, 2) within a test, so they must start
        // at zero each time.
        clearRecordedBeeps();
        // A fatal failure while starting the console stops the test here, before any step that
        // needs the app.
        ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), "[Trace]\nTraceLevel=0\n"));
        // Every node whose view class is one of these four now builds a ProbeView; tests that
        // static_cast the active view rely on this.
        for (const char *cls : {"CFilterListView", "CPrivacyAttributesView", "CTelcoAttributesView", "CArpListView"})
            CTVMConfigFrame::SetViewMaker(QString::fromLatin1(cls), [](QWidget *parent) { return new ProbeView(parent); });
    }
    void TearDown() override
    {
        // The save hooks and the file-dialog responder are static, so they are reset after the
        // base teardown; otherwise a hook that captures a finished test's locals would still be
        // installed for the next test.
        ConsoleTest::TearDown();
        setFileDialogResponder({});
        CTVMFrame::SetSaveAllHook({});
        CTVMFrame::SetSaveRestoreHook({});
    }

    // Sets the current device and mode and then opens command 40158, the command whose titles read
    // "CTV Configuration". The qobject_cast yields null when nothing opens or when a different
    // kind of child frame opens, so callers assert on the result.
    CTVMConfigFrame *openConfiguration(const QString &address, const QString &community, int mode = 0)
    {
        app->SetCurrentDevice(address, community);
        app->SetDeviceMode(mode);
        return qobject_cast<CTVMConfigFrame *>(app->OpenDeviceWindow(40158));
    }
    // The MDI area's sub-windows, used to count how many device windows are open.
    QList<QMdiSubWindow *> windows() const { return app->MainFrame()->mdiArea()->subWindowList(); }
    // Reads the label of the active tab through GetTabInfo; the three null out-parameters skip the
    // tab's other fields.
    static QString activeLabel(CTVMConfigFrame *frame)
    {
        QString label;
        CKORVELSEC3DTabWnd *tabs = frame->GetTabbedWnd()->GetTabWnd();
        tabs->GetTabInfo(tabs->GetActiveTab(), &label, nullptr, nullptr);
        return label;
    }
    // The node name travels as a pointer to a stack copy. Tests read the tab right after the call,
    // so the frame must handle the message before sendMessage returns.
    static void choose(CTVMConfigFrame *frame, const QString &node)
    {
        QString text = node;
        sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&text));
    }
};

// Title of the window each command opens. Only command 40158 uses modes 2 and 1 as "Two way" and
// "Telco Return"; the other device titles read "Three way" for modes 0, 3 and 7 alike. Syslog, the
// file editor and customer management carry no device in their titles.
TEST_F(ConfigWindow, TitlesFollowTheCommandAndTheMode)
{
    struct Case
    {
        int command;
        int mode;
        const char *title;
    } cases[] = {
        {40158, 2, " CTV Configuration - 10.1.1.5 Two way Cable Tovrinhubline"},
        {40158, 1, " CTV Configuration - 10.1.1.5 Telco Return Cable Tovrinhubline"},
        {40158, 0, " CTV Configuration - 10.1.1.5 Three way Cable Tovrinhubline"},
        {32810, 3, "Counters - 10.1.1.5 Three way Cable Tovrinhubline"},
        {40151, 7, "Connected CMs Status - 10.1.1.5 Three way Cable Tovrinhubline"},
        {32911, 2, "Syslog"},
        {40199, 2, "New File : cm.cfg"},
        {40208, 2, " Customer Management "},
    };
    dir.write("customerdata", customerdata::encode({})); // the customer window opens its records
    for (const Case &c : cases) {
        // The community is built from the command and the mode (401582, 401581, ...), so no two
        // cases share an address and community, and every case opens a fresh window instead of
        // reusing an earlier one.
        app->SetCurrentDevice(QStringLiteral("10.1.1.5"), QString::number(c.command * 10 + c.mode));
        app->SetDeviceMode(c.mode);
        ChildFrame *frame = app->OpenDeviceWindow(c.command);
        ASSERT_NE(frame, nullptr) << c.command;
        EXPECT_EQ(frame->windowTitle(), QString::fromLatin1(c.title)) << c.command << " mode " << c.mode;
    }
    // Neither of these commands opens a window; both give null.
    EXPECT_EQ(app->OpenDeviceWindow(61218), nullptr);
    EXPECT_EQ(app->OpenDeviceWindow(12345), nullptr);
}

TEST_F(ConfigWindow, ADeviceWindowIsReusedForTheSameAddressAndCommunity)
{
    // The first open of a device does not beep; only reusing a window does.
    CTVMConfigFrame *first = openConfiguration("10.1.1.5", "private");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(recordedBeeps(), 0);
    // Same address, different community: a second, separate window.
    CTVMConfigFrame *second = openConfiguration("10.1.1.5", "other");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(windows().size(), 2);

    // Same address and community: the existing window is returned and activated, with one beep and
    // no new window.
    EXPECT_EQ(openConfiguration("10.1.1.5", "private"), first);
    EXPECT_EQ(recordedBeeps(), 1);
    EXPECT_EQ(app->MainFrame()->mdiArea()->activeSubWindow(), first);
    EXPECT_EQ(windows().size(), 2);

    // One syslog window, whatever the device.
    ChildFrame *syslog = app->OpenDeviceWindow(32911);
    // The syslog window is shared. After the current device changes, its command still returns the
    // same window, and it beeps again.
    app->SetCurrentDevice("10.9.9.9", "x");
    EXPECT_EQ(app->OpenDeviceWindow(32911), syslog);
    EXPECT_EQ(recordedBeeps(), 2);
}

TEST_F(ConfigWindow, CustomerDataIsCopiedOnceAndOnlyWhenMissing)
{
    CCustomer one;
    one.Set(CCustomer::Mac, "0010A4010203");
    const QByteArray sample = customerdata::encode({one});
    // cust.dat is the sample copied to customerdata when customerdata is absent.
    dir.write("cust.dat", sample);
    ChildFrame *customers = app->OpenDeviceWindow(40208);
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(dir.read("customerdata"), sample);
    // The user bits are masked out because they repeat the owner's bits for the running user. What
    // remains must be exactly owner read and write, with no group or other bits.
    EXPECT_EQ(QFile::permissions(dir.file("customerdata")) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner)
        << "the shipped sample is everyone's to read, the operator's customers are not";
    customers->close();
    // With customerdata removed and an empty sample, a second open in the same run copies nothing.
    // With no records there is nothing to open, and one message box says so.
    QFile::remove(dir.file("customerdata"));
    dir.write("cust.dat", customerdata::encode({}));
    clearRecordedMessageBoxes();
    EXPECT_EQ(app->OpenDeviceWindow(40208), nullptr) << "no records to open";
    EXPECT_FALSE(QFile::exists(dir.file("customerdata"))) << "prepared once per run";
    EXPECT_EQ(recordedMessageBoxes().size(), 1);
}

TEST_F(ConfigWindow, ExistingCustomerDataIsKept)
{
    CCustomer one;
    one.Set(CCustomer::Mac, "0010A4010203");
    dir.write("cust.dat", customerdata::encode({}));
    // An existing customerdata is kept as it is, even though cust.dat holds a different, empty
    // record list.
    dir.write("customerdata", customerdata::encode({one}));
    ASSERT_NE(app->OpenDeviceWindow(40208), nullptr);
    EXPECT_EQ(dir.read("customerdata"), customerdata::encode({one}));
}

TEST_F(ConfigWindow, TheDocumentCopiesTheCurrentDeviceOnce)
{
    CCtvObject ctv;
    // The CTV object and upstream index are set before the window opens. The document takes them,
    // with the address, community and mode, at that moment.
    app->SetCurrentCtv(&ctv);
    app->SetUpstreamIndex(7);
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private", 2);
    ASSERT_NE(frame, nullptr);
    // Changing the app's current device and clearing its CTV after the open must leave the
    // document's copy as it was.
    app->SetCurrentDevice("10.2.2.2", "public");
    app->SetCurrentCtv(nullptr);
    const CTVMDoc *doc = frame->GetDocument();
    EXPECT_EQ(doc->GetDeviceAddress(), "10.1.1.5");
    EXPECT_EQ(doc->GetCommunity(), "private");
    EXPECT_EQ(doc->GetDeviceMode(), 2);
    EXPECT_EQ(doc->GetUpstreamIndex(), 7);
    EXPECT_EQ(doc->GetCtvObject(), &ctv);
    // The document keeps two communities. GetCommunity then answers the second one, "rw", not "r".
    frame->GetDocument()->SetCommunities("r", "rw");
    EXPECT_EQ(doc->GetCommunity(), "rw");
    frame->close();
}

// Per type and slot-information case: Telco Return is missing only for type 2 and Two Way only for
// type 1. The global nodes show only when slot information is known. The Korvel details show only
// when it is known and the type is not 1.
TEST_F(ConfigWindow, TheTreeFollowsTypeAndSlotInformation)
{
    struct Case
    {
        int type;
        bool known;
        bool telco, twoWay, globals, korvel;
    } cases[] = {
        {0, true, true, true, true, true},   {1, true, true, false, true, false},
        {2, true, false, true, true, true},  {3, true, true, true, true, true},
        {0, false, true, true, false, false}, {1, false, true, false, false, false},
        {2, false, false, true, false, false}, {3, false, true, true, false, false},
    };
    for (const Case &c : cases) {
        CCtvObject ctv;
        ctv.SetDevType(c.type);
        ctv.SetSlotInfoKnown(c.known);
        app->SetCurrentCtv(&ctv);
        // The community differs per case, so each case opens its own window and builds a new tree.
        CTVMConfigFrame *frame = openConfiguration("10.1.1.5", QStringLiteral("c%1%2").arg(c.type).arg(c.known));
        ASSERT_NE(frame, nullptr);
        // Node names as treeTexts renders them, with leading '>' marks; the expectations below are
        // written in that form.
        const QStringList texts = treeTexts(frame->GetMenuView()->GetTreeCtrl());
        const QString where = QStringLiteral("type %1 known %2: ").arg(c.type).arg(c.known) + texts.join(',');
        EXPECT_EQ(texts.contains(">>Telco Return"), c.telco) << where.toStdString();
        EXPECT_EQ(texts.contains(">>Two Way"), c.twoWay) << where.toStdString();
        for (const char *node : {">Globals", ">Hosts", ">Filters", ">Chassis Connection Details", ">Class of Service",
                                 ">Interface", ">>DHCP Configuration", ">>Cable IP Networks", ">>Users"})
            EXPECT_EQ(texts.contains(QString::fromLatin1(node)), c.known) << node << " " << where.toStdString();
        EXPECT_EQ(texts.contains(">>>Upstream Channel Korvel Ext. Details"), c.korvel) << where.toStdString();
        // These nodes show in every case, whatever the type and slot information.
        for (const char *node : {">Baseline Privacy", ">>Authorizaton", ">>IP Routes", ">>ARP Info", ">RF Configuration"})
            EXPECT_TRUE(texts.contains(QString::fromLatin1(node))) << node;
        EXPECT_EQ(frame->GetMenuView()->Heading(), "Cable Tovrinhubline");
        // The app holds a pointer to the loop's local CTV object, so the pointer is cleared before
        // that object goes out of scope at the end of the pass.
        app->SetCurrentCtv(nullptr);
        frame->close();
    }
}

TEST_F(ConfigWindow, WithoutADeviceObjectEveryNodeShows)
{
    // No CTV object is set, so no type or slot information can hide a node.
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private");
    ASSERT_NE(frame, nullptr);
    const QStringList texts = treeTexts(frame->GetMenuView()->GetTreeCtrl());
    EXPECT_TRUE(texts.contains(">>Telco Return"));
    EXPECT_TRUE(texts.contains(">>>Upstream Channel Korvel Ext. Details"));
    EXPECT_TRUE(texts.contains(">Globals"));
    const QTreeWidgetItem *root = frame->GetMenuView()->GetTreeCtrl()->topLevelItem(0);
    // The root opens expanded, and its UserRole data reads 2.
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(root->data(0, Qt::UserRole).toInt(), 2);
}

TEST_F(ConfigWindow, ExpandingAFolderShowsTheOpenPicture)
{
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private");
    QTreeWidget *tree = frame->GetMenuView()->GetTreeCtrl();
    // Hosts is found anywhere in the tree, by its exact, case-sensitive name.
    QTreeWidgetItem *hosts = tree->findItems("Hosts", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(hosts, nullptr);
    hosts->setExpanded(true);
    EXPECT_EQ(hosts->data(0, CConfigMenuView::PictureRole).toInt(), CConfigMenuView::OpenFolder);
    hosts->setExpanded(false);
    EXPECT_EQ(hosts->data(0, CConfigMenuView::PictureRole).toInt(), CConfigMenuView::ClosedFolder);

    // "*" on the root opens every folder; each leaf keeps its own picture.
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Asterisk);
    int leaves = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        const int picture = item->data(0, CConfigMenuView::PictureRole).toInt();
        if (item->childCount() > 0) {
            EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
            EXPECT_EQ(picture, CConfigMenuView::OpenFolder) << item->text(0).toStdString();
            continue;
        }
        ++leaves;
        // Leaves keep their own picture: Filters and Chassis Connection Details each have a
        // distinct one, and every other leaf shows the plain Item picture.
        const int own = item->text(0) == "Filters" ? CConfigMenuView::Filters
                        : item->text(0) == "Chassis Connection Details" ? CConfigMenuView::Chassis
                                                                       : CConfigMenuView::Item;
        EXPECT_EQ(picture, own) << item->text(0).toStdString();
    }
    EXPECT_GT(leaves, 0);
}

TEST_F(ConfigWindow, NodesReplaceTheTab)
{
    // An empty maker for the NTP node's view class: choosing NTP then has no view to build and
    // leaves the tab alone.
    CTVMConfigFrame::SetViewMaker("CNTPView", {});
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private");
    ASSERT_NE(frame, nullptr);
    CKORVELSEC3DTabWnd *tabs = frame->GetTabbedWnd()->GetTabWnd();
    // Before any node is chosen, the window shows a single tab, IP Routes.
    EXPECT_EQ(activeLabel(frame), "IP Routes") << "the first tab, before any node";
    EXPECT_EQ(tabs->GetTabCount(), 1);

    struct Case
    {
        const char *node;
        const char *label; // null: unchanged
    } cases[] = {
        {"Filters", "Files"},       {"Attributes", "Privacy Attributes"}, {"Hosts", nullptr},
        {"no such node", nullptr},  {"IP Configuration", nullptr},        {"filters", nullptr},
        {"Telco Attributes", "Attributes"}, {"NTP", nullptr}, // its view has no maker here
    };
    // Holds the label that should be showing; it carries over from the last case that changed it.
    // For example, after "Attributes" it stays "Privacy Attributes" through Hosts, the unknown
    // node, IP Configuration and lower-case "filters".
    QString expected = "IP Routes";
    for (const Case &c : cases) {
        // Taken before the choice, so that cases which change nothing can check that the very same
        // view widget is still shown.
        QWidget *before = frame->GetActiveTabView();
        choose(frame, c.node);
        if (c.label)
            expected = c.label;
        EXPECT_EQ(activeLabel(frame), expected) << c.node;
        // Choosing a node replaces the one tab; the tab count stays 1 in every case.
        EXPECT_EQ(tabs->GetTabCount(), 1) << c.node;
        if (!c.label) {
            EXPECT_EQ(frame->GetActiveTabView(), before) << c.node;
        }
    }
    // The same node twice: a new view, which reads again.
    choose(frame, "ARP Info");
    QPointer<QWidget> first = frame->GetActiveTabView();
    // The cast relies on this node's view coming from one of SetUp's ProbeView makers. Shown once,
    // the view has been reconnected once.
    EXPECT_EQ(static_cast<ProbeView *>(first.data())->reinits, 1);
    // Choosing the node that is already shown still rebuilds its view. The earlier view is
    // deleted, so the QPointer reads null.
    choose(frame, "ARP Info");
    EXPECT_TRUE(first.isNull()) << "the view shown before is gone";
    auto *second = static_cast<ProbeView *>(frame->GetActiveTabView());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->reinits, 1);
    // The rebuilt view gets control id 100 and the tab label "ARP Table", not the node's name.
    EXPECT_EQ(controlId(second), 100);
    EXPECT_EQ(CKORVELSEC3DTabWnd::LabelOf(second), "ARP Table");
}

TEST_F(ConfigWindow, AClickOpensTheItemClicked)
{
    // The main window must be active before the focus check, or no widget inside it can take the
    // keyboard focus.
    app->MainFrame()->show();
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private");
    QTreeWidget *tree = frame->GetMenuView()->GetTreeCtrl();
    EXPECT_TRUE(QTest::qWaitFor([tree] { return tree->hasFocus(); })) << "a new window's keys go to its tree";
    QTreeWidgetItem *filters = tree->findItems("Filters", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(filters, nullptr);
    tree->setCurrentItem(tree->topLevelItem(0));
    // The current item is the root, while the signal names Filters. The tab must follow the
    // clicked item, not the current one.
    emit tree->itemClicked(filters, 0);
    EXPECT_EQ(activeLabel(frame), "Files");
    // Enter opens the current item.
    QTreeWidgetItem *attributes = tree->findItems("Attributes", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    tree->setCurrentItem(attributes);
    // Return is sent straight to the tree; Attributes is current, and its view replaces the tab.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(tree, &enter);
    EXPECT_EQ(activeLabel(frame), "Privacy Attributes");
}

TEST_F(ConfigWindow, SwitchingTabsReconnectsEachViewEachTime)
{
    // A bare tab window, outside any frame, holding two ProbeViews under control id 100.
    CKORVELSEC3DTabWnd tabs;
    auto *a = static_cast<ProbeView *>(tabs.AddTab([](QWidget *p) { return new ProbeView(p); }, "A", 100));
    auto *b = static_cast<ProbeView *>(tabs.AddTab([](QWidget *p) { return new ProbeView(p); }, "B", 100));
    tabs.ActivateTab(0);
    tabs.ActivateTab(0);
    tabs.ActivateTab(1);
    tabs.tabBar()->setCurrentIndex(0); // a click
    tabs.ActivateTab(1);
    // Tab A is the target of three of the five calls but is reconnected twice, so activating the
    // tab that is already shown adds no reconnection; a click on the tab bar does reconnect.
    EXPECT_EQ(a->reinits, 2);
    EXPECT_EQ(b->reinits, 2);
    EXPECT_EQ(tabs.GetActiveWindow(), b);
    // Only the active tab's view is visible.
    EXPECT_TRUE(b->isVisibleTo(&tabs));
    EXPECT_FALSE(a->isVisibleTo(&tabs));
}

TEST_F(ConfigWindow, TabLabelsAreFittedToTheirWidth)
{
    const QFontMetrics metrics(QApplication::font());
    const QString text = "Upstream Channel Korvel Ext. Details";
    // A width far larger than the text returns it unchanged; the last argument is a margin added
    // to the measured width.
    EXPECT_EQ(CMySEC3DTabControl::FitLabel(metrics, text, 10000, 4), text);
    // The width just fits "Upstream..." plus the 4-pixel margin. The fitted label must end in
    // "...", fit within the width with the margin, and begin with a prefix of the full text.
    const int width = metrics.horizontalAdvance("Upstream...") + 4;
    const QString fitted = CMySEC3DTabControl::FitLabel(metrics, text, width, 4);
    EXPECT_TRUE(fitted.endsWith("...")) << fitted.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(fitted) + 4, width);
    EXPECT_TRUE(text.startsWith(fitted.chopped(3)));
}

// One recorded hook call. helpId is filled only by the save-all hook; mode and path only by the
// save/restore hook, which reads the address and community from the document it is passed.
struct SaveCall
{
    QString address, community;
    int helpId = 0;
    int mode = 0;
    QString path;
};

TEST_F(ConfigWindow, DeviceCommandsGoToTheHooksWithTheDocumentsDevice)
{
    QList<SaveCall> calls;
    CCtvObject ctv;
    // Slot information is unknown at the start; the test later turns it on, while the window stays
    // open.
    ctv.SetSlotInfoKnown(false);
    app->SetCurrentCtv(&ctv);
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private");
    app->SetCurrentDevice("10.7.7.7", "other"); // a later current device changes nothing
    frame->UpdateCommands();
    // With no hooks and no slot information, all three device commands are disabled.
    for (int id : {32817, 32821, 32822})
        EXPECT_FALSE(frame->CommandAction(id)->isEnabled()) << "no hooks, no slot information: " << id;

    CTVMFrame::SetSaveAllHook([&](const QString &a, const QString &c, int help) { calls.append({a, c, help, 0, {}}); });
    CTVMFrame::SetSaveRestoreHook([&](CTVMDoc *doc, int mode, const QString &path) {
        calls.append({doc->GetDeviceAddress(), doc->GetCommunity(), 0, mode, path});
    });
    frame->UpdateCommands();
    // Installing the hooks is not enough for 32817; it stays disabled while slot information is
    // unknown.
    EXPECT_FALSE(frame->CommandAction(32817)->isEnabled()) << "slot information not yet known";
    ctv.SetSlotInfoKnown(true); // the card poll answered: enabled without reopening
    // No UpdateCommands call comes between SetSlotInfoKnown and this check, so the change must
    // reach the actions on its own.
    for (int id : {32817, 32821, 32822})
        EXPECT_TRUE(frame->CommandAction(id)->isEnabled()) << id;

    // File dialog answers, taken one per dialog in order. A name without a suffix ("backup") gets
    // ".ncf" appended. A name with its own suffix ("b.cfg") is kept. The empty answer cancels, so
    // no hook call follows. The last answer goes to the open dialog of 32821.
    QStringList typed = {dir.file("x/backup"), dir.file("x/b.cfg"), QString(), dir.file("x/r.ncf")};
    setFileDialogResponder([&](const FileDialogCall &call) {
        EXPECT_EQ(call.filter, "Config files (*.ncf) | *.ncf |All Files (*.*) | *.* ||");
        // Save dialogs start at "config.ncf" with no default suffix; open dialogs start at "*.ncf"
        // with "ncf" as default suffix.
        EXPECT_EQ(call.directory, call.save ? "config.ncf" : "*.ncf");
        EXPECT_EQ(call.defaultSuffix, call.save ? "" : "ncf");
        return typed.takeFirst();
    });
    // Five triggers make four calls: 32817 to the save-all hook, two saves through 32822, a
    // cancelled save, then 32821.
    frame->CommandAction(32817)->trigger();
    frame->CommandAction(32822)->trigger();
    frame->CommandAction(32822)->trigger();
    frame->CommandAction(32822)->trigger(); // cancelled
    frame->CommandAction(32821)->trigger();
    // ".ncf" appended makes a name the file dialog did not ask about: an existing file is asked for.
    const QString old = dir.write("old.ncf", "kept");
    typed = {dir.file("old"), dir.file("old")};
    clearRecordedMessageBoxes();
    answer = IDNO;
    frame->CommandAction(32822)->trigger();
    // Answered No: no hook call, so there are still four calls.
    EXPECT_EQ(calls.size(), 4) << "not replaced unasked";
    answer = IDYES;
    frame->CommandAction(32822)->trigger();
    ASSERT_EQ(calls.size(), 5);
    EXPECT_EQ(calls[4].path, old);
    // Both the No and the Yes attempt asked the same question, naming the full path of the
    // existing file.
    EXPECT_EQ(boxTexts(), QStringList(2, old + " already exists.\nDo you want to replace it?"));
    ASSERT_EQ(calls.size(), 5);
    EXPECT_EQ(calls[0].address, "10.1.1.5");
    EXPECT_EQ(calls[0].community, "private");
    // The save-all hook gets help id 61220 with the document's address and community.
    EXPECT_EQ(calls[0].helpId, 61220);
    EXPECT_EQ(calls[1].path, dir.file("x/backup.ncf"));
    // Saves through 32822 pass mode 1; the restore through 32821 passes mode 2 (calls[3]).
    EXPECT_EQ(calls[1].mode, 1);
    EXPECT_EQ(calls[2].path, dir.file("x/b.cfg"));
    EXPECT_EQ(calls[3].path, dir.file("x/r.ncf"));
    EXPECT_EQ(calls[3].mode, 2);
    EXPECT_EQ(calls[3].address, "10.1.1.5");
    app->SetCurrentCtv(nullptr);
}

// On a 1600 x 1000 screen the configuration window and the configuration-file editor open with
// every tree name (folders opened), the heading and the toolbar whole, and the selected node in
// the palette's highlight colours while another window has the focus.
TEST_F(ConfigWindow, WindowsOpenWithTheirTreeAndToolbarWhole)
{
    // Held for the whole test; its effect ends with the test's scope.
    GreyInactiveSelection desktop;
    CMainFrame *main = app->MainFrame();
    main->showNormal();
    main->resize(1600, 1000);
    QTest::qWait(0);
    // The configuration window first, then the configuration-file editor; the two have different
    // accessors for tree and toolbar, chosen by the casts below.
    for (int command : {40158, 40199}) {
        app->SetCurrentDevice(QStringLiteral("10.1.1.5"), QStringLiteral("private"));
        ChildFrame *frame = app->OpenDeviceWindow(command);
        ASSERT_NE(frame, nullptr) << command;
        QTest::qWait(0);
        auto *config = qobject_cast<CTVMConfigFrame *>(frame);
        auto *editor = qobject_cast<CCabCfgFrame *>(frame);
        ASSERT_TRUE(config || editor) << command;
        QTreeWidget *tree = config ? config->GetMenuView()->GetTreeCtrl() : editor->MenuView()->GetTreeCtrl();
        QToolBar *toolBar = config ? config->GetToolBar() : editor->ToolBar();
        // The window must open no wider than the MDI area's viewport.
        EXPECT_LE(frame->width(), main->mdiArea()->viewport()->width()) << command;

        tree->expandAll();
        QTest::qWait(0);
        // Qt's own measure of the names opened folders show.
        EXPECT_LE(static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0), tree->viewport()->width()) << command << " tree " << tree->width();
        EXPECT_LE(tree->header()->sectionSizeHint(0), tree->viewport()->width()) << command;
        // Every non-separator toolbar action must have a visible button, so none has been pushed
        // into an overflow menu.
        for (QAction *action : toolBar->actions()) {
            if (action->isSeparator())
                continue;
            QWidget *button = toolBar->widgetForAction(action);
            EXPECT_TRUE(button && button->isVisible()) << command << " " << action->text().toStdString();
        }
        QTreeWidgetItem *item = tree->topLevelItem(0);
        // The first child of the root when it has one, else the root itself.
        expectSelectionReadableWithoutFocus(tree, item->childCount() ? item->child(0) : item);
        frame->close();
        QTest::qWait(0);
    }
}

TEST_F(ConfigWindow, ToolbarCaptionsComeAfterTheLineBreak)
{
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private");
    QStringList captions;
    // Separator actions have empty text, and the expected list holds ten non-empty captions, so
    // the toolbar must carry no separators.
    for (QAction *a : frame->GetToolBar()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Issue Get Command", "Issue Set Command", "Create", "Edit", "Delete", "Graph",
                                     "Save to NVRAM", "Save Configuration", "Restore Configuration", "Help"}));
}

TEST_F(ConfigWindow, TheMainFramesCommandNeedsASelectedDevice)
{
    // Without a CTV selected in the chassis-view bar the command opens nothing, whatever the
    // current device (the bar's tests open the window through a selected CTV).
    CMainFrame *main = app->MainFrame();
    // A current device is set, yet with no CTV selected the command is disabled, and calling its
    // handler directly opens no window.
    app->SetCurrentDevice("10.1.1.5", "private");
    EXPECT_FALSE(main->IsCtvConfigurationEnabled());
    main->OnCtvConfiguration();
    EXPECT_TRUE(windows().isEmpty());
}

// A stand-in for the table views' routing: Exit and the pending question.
class ProbeRouting : public ::testing::Environment
{
public:
    // Registers one view router for the whole test run, acting on ProbeViews only; for any other
    // view each function returns false or -1.
    void SetUp() override
    {
        CTVMConfigFrame::ViewRouter router;
        // Returns true for any ProbeView, whatever the command id. Only id 102 counts a set and
        // clears the pending edits.
        router.command = [](QWidget *view, int id) {
            auto *probe = dynamic_cast<ProbeView *>(view);
            if (probe && id == 102) {
                ++probe->sets;
                probe->pending = false;
            }
            return probe != nullptr;
        };
        // Answers 1 or 0 for a ProbeView: 0 while it is busy or for id 40140, which is therefore
        // never enabled on a probe; -1 for other views.
        router.enabled = [](QWidget *view, int id) {
            auto *probe = dynamic_cast<ProbeView *>(view);
            return probe ? int(!probe->busy && id != 40140) : -1;
        };
        // Returns -1 for other views. With nothing pending it returns 0 and asks nothing. On a No
        // it discards the edits and returns 0; on a Yes it counts a set and returns 1.
        router.askToSet = [](QWidget *view) {
            auto *probe = dynamic_cast<ProbeView *>(view);
            if (!probe)
                return -1;
            if (!probe->pending)
                return 0;
            // loadString(4) is the question text; the tests expect "Changes were made, do you want
            // to set the values ?".
            if (messageBox(view, loadString(4), QString(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
                probe->pending = false;
                return 0;
            }
            ++probe->sets;
            probe->pending = false;
            return 1;
        };
        CTVMConfigFrame::AddViewRouter(router);
    }
};
// Registered during static initialisation, so the environment's SetUp installs the router before
// the first test runs; gtest takes ownership of the environment.
const auto *const probeRouting = ::testing::AddGlobalTestEnvironment(new ProbeRouting);

TEST_F(ConfigWindow, PendingEditsAreAskedAboutBeforeTheViewGoes)
{
    CTVMConfigFrame *frame = openConfiguration("10.1.1.5", "private");
    choose(frame, "Filters");
    auto *view = static_cast<ProbeView *>(frame->GetActiveTabView());
    // Pending edits on the Filters view; the next node choice must ask about them first.
    view->pending = true;
    answer = IDYES;
    choose(frame, "Attributes");
    // Yes sets the edits and keeps the same view; the node choice is abandoned.
    EXPECT_EQ(frame->GetActiveTabView(), view) << "Yes sets and stays";
    EXPECT_EQ(view->sets, 1);
    ASSERT_EQ(recordedMessageBoxes().size(), 1);
    EXPECT_EQ(recordedMessageBoxes()[0].text, "Changes were made, do you want to set the values ?");

    view->pending = true;
    // No discards the edits and lets the choice go on to the Attributes view.
    answer = IDNO;
    choose(frame, "Attributes");
    EXPECT_EQ(activeLabel(frame), "Privacy Attributes") << "No discards and goes on";

    auto *attributes = static_cast<ProbeView *>(frame->GetActiveTabView());
    attributes->pending = true;
    answer = IDYES;
    QPointer<CTVMConfigFrame> guard(frame);
    // Closing the frame with pending edits asks too; on Yes the edits are set and the close is
    // refused.
    frame->close();
    EXPECT_FALSE(guard.isNull()) << "closing with pending edits: Yes sets, the window stays";
    EXPECT_EQ(attributes->sets, 1);

    // Shutting the console down asks nothing.
    attributes->pending = true;
    clearRecordedMessageBoxes();
    // Closing the main window closes the console; its windows close without a question, even with
    // edits pending.
    app->MainFrame()->close();
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(ConfigWindow, TabFrameExitClosesUnlessTheViewSets)
{
    auto *frame = new CTabFrame;
    app->MainFrame()->mdiArea()->addSubWindow(frame);
    // The client, and with it the tab window, must exist before any tab is added.
    ASSERT_TRUE(frame->OnCreateClient({}));
    frame->GetTabWnd()->AddTab([](QWidget *p) { return new ProbeView(p); }, "Ping", 100);
    frame->GetTabWnd()->ActivateTab(0);
    frame->show();
    auto *view = static_cast<ProbeView *>(frame->GetActiveView());
    view->pending = true;
    answer = IDYES;
    QPointer<CTabFrame> guard(frame);
    // Command 457 with pending edits asks, and Yes keeps the frame open.
    frame->OnCommand(457);
    // Lets any posted close or delete run before the frame is checked.
    QCoreApplication::processEvents();
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(view->sets, 1);
    ASSERT_EQ(recordedMessageBoxes().size(), 1);
    EXPECT_EQ(recordedMessageBoxes()[0].text, "Changes were made, do you want to set the values ?");
    frame->OnCommand(457); // nothing pending now
    // With nothing pending the frame closes, but its deletion is deferred; delivering the
    // DeferredDelete events destroys it, and the QPointer then reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ConfigWindow, TabFrameCommandsFollowTheTabShown)
{
    auto *frame = new CTabFrame;
    app->MainFrame()->mdiArea()->addSubWindow(frame);
    ASSERT_TRUE(frame->OnCreateClient({}));
    CKORVELSEC3DTabWnd *tabs = frame->GetTabWnd();
    tabs->AddTab([](QWidget *p) { return new ProbeView(p); }, "Idle", 100);
    // The second tab's view is busy, so the router disables commands while it is shown.
    auto *busy = static_cast<ProbeView *>(tabs->AddTab([](QWidget *p) { return new ProbeView(p); }, "Busy", 100));
    busy->busy = true;
    tabs->ActivateTab(0);
    frame->show();
    EXPECT_TRUE(frame->CommandAction(1068)->isEnabled());
    for (int index : {1, 0, 1}) {
        tabs->tabBar()->setCurrentIndex(index); // a click
        // The actions are updated some time after the click, not at once, hence the wait: 1068 is
        // enabled only while the idle tab (index 0) shows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->CommandAction(1068)->isEnabled() == (index == 0); }, 2000))
            << "tab " << index;
        // The router never enables 40140 for a probe, whichever tab is shown.
        EXPECT_FALSE(frame->CommandAction(40140)->isEnabled());
    }
    frame->close();
}

// Windows learn that the console itself is ending, so they close without asking.
TEST_F(ConfigWindow, WindowsKnowTheConsoleIsEnding)
{
    // A plain child frame with no view. The event filter records, at the moment the close event
    // arrives, whether the console reports that it is ending.
    auto *frame = new ChildFrame;
    app->MainFrame()->mdiArea()->addSubWindow(frame);
    frame->show();
    struct Probe : QObject
    {
        bool closed = false;
        bool ending = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Close) {
                closed = true;
                ending = IsAppEnding();
            }
            return false;
        }
    } probe;
    frame->installEventFilter(&probe);
    EXPECT_FALSE(IsAppEnding());
    app->MainFrame()->close();
    EXPECT_TRUE(probe.closed);
    EXPECT_TRUE(probe.ending);
    // The ending flag is raised only while the main window closes and is lowered again afterwards.
    EXPECT_FALSE(IsAppEnding());
}

// Window > Cascade of the main window's menu; null when it has none.
QAction *cascadeCommand(CMainFrame *main)
{
    // Searches each menu of the menu bar and returns the first item whose text is exactly
    // "&Cascade", mnemonic included.
    for (QAction *menu : main->menuBar()->actions())
        for (QAction *item : menu->menu() ? menu->menu()->actions() : QList<QAction *>())
            if (item->text() == "&Cascade")
                return item;
    return nullptr;
}

// A plain window of the area, shown at its size.
ChildFrame *addWindow(QMdiArea *area, const QString &title, QSize size)
{
    // The size is set after show, so the shown window ends at the size asked for.
    auto *frame = new ChildFrame;
    frame->setWindowTitle(title);
    frame->setWidget(new QWidget);
    area->addSubWindow(frame);
    frame->show();
    frame->resize(size);
    return frame;
}

// Window > Cascade steps the windows down from the top left, each at its own size, so what each
// shows stays as large as it was: the configuration window's and the modem window's page, the
// editor's fields. A maximized window cascades at the size it comes back to.
TEST_F(ConfigWindow, CascadeKeepsEveryWindowAtItsOwnSize)
{
    CMainFrame *main = app->MainFrame();
    main->showNormal();
    main->resize(1600, 1000);
    QTest::qWait(0);
    app->SetCurrentDevice(QStringLiteral("127.0.0.5"), QStringLiteral("private"));
    // QPointer entries read null if a window is deleted, which the asserts below would catch.
    QList<QPointer<ChildFrame>> frames{app->OpenDeviceWindow(40158), app->OpenDeviceWindow(40199)};
    // The modem window opens for this current CM.
    app->SetCurrentCm(CCmEntry("127.0.0.9", "mintark", "00:10:a4:01:02:03", 1));
    frames << app->OpenCmWindow();
    for (ChildFrame *frame : frames)
        ASSERT_NE(frame, nullptr);
    QTest::qWait(0);
    QAction *cascade = cascadeCommand(main);
    ASSERT_NE(cascade, nullptr);

    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "the last window maximized" : "as opened");
        // Each window, its page and its fields, with the sizes they have before.
        struct Shown
        {
            QPointer<QWidget> widget;
            QSize size;
            std::string what;
        };
        QList<Shown> before;
        for (ChildFrame *frame : frames) {
            const std::string title = frame->windowTitle().toStdString();
            before.append({frame, frame->size(), title});
            // The configuration window's active page is recorded on its own, since the frame can
            // keep its size while the page inside shrinks.
            if (auto *config = qobject_cast<CTVMConfigFrame *>(frame);
                config && config->GetActiveTabView())
                before.append({config->GetActiveTabView(), config->GetActiveTabView()->size(),
                               "the page of " + title});
            // Only visible fields count; a hidden field has no size on screen to keep.
            for (QLineEdit *field : frame->findChildren<QLineEdit *>())
                if (field->isVisible())
                    before.append({field, field->size(), "a field of " + title});
        }
        // Each of the three frames adds one entry, so more than six entries means pages and fields
        // are checked too, not just the frames.
        ASSERT_GT(before.size(), 2 * frames.size());
        if (maximized) {
            frames.last()->showMaximized();
            QTest::qWait(0);
        }
        cascade->trigger();
        QTest::qWait(0);
        for (const Shown &shown : before) {
            ASSERT_TRUE(shown.widget) << shown.what;
            // Cascade may grow a widget but must not shrink it below its size before.
            EXPECT_GE(shown.widget->width(), shown.size.width()) << shown.what;
            EXPECT_GE(shown.widget->height(), shown.size.height()) << shown.what;
        }
        QSet<int> tops;
        for (ChildFrame *frame : frames) {
            EXPECT_FALSE(frame->isMaximized()) << frame->windowTitle().toStdString();
            EXPECT_TRUE(main->mdiArea()->viewport()->rect().contains(frame->geometry().topLeft()));
            // A distinct y for every frame: no title bar sits at the same height as another,
            // hidden behind it.
            tops << frame->y();
        }
        EXPECT_EQ(tops.size(), frames.size()) << "every title bar shows";
    }
}

// Window > Cascade in an area too small for its windows. Each window keeps its size where it fits
// from its place in the cascade and is cut to the area's right and bottom edges where it does not,
// never below its minimum; one that would reach past the bottom even at its minimum starts a new
// column at the top. The windows stack in cascade order with the active window last, in front, so
// every title bar shows and takes a click, close box included, but where a new column lies over it.
TEST_F(ConfigWindow, CascadeFitsTheWindowsIntoTheAreaAndShowsEveryTitleBar)
{
    CMainFrame *main = app->MainFrame();
    main->showNormal();
    // A main window small enough that the three windows cannot all cascade at their own sizes.
    main->resize(760, 560);
    QTest::qWait(0);
    QMdiArea *area = main->mdiArea();
    // A small window; a tall one whose page may lose little height; a window as wide as the area,
    // as the configuration window opens, opened last and active. They open small; the area is
    // measured with its windows' tabs along its bottom.
    QMap<QString, QPointer<ChildFrame>> frames;
    for (const QString name : {"Small", "Tall", "Wide"})
        frames.insert(name, addWindow(area, name, QSize(100, 80)));
    QTest::qWait(0);
    // Measured after the windows open, since their tabs along the area's bottom take part of its
    // height.
    const QRect room = area->viewport()->rect();
    const int W = room.width();
    const int H = room.height();
    ASSERT_GT(W, 300);
    ASSERT_GT(H, 200);
    frames["Small"]->resize(W * 3 / 10, H * 3 / 10);
    ChildFrame *tall = frames["Tall"];
    tall->resize(W / 2, H);
    // Height of the frame's title bar: the top of its contents rectangle.
    const int titleHeight = tall->contentsRect().top();
    ASSERT_GT(titleHeight, 0);
    // Its page keeps the window at least as high as the area less one and a half title bars.
    const int tallMinimum = H - titleHeight * 3 / 2;
    // The widget's minimum is the frame's minimum less the title bar and the bottom margin, so the
    // frame itself cannot go below tallMinimum.
    tall->widget()->setMinimumHeight(tallMinimum - titleHeight - tall->contentsMargins().bottom());
    frames["Wide"]->resize(W, H * 6 / 10);
    QTest::qWait(0);
    QAction *cascade = cascadeCommand(main);
    ASSERT_NE(cascade, nullptr);

    const struct
    {
        const char *situation;
        std::function<void()> before;
        QStringList order; // back to front; the last is the active window
        QString newColumn; // the window that starts a new column, at the top
    } cases[] = {
        {"as opened", [] {}, {"Small", "Tall", "Wide"}, {}},
        {"again", [] {}, {"Small", "Tall", "Wide"}, {}},
        {"the small one maximized",
         [&] {
             area->setActiveSubWindow(frames["Small"]);
             frames["Small"]->showMaximized();
         },
         {"Tall", "Wide", "Small"},
         {}},
        {"the tall one activated, too tall for the third place",
         [&] { area->setActiveSubWindow(frames["Tall"]); },
         {"Wide", "Small", "Tall"},
         "Tall"},
        {"the small one closed", [&] { frames["Small"]->close(); }, {"Wide", "Tall"}, {}},
    };
    // The size each window has of its own: a Cascade that cuts it does so for that Cascade only.
    QMap<QString, QSize> own;
    // Taken once, before any Cascade; every case expects sizes computed from these, so a cut made
    // by one Cascade is not carried into the next.
    for (const auto &[name, frame] : frames.asKeyValueRange())
        own.insert(name, frame->size());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.situation);
        c.before();
        QTest::qWait(0);
        cascade->trigger();
        QTest::qWait(0);

        QStringList stacked;
        for (QMdiSubWindow *w : area->subWindowList(QMdiArea::StackingOrder))
            if (w->isVisible())
                stacked << w->windowTitle();
        // Only visible windows count, so the closed Small window drops out of the last case's
        // order.
        EXPECT_EQ(stacked, c.order);
        ASSERT_NE(area->currentSubWindow(), nullptr);
        EXPECT_EQ(area->currentSubWindow()->windowTitle(), c.order.last())
            << "the active window stays active";

        QPoint last(-1, -1);
        int lastTitle = 0;
        // -1 when the case names no new column, so the checks below treat every window as part of
        // one column.
        const qsizetype columnAt = c.order.indexOf(c.newColumn);
        for (qsizetype i = 0; i < c.order.size(); ++i) {
            const QString &name = c.order[i];
            SCOPED_TRACE(name.toStdString());
            ChildFrame *frame = frames[name];
            ASSERT_TRUE(frame);
            const QRect at = frame->geometry();
            EXPECT_FALSE(frame->isMaximized());
            // last.x() is negative only before the first window.
            if (last.x() < 0)
                EXPECT_EQ(at.topLeft(), QPoint(0, 0)) << "the cascade starts at the top left";
            else if (i == columnAt) {
                // The new column starts right of the previous window's left edge plus one
                // title-bar height, at the top. For example, Tall placed third would start two
                // title bars down, and 2t + H - 1.5t is more than H, so it moves.
                EXPECT_GT(at.x(), last.x() + lastTitle);
                EXPECT_EQ(at.y(), 0) << "a new column starts at the top";
            } else {
                EXPECT_GT(at.x(), last.x());
                // Each window after the first steps right and at least one of the previous
                // window's title bars down.
                EXPECT_GE(at.y() - last.y(), lastTitle)
                    << "below the title bar of the window before";
            }
            last = at.topLeft();
            lastTitle = frame->contentsRect().top();
            const int minimum = name == "Tall" ? tallMinimum : 0;
            // Own size, cut to the area's right and bottom edges, but never below the minimum. For
            // example, Wide, as wide as the area, placed at x = 2t gets W - 2t.
            const QSize wanted(qMin(own[name].width(), W - at.x()),
                               qMax(qMin(own[name].height(), H - at.y()), minimum));
            EXPECT_EQ(at.size(), wanted);
            EXPECT_TRUE(room.contains(at)) << "inside the area";
            // The title bar takes a click at its left, in its middle and on its close box; only at
            // its left where a new column lies over it.
            const int y = at.y() + lastTitle / 2;
            // The left point of the title bar, one title height in from its left edge, is checked
            // for every window.
            QList<int> xs = {at.x() + lastTitle};
            // The middle and the close box are checked only where no new column lies over the
            // title bar: from the new column on, or when there is none.
            if (columnAt < 0 || i >= columnAt)
                xs << at.center().x() << at.right() - lastTitle / 2;
            for (const int x : xs) {
                EXPECT_TRUE(room.contains(x, y)) << x << "," << y;
                QWidget *hit = area->viewport()->childAt(x, y);
                EXPECT_TRUE(hit && (hit == frame || frame->isAncestorOf(hit)))
                    << "title bar at " << x << "," << y;
            }
        }
    }
}

// More windows than title bars fit down the area, the first one active: the cascade starts again
// from the top, right of the title bars before, and every title bar still shows within the area and
// takes a click, the active window's in front.
TEST_F(ConfigWindow, CascadeOfManyWindowsKeepsEveryTitleBarInTheArea)
{
    CMainFrame *main = app->MainFrame();
    main->showNormal();
    main->resize(900, 420);
    QTest::qWait(0);
    QMdiArea *area = main->mdiArea();
    const QRect room = area->viewport()->rect();
    QList<QPointer<ChildFrame>> frames;
    int titleHeight = 0;
    // titleHeight is known only once the first window exists, so the first pass runs on
    // frames.isEmpty(). Windows are added until their title bars, stacked, would reach three title
    // bars past the area's height.
    for (int i = 0; frames.isEmpty() || i * titleHeight < room.height() + 3 * titleHeight; ++i) {
        ChildFrame *frame =
            addWindow(area, QStringLiteral("Window %1").arg(i), QSize(room.width() / 3, room.height() / 2));
        titleHeight = frame->contentsRect().top();
        ASSERT_GT(titleHeight, 0);
        frames << frame;
    }
    area->setActiveSubWindow(frames.first());
    // Cascades through the main frame's handler directly instead of the menu action.
    main->OnCascade();
    QTest::qWait(0);
    EXPECT_EQ(area->currentSubWindow(), frames.first());
    // The active window ends up last in stacking order, which is in front.
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), frames.first());
    for (ChildFrame *frame : frames) {
        const QRect at = frame->geometry();
        const QPoint title(at.x() + titleHeight, at.y() + titleHeight / 2);
        // A strip two title bars wide and one high at each window's top left must lie inside the
        // area, and its left point must hit that window.
        EXPECT_TRUE(room.contains(QRect(at.topLeft(), QSize(2 * titleHeight, titleHeight))))
            << frame->windowTitle().toStdString();
        QWidget *hit = area->viewport()->childAt(title);
        EXPECT_TRUE(hit && (hit == frame || frame->isAncestorOf(hit)))
            << frame->windowTitle().toStdString();
    }
}

} // namespace
