// The CM window: its opener and title, the page tree and the pages of each modem type, one tab at
// a time, the commands it offers and the modem its pages talk to.
#include "modems/cmconfigframe.h"
#include "modems/cmdoc.h"
#include "modems/signalchartview.h"
#include "platform/controls.h"
#include "platform/winmsg.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "peers/peers.h"
#include "support/consoletest.h"

#include <QMdiArea>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>


namespace {

// The pages of other subsystems, made here as plain widgets named by their class.
const QStringList kPageClasses = {"CCm2waySysInfoFormView", "CCmSysInfoTelcoExtFormView", "CCmSysInfoTelcoIntFormview",
                                  "CSignalUpChartView", "CSignalDownChartView", "CSignalSnrDownChartView",
                                  "CSignalSnrTelcoIntDownChartView"};

// Fixture for the CM window. Each test starts the console with tracing off. The page classes in
// kPageClasses are then made as bare QWidgets named after their class, so the tests can tell which
// page opened without building the real pages. Table pages are still built as real
// CCmTabListViewEx views.
class CmWindow : public ConsoleTest
{
protected:
    // Each class's current maker is stored in saved before it is replaced, so TearDown can put it
    // back. The lambda captures cls by value because the loop variable changes on each pass; each
    // made widget keeps its own class name in objectName, and activeClass reads that name.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), "[Trace]\nTraceLevel=0\n"));
        for (const QString &cls : kPageClasses) {
            saved[cls] = CTVMConfigFrame::GetViewMaker(cls);
            CTVMConfigFrame::SetViewMaker(cls, [cls](QWidget *parent) {
                auto *page = new QWidget(parent);
                page->setObjectName(cls);
                return page;
            });
        }
    }
    // The makers are static registrations, so a test's replacements would otherwise leak into
    // later tests. Restoring from saved also undoes a test's own SetViewMaker(cls, {}), because
    // saved still holds the maker from before SetUp.
    void TearDown() override
    {
        // The pages' own makers, registered once per run, serve the later tests.
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            CTVMConfigFrame::SetViewMaker(it.key(), it.value());
        // Both save hooks are static on CTVMFrame and set by
        // OnlyGetIsOfferedAndTheDevicesCommandsStayWithTheCtvWindow; emptying them keeps the next
        // test from seeing them.
        CTVMFrame::SetSaveAllHook({});
        CTVMFrame::SetSaveRestoreHook({});
        ConsoleTest::TearDown();
    }

    // Opens the window of a modem of the CTV at 127.0.0.2.
    CCmConfigFrame *openCm(const QString &address, int type, const QString &community = "mintark")
    {
        // The device is set before the modem entry, then the window opens. The window takes the
        // modem from the current entry at that moment; EachWindowKeepsTheModemItWasOpenedFor shows
        // that later changes do not reach it. Every entry here carries the same MAC.
        app->SetCurrentDevice("127.0.0.2", "private");
        app->SetCurrentCm(CCmEntry(address, community, "00:10:a4:01:02:03", type));
        return qobject_cast<CCmConfigFrame *>(app->OpenCmWindow());
    }
    QMap<QString, CTVMConfigFrame::ViewMaker> saved;
    // Reads the label of the active tab; GetTabInfo gets null for the two outputs not needed.
    static QString activeLabel(CTVMConfigFrame *frame)
    {
        QString label;
        CKORVELSEC3DTabWnd *tabs = frame->GetTabbedWnd()->GetTabWnd();
        tabs->GetTabInfo(tabs->GetActiveTab(), &label, nullptr, nullptr);
        return label;
    }
    // The class of the page shown: a table of the modem, or a page named by its class.
    static QString activeClass(CTVMConfigFrame *frame)
    {
        // Table pages are real classes, so they are recognised by type and reported under a fixed
        // name. Every other page is a plain widget from SetUp and is named by its objectName. With
        // no active view the result is an empty string.
        QWidget *view = frame->GetActiveTabView();
        if (dynamic_cast<CCmTabListViewEx *>(view))
            return "CCmTabListViewEx";
        return view ? view->objectName() : QString();
    }
    static void choose(CTVMConfigFrame *frame, const QString &node)
    {
        // The message passes the node text by address in WPARAM, so a local non-const copy is made
        // and its address sent.
        QString text = node;
        sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&text));
    }
};

