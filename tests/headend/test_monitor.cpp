// The statistics monitor: the window -ip/-rw open at start-up against the simulated CTV, its
// refresh by timer 2, a dead or failing CTV, and how the interface pages pick their interface.
#include "app/templates.h"
#include "comm/pelmsnmp.h"
#include "headend/monitor.h"
#include "peers/peers.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "platform/winmsg.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "snmpui/snmplsb.h"
#include "support/tempdir.h"
#include "support/testports.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString editText(const QWidget *page, int id)
{
    auto *edit = qobject_cast<QLineEdit *>(childById(page, id));
    return edit ? edit->text() : QStringLiteral("<no edit %1>").arg(id);
}

// ---- the interface pages' choice of a line ------------------------------------------------------

// An interface row: index, type, then n counters base+1, base+2, ...
QString row(int index, const QString &type, int base, int n = 12)
{
    QStringList cells{QString::number(index), type};
    for (int i = 1; i <= n; ++i)
        cells << QString::number(base + i);
    return cells.join(QLatin1Char('\t'));
}

QStringList counters(int base, int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QString::number(base + i);
    return out;
}

enum Kind { Ethernet, Upstream, Downstream };

struct LineCase
{
    const char *name;
    Kind kind;
    QStringList rows;
    const char *presses; // N Next, P Prev, R a refresh
    QStringList shown;   // the first edits; the others keep their text
    int nextEnabled = -1; // -1: not asked
    int prevEnabled = -1;
};

class InterfaceLines : public ::testing::TestWithParam<LineCase>
{
protected:
    void SetUp() override
    {
        dir.write("OID.INI", dataFile("OID.INI"));
        appState().profilePath = dir.write("TOVAPP.INI", dataFile("TOVAPP.INI"));
    }
    TempDir dir;
};

TEST_P(InterfaceLines, ChooseTheirInterfaceAndSpreadItsCounters)
{
    const LineCase &c = GetParam();
    std::unique_ptr<CInterfaceCounterPage> page;
    QString section;
    switch (c.kind) {
    case Ethernet: page = std::make_unique<CEthernetCount>(); section = "Eth:1 Interface Counters"; break;
    case Upstream: page = std::make_unique<CCableUpstreamCounters>(); section = "Upstream Counters"; break;
    case Downstream: page = std::make_unique<CCableCount>(); section = "Qam:1 Interface Counters"; break;
    }
    QString definition = profile::readString(appState().profilePath, section, QString::number(controlId(page->List())));
    ASSERT_FALSE(definition.isEmpty());
    page->List()->LoadDefinition(definition);
    for (const QString &r : c.rows)
        ASSERT_GE(page->List()->AddRow(r), 0) << r.toStdString();
    for (QLineEdit *edit : page->CounterEdits())
        edit->setText(QStringLiteral("old"));

    page->ShowCounters(); // the first refresh
    for (const char *p = c.presses; *p; ++p) {
        const int id = *p == 'N' ? 1025 : 1026;
        if (*p == 'R')
            page->ShowCounters();
        else if (auto *button = qobject_cast<QPushButton *>(childById(page.get(), id)))
            button->click(); // a disabled button does nothing
    }

    QStringList expected = c.shown;
    while (expected.size() < page->CounterEdits().size())
        expected << QStringLiteral("old");
    QStringList shown;
    for (QLineEdit *edit : page->CounterEdits())
        shown << edit->text();
    EXPECT_EQ(shown, expected);
    if (c.nextEnabled != -1) {
        EXPECT_EQ(childById(page.get(), 1025)->isEnabled(), bool(c.nextEnabled));
    }
    if (c.prevEnabled != -1) {
        EXPECT_EQ(childById(page.get(), 1026)->isEnabled(), bool(c.prevEnabled));
    }
}

// In index order, as a walk lists them.
const QStringList kThreeUpstreams = {row(1, "6", 100), row(2, "128", 200), row(6, "129", 600), row(7, "129", 700), row(8, "129", 800)};