// One page of the window: the tree text that opens it, the class expected as activeClass reports
// it, and the expected tab label.
struct Page
{
    const char *node;
    const char *viewClass;
    const char *label;
};

// "CPE (ARP) Table" is not in kTwoWayTree, yet choosing that text still opens its page; the pages
// follow the node text, not the tree.
const QList<Page> kTwoWayPages = {
    {"SNMP Access Table", "CCmTabListViewEx", "Network Management Access Information"},
    {"Current Configuration", "CCm2waySysInfoFormView", "Current Cable Modem Configuration"},
    {"IP Filter Table", "CCmTabListViewEx", "IP Filter Table"},
    {"Event Log Table", "CCmTabListViewEx", "Event Log Table"},
    {"Upstream Signal Level", "CSignalUpChartView", "Upstream Signal Level"},
    {"Downstream Signal Level", "CSignalDownChartView", "Downstream Signal Level"},
    {"Allowed MAC Address Table", "CCmTabListViewEx", "Allowed MAC Table"},
    {"CPE (ARP) Table", "CCmTabListViewEx", "CM CPE(ARP) Table"},
    {"Downstream SNR", "CSignalSnrDownChartView", "Downstream SNR"},
};
// The internal modem's SNR label ends with a space, and the label comparison is exact.
const QList<Page> kTelcoInternalPages = {
    {"Current Configuration", "CCmSysInfoTelcoIntFormview", "Current Telco Internal CM Configuration"},
    {"Downstream SNR", "CSignalSnrTelcoIntDownChartView", "Downstream SNR - Telco Return Internal Modem "},
};
const QList<Page> kTelcoExternalPages = {
    {"Current Configuration", "CCmSysInfoTelcoExtFormView", "Current Telco External CM Configuration"},
    {"Downstream SNR", "CSignalSnrDownChartView", "Downstream SNR"},
};
const QStringList kTwoWayTree = {"System Information", ">Current Configuration", ">SNMP Access Table", ">IP Filter Table",
                                 ">Event Log Table", ">Allowed MAC Address Table", "Performance", ">Downstream SNR",
                                 ">Downstream Signal Level", ">Upstream Signal Level"};
const QStringList kTelcoTree = {"System Information", ">Current Configuration", "Performance", ">Downstream SNR"};

// Types 1, 3 and 5 get the two-way tree and pages; types 0, 2 and 4 get a telco tree. Type 6 gets
// the telco tree but no pages, so every node leaves the routes page in place.
TEST_F(CmWindow, TreeAndPagesFollowTheModemType)
{
    struct Case
    {
        int type;
        QStringList tree;
        QList<Page> pages;
    } cases[] = {
        {0, kTelcoTree, kTelcoExternalPages}, {1, kTwoWayTree, kTwoWayPages},
        {2, kTelcoTree, kTelcoInternalPages}, {3, kTwoWayTree, kTwoWayPages},
        {4, kTelcoTree, kTelcoExternalPages}, {5, kTwoWayTree, kTwoWayPages},
        {6, kTelcoTree, {}},
    };
    // Every node of every type, the folders, another window's nodes and texts no tree holds.
    QStringList nodes = {"System Information", "Performance", "IP Routes", "ARP Info", "Sessions",
                         "current configuration", "Downstream SNR ", "no such node"};
    // The same node can appear more than once: "Current Configuration" and "Downstream SNR" each
    // appear three times. Choosing a node while its own page is shown still closes that page and
    // opens a new one, as the check below confirms.
    for (const Page &p : kTwoWayPages + kTelcoInternalPages + kTelcoExternalPages)
        nodes << p.node;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        CCmConfigFrame *frame = openCm("127.0.0.9", c.type);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->windowTitle(), "CM - 127.0.0.9 - Advanced View");
        EXPECT_EQ(frame->GetMenuView()->Heading(), "Cable Modem");
        EXPECT_EQ(treeTexts(frame->GetMenuView()->GetTreeCtrl()), c.tree);
        // Every type opens on the modem's routes table, before any node is chosen.
        EXPECT_EQ(activeLabel(frame), "IP Routes") << "the window opens on the modem's routes";
        EXPECT_EQ(activeClass(frame), "CCmTabListViewEx");

        for (const QString &node : nodes) {
            SCOPED_TRACE(node.toStdString());
            // Matching is exact. "current configuration" and "Downstream SNR " with a trailing
            // space find no page and go to the opens-nothing branch, just like the folder and
            // other-window nodes.
            const auto page = std::find_if(c.pages.begin(), c.pages.end(), [&](const Page &p) { return node == p.node; });
            const QString labelBefore = activeLabel(frame);
            QPointer<QWidget> before = frame->GetActiveTabView();
            choose(frame, node);
            // Whatever is chosen, the window holds exactly one tab.
            EXPECT_EQ(frame->GetTabbedWnd()->GetTabWnd()->GetTabCount(), 1);
            if (page == c.pages.end()) {
                EXPECT_EQ(frame->GetActiveTabView(), before.data()) << "opens nothing";
                EXPECT_EQ(activeLabel(frame), labelBefore);
                continue;
            }
            // The QPointer turns null once the earlier page is deleted; this shows the page was
            // closed rather than kept in a hidden tab.
            EXPECT_TRUE(before.isNull()) << "the page shown before is closed";
            EXPECT_EQ(activeClass(frame), page->viewClass);
            EXPECT_EQ(activeLabel(frame), page->label);
            // Every opened page gets control id 100.
            EXPECT_EQ(controlId(frame->GetActiveTabView()), 100);
        }
        frame->close();
    }
}

// With no maker for the page's class, choosing it leaves both the routes table and its label in
// place. TearDown then restores the maker saved in SetUp.
TEST_F(CmWindow, PagesOfLaterSubsystemsOpenNothingUntilTheirMakerIsRegistered)
{
    CTVMConfigFrame::SetViewMaker("CCm2waySysInfoFormView", {});
    CCmConfigFrame *frame = openCm("127.0.0.9", 1);
    ASSERT_NE(frame, nullptr);
    QWidget *routes = frame->GetActiveTabView();
    choose(frame, "Current Configuration");
    EXPECT_EQ(frame->GetActiveTabView(), routes);
    EXPECT_EQ(activeLabel(frame), "IP Routes");
}

// The CTV window is set up so its device commands 32817, 32821 and 32822 are enabled: both hooks
// are set and slot information is known. The CM window on the same device must still offer only
// Get (1068), whether its table is busy or not.
TEST_F(CmWindow, OnlyGetIsOfferedAndTheDevicesCommandsStayWithTheCtvWindow)
{
    // The device's commands would be enabled: hooks set, the CTV's slots known.
    CTVMFrame::SetSaveAllHook([](const QString &, const QString &, int) {});
    CTVMFrame::SetSaveRestoreHook([](CTVMDoc *, int, const QString &) {});
    CCtvObject ctv;
    ctv.SetSlotInfoKnown(true);
    app->SetCurrentCtv(&ctv);
    app->SetCurrentDevice("127.0.0.2", "private");
    auto *ctvWindow = qobject_cast<CTVMConfigFrame *>(app->OpenDeviceWindow(40158));
    ASSERT_NE(ctvWindow, nullptr);
    ctvWindow->UpdateCommands();
    for (int id : {32817, 32821, 32822})
        EXPECT_TRUE(ctvWindow->CommandAction(id)->isEnabled()) << "the CTV window: " << id;

    CCmConfigFrame *frame = openCm("127.0.0.9", 1);
    ASSERT_NE(frame, nullptr);
    // The modem's document takes the current CTV object.
    EXPECT_EQ(frame->GetCmDocument()->GetCtvObject(), &ctv);
    auto *table = dynamic_cast<CCmTabListViewEx *>(frame->GetActiveTabView());
    ASSERT_NE(table, nullptr);
    for (bool busy : {false, true}) {
        table->SetBusy(busy);
        frame->UpdateCommands();
        EXPECT_TRUE(frame->CommandAction(1068)->isEnabled()) << "Get, busy " << busy;
        for (int id : {102, 1063, 1219, 1064, 40140, 1066, 457, 32817, 32821, 32822})
            EXPECT_FALSE(frame->CommandAction(id)->isEnabled()) << id << " busy " << busy;
    }
    EXPECT_FALSE(table->CheckBoxesShown());
    // The current CTV is cleared because ctv is a local and is destroyed when the test ends.
    app->SetCurrentCtv(nullptr);
}