INSTANTIATE_TEST_SUITE_P(
    Monitor, InterfaceLines,
    ::testing::Values(
        LineCase{"EthernetTakesTheFirstType6", Ethernet, {row(1, "127", 100), row(2, "6", 200), row(3, "6", 300)}, "", counters(200, 12)},
        LineCase{"EthernetReadsTheTypeAsANumber", Ethernet, {row(1, "127", 100), row(2, "06x", 200), row(3, "2", 300)}, "", counters(200, 12)},
        LineCase{"NoType6TakesTheLastLine", Ethernet, {row(1, "127", 100), row(2, "129", 200), row(3, "128", 300)}, "", counters(300, 12)},
        LineCase{"FewerCellsThanEditsFillTheFirst", Ethernet, {row(1, "6", 100, 3)}, "", counters(100, 3)},
        LineCase{"DownstreamTakesExactly128", Downstream, {row(1, "128 ", 100), row(2, "0128", 200), row(3, "128", 300), row(4, "7", 400)}, "", counters(300, 6)},
        LineCase{"DownstreamWithoutItTakesTheLastLine", Downstream, {row(1, "128 ", 100), row(2, "0128", 200)}, "", counters(200, 6)},
        LineCase{"OneUpstreamDisablesNextAndPrev", Upstream, {row(1, "6", 100), row(6, "129", 600)}, "", counters(600, 12), 0, 0},
        LineCase{"ThreeUpstreamsShowTheFirst", Upstream, kThreeUpstreams, "", counters(600, 12), 1, 1},
        LineCase{"NextTwiceDisablesNextAndShowsNothingYet", Upstream, kThreeUpstreams, "NN", counters(600, 12), 0, 1},
        LineCase{"TheThirdShowsAfterTheNextRefresh", Upstream, kThreeUpstreams, "NNR", counters(800, 12), 0, 1},
        LineCase{"PrevAtTheFirstDisablesPrevOnly", Upstream, kThreeUpstreams, "PR", counters(600, 12), 1, 0},
        LineCase{"PrevAfterNextGoesBack", Upstream, kThreeUpstreams, "NRPR", counters(600, 12), 1, 1}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST(InterfaceLineCells, EdgesOfTheCellRules)
{
    // A line without TABs keeps its text whole; an empty list gives an empty text.
    EXPECT_EQ(ifcounters::DropCells(QStringLiteral("abc"), 2), "abc");
    EXPECT_EQ(ifcounters::DropCells(QStringLiteral("1\t6"), 2), "6");
    EXPECT_EQ(ifcounters::RowOfType({}, 6), QString());
    EXPECT_EQ(ifcounters::SpreadCells(QString(), 3), QStringList{QString()});
    EXPECT_EQ(ifcounters::SpreadCells(QStringLiteral("a\tb\tc\td"), 2), (QStringList{"a", "b"}));
    // Empty lines are passed over when counting upstreams.
    int count = 0;
    EXPECT_EQ(ifcounters::NthRowOfType({QString(), row(6, "129", 0, 1), QString()}, 129, 2, &count), QString());
    EXPECT_EQ(count, 1);
    // A type beyond the integer range saturates instead of wrapping onto a wanted type.
    EXPECT_NE(ifcounters::TypeOf(QStringLiteral("1\t4294967302")), 6);
    // With a single TAB the first cell is what is compared.
    EXPECT_EQ(ifcounters::DownstreamCounters({QStringLiteral("128\t5")}), "5");
}

// ---- the window against the simulated CTV -------------------------------------------------------

class MonitorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearRecordedMessageBoxes();
        setMessageBoxResponder([this](const MessageBoxCall &call) { return onBox ? onBox(call) : IDOK; });
        dir.write("TOVAPP.INI", withLoopbackSockets(dataFile("TOVAPP.INI")));
        dir.write("OID.INI", dataFile("OID.INI"));
        // A short refresh period, so that ticks come while the test waits.
        ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "Timers", "2", QStringLiteral("100")));
    }
    void TearDown() override
    {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        CPelmSNMP::SetTimeoutForTesting(0);
        setMessageBoxResponder({});
    }
    // Starts the console as `-ip<sim> -rw<community>` does.
    CMonitor *start(const SimPeer &sim)
    {
        app = std::make_unique<CTVMApp>(ConsoleTemplates(), dir.path());
        if (!app->InitInstance(QStringLiteral("-ip%1 -rw%2").arg(sim.target(), sim.writeCommunity())))
            return nullptr;
        const QList<QMdiSubWindow *> windows = app->MainFrame()->mdiArea()->subWindowList();
        if (windows.size() != 1)
            return nullptr;
        frame = windows.first();
        return qobject_cast<CMonitor *>(frame->widget());
    }
    static QString get(const SimPeer &sim, const QString &oid)
    {
        return runTool("snmpget", {"-v1", "-c", sim.readCommunity(), "-Oqv", sim.target(), oid}).text().trimmed();
    }
    static bool show(CMonitor *monitor, int index, int id, const QString &text)
    {
        if (!monitor->GetSheet()->SetActivePage(index))
            return false;
        return QTest::qWaitFor([&] { return editText(monitor->Page(index), id) == text; }, 30000);
    }

    TempDir dir;
    std::unique_ptr<CTVMApp> app;
    QPointer<QMdiSubWindow> frame;
    std::function<int(const MessageBoxCall &)> onBox;
};