// Two openings give two windows. Each window keeps its own address, write community, type and MAC
// through every later change.
TEST_F(CmWindow, EachWindowKeepsTheModemItWasOpenedFor)
{
    CCmConfigFrame *first = openCm("127.0.0.9", 1, "first");
    CCmConfigFrame *second = openCm("127.0.0.10", 4, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second) << "one window per opening";
    EXPECT_EQ(app->MainFrame()->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(second->windowTitle(), "CM - 127.0.0.10 - Advanced View");

    // Later current modems and devices, and a retargeted CTV, change no open window.
    app->SetCurrentCm(CCmEntry("127.0.0.11", "third", "00:10:a4:0f:0f:0f", 3));
    app->SetCurrentDevice("127.0.0.3", "other");
    // Retargeting the document's device changes the CTV address only; the modem's address stays
    // 127.0.0.9.
    first->GetDocument()->SetDeviceAddress("127.0.0.4");
    const CCmDoc *doc = first->GetCmDocument();
    EXPECT_EQ(doc->GetCmIpAddress(), "127.0.0.9");
    EXPECT_EQ(doc->GetCmWriteCommunity(), "first");
    EXPECT_EQ(doc->GetCmType(), 1);
    EXPECT_EQ(doc->GetCm().GetMacAddress(), "00:10:a4:01:02:03");
    // The CTV's community "private", current when the second window opened, stays in that window's
    // document even after the device changes to "other".
    EXPECT_EQ(second->GetCmDocument()->GetCommunity(), "private") << "the CTV's community, copied when opened";

    // The table's session targets the modem, using the window's write community "first". A table
    // opened later from the tree does the same.
    auto *table = dynamic_cast<CCmTabListViewEx *>(first->GetActiveTabView());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->GetSocket(), nullptr);
    EXPECT_EQ(table->GetSocket()->GetTargetAddress(), "127.0.0.9") << "the modem, not the CTV";
    EXPECT_EQ(table->GetSocket()->GetTargetCommunity(), "first");
    choose(first, "IP Filter Table");
    table = dynamic_cast<CCmTabListViewEx *>(first->GetActiveTabView());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->GetSocket(), nullptr);
    EXPECT_EQ(table->GetSocket()->GetTargetAddress(), "127.0.0.9");
    EXPECT_EQ(table->GetSocket()->GetTargetCommunity(), "first");
}

// With an empty modem address, no session is created and the failure is shown as a message box.
TEST_F(CmWindow, AModemWithoutAddressGetsNoSession)
{
    CCmConfigFrame *frame = openCm("", 1);
    ASSERT_NE(frame, nullptr);
    auto *table = dynamic_cast<CCmTabListViewEx *>(frame->GetActiveTabView());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetSocket(), nullptr);
    ASSERT_FALSE(recordedMessageBoxes().isEmpty());
    EXPECT_EQ(recordedMessageBoxes().last().text, "SNMP Session creation failed");
}

// Each card gives two consecutive indices: slot 1 gives 6 and 7, slot 3 gives 14 and 15. The 99
// already in the list is gone afterwards, so the call replaces the list's contents.
TEST_F(CmWindow, UpstreamChannelIndicesFollowTheCards)
{
    CCtvObject ctv;
    for (const char *slot : {"1", "3"})
        ctv.GetLqbList().append(new CLQBObject(QString::fromLatin1(slot), QString()));
    app->SetCurrentCtv(&ctv);
    CCmConfigFrame *frame = openCm("127.0.0.9", 1);
    ASSERT_NE(frame, nullptr);
    QList<quint32> indices = {99};
    frame->GetCmDocument()->GetUpstreamChannelIndices(indices);
    // Expected order is the cards' order in the list: slot 1, then slot 3.
    EXPECT_EQ(indices, QList<quint32>({6, 7, 14, 15}));
    frame->close();
    app->SetCurrentCtv(nullptr);
}

// [SNMP] CmPort: the port the window's tables and charts ask the modem on; 161 when it names no port.
struct PortCase
{
    // A null setting writes no CmPort key. An empty string writes "CmPort=" with no value.
    const char *setting; // null: no key
    const char *target;
};
// Lets gtest print each parameter as its CmPort line in test names and failure output.
void PrintTo(const PortCase &c, std::ostream *os)
{
    *os << "CmPort=" << (c.setting ? c.setting : "(none)");
}

// This SetUp does not call CmWindow::SetUp, so no maker is replaced and saved stays empty. The
// real chart view therefore opens, and the CSignalChartView cast in the test can succeed.
class CmWindowPort : public CmWindow, public ::testing::WithParamInterface<PortCase>
{
protected:
    void SetUp() override
    {
        QByteArray settings = "[Trace]\nTraceLevel=0\n[SNMP]\n";
        if (GetParam().setting)
            settings += QByteArray("CmPort=") + GetParam().setting + "\n";
        ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), settings));
    }
};

TEST_P(CmWindowPort, PagesAskTheModemOnTheConfiguredPort)
{
    // The table page and the chart page are checked separately, since each builds its own target.
    CCmConfigFrame *frame = openCm("127.0.0.9", 1);
    ASSERT_NE(frame, nullptr);
    auto *table = dynamic_cast<CCmTabListViewEx *>(frame->GetActiveTabView());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->GetSocket(), nullptr);
    EXPECT_EQ(table->GetSocket()->GetTargetAddress().toStdString(), GetParam().target);

    choose(frame, "Downstream SNR");
    auto *chart = dynamic_cast<CSignalChartView *>(frame->GetActiveTabView());
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->Poller(), nullptr);
    QString address;
    chart->Poller()->GetTargetAddress(address);
    EXPECT_EQ(address.toStdString(), GetParam().target);
}

// Only 1161 appends a port to the target. The default 161, an empty value, 0, 70000, "abc" and -5
// all give the bare address.
INSTANTIATE_TEST_SUITE_P(Settings, CmWindowPort,
                         ::testing::Values(PortCase{nullptr, "127.0.0.9"}, PortCase{"1161", "127.0.0.9:1161"},
                                           PortCase{"161", "127.0.0.9"}, PortCase{"", "127.0.0.9"},
                                           PortCase{"0", "127.0.0.9"}, PortCase{"70000", "127.0.0.9"},
                                           PortCase{"abc", "127.0.0.9"}, PortCase{"-5", "127.0.0.9"}));

// The modem's table pages against a two-way modem's agent, with the console's installation data.
class CmWindowAgent : public CmWindow
{
protected:
    // Also skips CmWindow::SetUp, so the real table and chart pages are built. The agent starts
    // first because its port has to be written into the settings the console starts with.
    void SetUp() override
    {
        modem = std::make_unique<SimPeer>(SimPeer::Options()
                                              .modem(SimPeer::Modem::TwoWay, SimPeer::freeModemAddresses(1))
                                              .readCommunity("qorvex")
                                              .writeCommunity("mintark"));
        ASSERT_TRUE(modem->isReady()) << modem->error().toStdString();
        // The agent's port, as a user without root sets it (161 as root).
        QByteArray settings = dataFile("TOVAPP.INI");
        const qsizetype snmp = settings.indexOf("[SNMP]");
        ASSERT_GE(snmp, 0);
        // The CmPort line goes on the line right after the [SNMP] header.
        settings.insert(settings.indexOf('\n', snmp) + 1, "CmPort=" + QByteArray::number(modem->port()) + "\r\n");
        ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), settings, dataFile("OID.INI")));
    }
    // The console is torn down before the agent is stopped.
    void TearDown() override
    {
        CmWindow::TearDown();
        modem.reset();
    }
    // Numeric OID (without the leading dot) and value of each object under root, as snmpwalk reads them.
    QList<QPair<QString, QString>> walk(const QString &root) const
    {
        const ToolResult r = runTool("snmpwalk", {"-v1", "-c", "qorvex", "-On", "-Oq", modem->target(), root});
        EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
        QList<QPair<QString, QString>> objects;
        for (const QString &line : QString::fromLatin1(r.out).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype blank = line.indexOf(u' ');
            objects.append({line.left(blank).mid(1), line.mid(blank + 1).remove(u'"')});
        }
        return objects;
    }
    // The table page shown, once its walk has ended.
    CCmTabListViewEx *walkedTable(CCmConfigFrame *frame)
    {
        auto *table = dynamic_cast<CCmTabListViewEx *>(frame->GetActiveTabView());
        if (!table)
            return nullptr;
        // "Last updated at " in the status marks the end of the walk; the wait gives up after 20
        // s. The check is EXPECT rather than ASSERT, so the table is returned even after a
        // timeout.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->GetStatusText().startsWith("Last updated at "); }, 20000))
            << frame->GetStatusText().toStdString();
        return table;
    }
    std::unique_ptr<SimPeer> modem;
};