TEST_F(MonitorWindow, StartUpShowsTheCountersOfTheDeviceAndFollowsThem)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    CMonitor *monitor = start(sim);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Counters - %1 Three way Cable Tovrinhubline").arg(sim.target()));
    EXPECT_TRUE(monitor->IsRefreshTimerActive());
    ASSERT_EQ(monitor->GetSheet()->GetPageCount(), 9);
    QStringList captions;
    for (int i = 0; i < 9; ++i)
        captions << monitor->Page(i)->windowTitle();
    EXPECT_EQ(captions, (QStringList{"ICMP Counters", "IP Counters", "SNMP Counters", "     TCP Counters     ",
                                     "     UDP Counters     ", "Qam:1 Interface Counters", "Eth:1 Interface Counters",
                                     "Upstream Counters", "MAC Messages"}));
    EXPECT_EQ(monitor->GetSheet()->GetActiveIndex(), 2);

    // "SNMP Counters" in front, its counters as snmpget reads them.
    CSnmpOptionPage *snmp = monitor->Page(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editText(snmp, 1169).isEmpty(); }, 30000));
    const QList<QPair<int, const char *>> snmpCounters = {
        {1164, "1.3.6.1.2.1.11.1.0"}, {1165, "1.3.6.1.2.1.11.3.0"},  {1166, "1.3.6.1.2.1.11.4.0"},
        {1211, "1.3.6.1.2.1.11.8.0"}, {1168, "1.3.6.1.2.1.11.9.0"},  {1030, "1.3.6.1.2.1.11.10.0"},
        {1169, "1.3.6.1.2.1.11.12.0"}};
    for (const auto &[id, oid] : snmpCounters)
        EXPECT_EQ(editText(snmp, id), get(sim, QLatin1String(oid))) << id;

    // A value the device changes shows with a tick of timer 2: nothing else reads the page again.
    ASSERT_TRUE(show(monitor, 3, 1203, get(sim, "1.3.6.1.2.1.6.9.0")));
    const ToolResult set = runTool("snmpset", {"-v1", "-c", sim.writeCommunity(), sim.target(), "1.3.6.1.2.1.6.9.0", "u", "7"});
    ASSERT_EQ(set.exitCode, 0) << set.text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editText(monitor->Page(3), 1203) == "7"; }, 30000));

    // The interface pages: the downstream's output counters, the Ethernet interface, and the
    // upstreams one at a time.
    EXPECT_TRUE(show(monitor, 5, 1417, get(sim, "1.3.6.1.2.1.2.2.1.16.2")));
    EXPECT_EQ(editText(monitor->Page(5), 1415), get(sim, "1.3.6.1.2.1.2.2.1.21.2"));
    EXPECT_TRUE(show(monitor, 6, 1404, get(sim, "1.3.6.1.2.1.2.2.1.10.1")));
    EXPECT_EQ(editText(monitor->Page(6), 1415), get(sim, "1.3.6.1.2.1.2.2.1.21.1"));
    auto *upstreams = dynamic_cast<CCableUpstreamCounters *>(monitor->Page(7));
    ASSERT_NE(upstreams, nullptr);
    EXPECT_TRUE(show(monitor, 7, 1404, get(sim, "1.3.6.1.2.1.2.2.1.10.6")));
    EXPECT_EQ(upstreams->UpstreamCount(), 16);
    // Read before the wait: a snmpget run at every look would hold up the event loop that the
    // page's walk needs.
    const QString second = get(sim, "1.3.6.1.2.1.2.2.1.10.7");
    static_cast<QPushButton *>(childById(upstreams, 1025))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editText(upstreams, 1404) == second; }, 30000));
    EXPECT_TRUE(show(monitor, 8, 1425, get(sim, "1.3.6.1.4.1.32473.3.17.2.0")));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

struct FaultCase
{
    const char *name;
    bool drop;
    const char *errorPrefix; // an error status for the objects under it
};

class MonitorFaults : public MonitorWindow, public ::testing::WithParamInterface<FaultCase>
{
};

// A box stays up (its own event loop serves the console) while timer 2 ticks: the ticks ask
// nothing, so no request waits behind it and no second box follows it; once it is answered the
// next tick reads again. The test ticks itself.
TEST_P(MonitorFaults, OneBoxAtATimeAndTheRefreshGoesOn)
{
    const FaultCase &c = GetParam();
    SimPeer::Options options;
    if (c.drop)
        options.drop();
    if (c.errorPrefix)
        options.error(QLatin1String(c.errorPrefix), "genErr");
    SimPeer sim(options);
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "Timers", "2", QStringLiteral("3600000")));
    // The dead device is given up on soon; the failing one's answers, late as they may come on a
    // loaded machine, are waited for.
    if (c.drop)
        CPelmSNMP::SetTimeoutForTesting(300);
    CMonitor *monitor = nullptr;
    int up = 0;
    int mostUp = 0;
    int shown = 0;
    onBox = [&](const MessageBoxCall &) {
        mostUp = std::max(mostUp, ++up);
        if (++shown == 1)
            for (int tick = 0; tick < 3; ++tick)
                sendMessage(monitor, WM_TIMER, CMonitor::kRefreshTimer);
        --up;
        return IDOK;
    };
    monitor = start(sim);
    ASSERT_NE(monitor, nullptr);
    CSnmpOptionPage *page = monitor->Page(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 1 && !page->IsBusy(); }, 60000));
    QTest::qWait(0);
    EXPECT_EQ(shown, 1) << "a tick during the box left a request behind it";
    sendMessage(monitor, WM_TIMER, CMonitor::kRefreshTimer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 2 && !page->IsBusy(); }, 60000)) << "the refresh stopped";
    EXPECT_EQ(mostUp, 1);
    const QList<MessageBoxCall> boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2);
    if (c.drop) {
        EXPECT_EQ(boxes.first().text, "SNMP Request timed out");
    } else {
        EXPECT_NE(boxes.first().text, "SNMP Request timed out");
    }
    EXPECT_EQ(boxes.last().text, boxes.first().text);

    // The commands stay with the operator: Exit closes the window.
    onBox = {};
    ASSERT_TRUE(childById(monitor, 457)->isEnabled());
    static_cast<QPushButton *>(childById(monitor, 457))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }, 30000));
}

INSTANTIATE_TEST_SUITE_P(Monitor, MonitorFaults,
                         ::testing::Values(FaultCase{"DeadDevice", true, nullptr},
                                           FaultCase{"FailingCounters", false, "1.3.6.1.2.1.11"}),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

} // namespace