TEST_F(CmWindowAgent, IpRoutesAreTheModemsRoutes)
{
    CCmConfigFrame *frame = openCm(modem->address(), 5);
    ASSERT_NE(frame, nullptr);
    CCmTabListViewEx *table = walkedTable(frame);
    ASSERT_NE(table, nullptr);

    // [IP Routes]: destination, metric, gateway, netmask, interface of each row.
    const QString entry = "1.3.6.1.2.1.4.21.1.";
    const QStringList columns = {"1", "3", "7", "11", "2"};
    QMap<QString, QStringList> rows; // by instance, in walk order of the instances
    QStringList instances;
    for (const auto &[oid, value] : walk(entry.chopped(1))) {
        const QString column = oid.mid(entry.size()).section(u'.', 0, 0);
        const QString instance = oid.mid(entry.size()).section(u'.', 1);
        if (!instances.contains(instance))
            instances << instance;
        rows[instance].resize(columns.size());
        if (const qsizetype at = columns.indexOf(column); at >= 0)
            rows[instance][at] = value;
    }
    // At least two routes are required, so the row order is actually tested.
    ASSERT_GE(instances.size(), 2);
    QStringList expected;
    for (const QString &instance : instances)
        expected << rows[instance].join(u'\t');
    QStringList shown;
    for (int i = 0; i < table->GetRowCount(); ++i)
        shown << table->GetRowText(i);
    EXPECT_EQ(shown, expected);
}

// For each table page, the first cell of each row must equal the index suffix of the instances of
// that table's first column, in walk order.
TEST_F(CmWindowAgent, EachTablePageHoldsTheRowsOfItsTable)
{
    struct Case
    {
        const char *node;
        const char *column; // the first column the page reads; its rows' instances are the index cells
    } cases[] = {
        {"SNMP Access Table", "1.3.6.1.2.1.69.1.2.1.2"},
        {"IP Filter Table", "1.3.6.1.2.1.69.1.6.4.1.3"},
        {"Event Log Table", "1.3.6.1.2.1.69.1.5.8.1.2"},
        {"Allowed MAC Address Table", "1.3.6.1.4.1.32473.7.2.1.2"},
    };
    CCmConfigFrame *frame = openCm(modem->address(), 5);
    ASSERT_NE(frame, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        // The status is cleared so that walkedTable waits for this page's walk, not the "Last
        // updated at" left by the page before.
        frame->OnSetStatusText(0, QString());
        choose(frame, c.node);
        CCmTabListViewEx *table = walkedTable(frame);
        ASSERT_NE(table, nullptr);
        QStringList indices;
        for (const auto &object : walk(c.column))
            indices << object.first.mid(qsizetype(strlen(c.column)) + 1);
        ASSERT_FALSE(indices.isEmpty());
        QStringList shown;
        for (int i = 0; i < table->GetRowCount(); ++i)
            shown << table->GetCellText(i, 0);
        EXPECT_EQ(shown, indices);
    }
}

} // namespace
