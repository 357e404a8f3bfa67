// Signal-level charts: the five-point series and its conversions, the poll period from the
// settings file, the four charts polling the modem objects of the simulated agent through a
// relay, with the shipped dictionary, and a chart of the CM window following its modem's agent.
#include "modems/cmconfigframe.h"
#include "modems/signalchartview.h"
#include "platform/profile.h"
#include "shell/mainfrm.h"
#include "shell/tvmconfigfrm.h"
#include "support/consoletest.h"
#include "support/snmptest.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFile>
#include <QLineSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace sessiontest;

// Readable texts in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

QByteArray shippedDictionary()
{
    // HEADEND_DATA_DIR is pasted in front of the literal, so the path is fixed when the test is
    // compiled and the shipped OID.INI is read as it is.
    QFile file(QStringLiteral(HEADEND_DATA_DIR "/OID.INI"));
    // A file that cannot be opened gives an empty byte array instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray settingsWith(const QByteArray &graphSettings)
{
    // Trace output is switched off, and the caller's lines are placed under [GRAPH-SETTINGS], so
    // each of those lines must end with its own newline, as every line passed here does.
    return "[Trace]\nTraceLevel=0\n[GRAPH-SETTINGS]\n" + graphSettings;
}

// No tick during a test: it polls when the test says.
const QByteArray kHourly = "downSignalRate=3600\nupstreamSignalRate=3600\ndownSNRRate=3600\ndownSNRTelcoIntRate=3600\n";

// The modem's values: downstream power -3.5 dBmV, SNR 36.2 dB, upstream power 42.0 dBmV (in tenths),
// the telco-return internal SNR 35 dB.
const QByteArray kModem = "1.3.6.1.2.1.1.3.0 TIMETICKS 360000\n"
                          "1.3.6.1.2.1.10.127.1.1.1.1.6.3 INTEGER -35\n"
                          "1.3.6.1.2.1.10.127.1.1.4.1.5.3 INTEGER 362\n"
                          "1.3.6.1.2.1.10.127.1.2.2.1.3.2 INTEGER 420\n"
                          "1.3.6.1.2.1.11.1.0 COUNTER 0\n"
                          "1.3.6.1.4.1.32473.7.3.1.0 INTEGER 35\n";

// Only the plotted values, in the series' order with the oldest first, so a whole series can be
// compared against one vector.
std::vector<double> values(const CSignalSeries &series)
{
    std::vector<double> v;
    for (const CSignalSeries::Point &p : series.Points())
        v.push_back(p.value);
    return v;
}

// The time labels, one per point, in the same order as values.
QStringList labels(const CSignalSeries &series)
{
    QStringList l;
    for (const CSignalSeries::Point &p : series.Points())
        l << p.label;
    return l;
}

// The time labels the axis shows (positions without a point have blank ones).
QStringList shownLabels(QCategoryAxis *axis)
{
    // Blank and whitespace-only labels are skipped, so before any poll the list is empty even
    // though the axis holds five positions.
    QStringList l;
    for (const QString &label : axis->categoriesLabels())
        if (!label.trimmed().isEmpty())
            l << label;
    return l;
}

} // namespace

// The series divides each integer it reads by the divisor given at construction. With 10, "-35"
// becomes -3.5 and " 420 " becomes 42; surrounding blanks and a leading plus sign are accepted.
// Labels use a 12-hour clock without AM/PM, so 14:00:12 shows as 02:00:12 and 00:00:03 as
// 12:00:03.
TEST(SignalSeries, StartsEmptyThenEachAnswerIsAPointAndPastFiveTheOldestGoes)
{
    CSignalSeries series(10);
    EXPECT_TRUE(series.Points().empty());

    EXPECT_TRUE(series.AddAnswer("-35", QTime(14, 0, 12)));
    EXPECT_EQ(values(series), (std::vector<double>{-3.5}));
    EXPECT_TRUE(series.AddAnswer(" 420 ", QTime(14, 0, 17)));
    EXPECT_TRUE(series.AddAnswer("+7", QTime(14, 0, 22)));
    EXPECT_EQ(values(series), (std::vector<double>{-3.5, 42, 0.7}));
    EXPECT_EQ(labels(series), (QStringList{"02:00:12", "02:00:17", "02:00:22"}));

    // Past five answers the oldest goes.
    for (int i = 1; i <= 3; ++i)
        series.AddPoint(i, QTime(0, 0, i));
    // Three answers plus three points make six, and the five-point limit drops only -3.5, which
    // leaves 42 first.
    EXPECT_EQ(values(series), (std::vector<double>{42, 0.7, 1, 2, 3}));
    EXPECT_EQ(labels(series).last(), "12:00:03");

    // After Reset no point is left.
    series.Reset();
    EXPECT_TRUE(series.Points().empty());

    // A whole-dB object is plotted as read.
    CSignalSeries whole(1);
    // With a divisor of 1 the integer is taken unscaled, so 35 stays 35.0.
    EXPECT_TRUE(whole.AddAnswer("35", QTime(14, 0, 7)));
    EXPECT_EQ(values(whole), (std::vector<double>{35.0}));
}

TEST(SignalSeries, ATextThatIsNoWholeNumberAddsNothing)
{
    // ValueOf and AddAnswer reject each of these texts: not a number, empty or blank, trailing
    // letters, a fraction, hex notation, and a number that overflows.
    for (const char *text : {"NA", "", " ", "abc", "12abc", "3.5", "0x10", "99999999999999999999"}) {
        CSignalSeries series(10);
        // The point already present shows that a rejected answer leaves the series as it was
        // rather than emptying it.
        series.AddPoint(1.5, QTime(9, 30, 0));
        EXPECT_FALSE(series.ValueOf(text).has_value()) << text;
        EXPECT_FALSE(series.AddAnswer(text, QTime(9, 30, 5))) << text;
        EXPECT_EQ(values(series), (std::vector<double>{1.5})) << text;
        EXPECT_EQ(labels(series), QStringList{"09:30:00"}) << text;
    }
}

// The fixture sets up a program folder with hourly rates and the shipped dictionary, then a
// running engine, then the chart classes registered for lookup by name; sim and relay come from
// SnmpPeerTest.
class Charts : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(settingsWith(kHourly), shippedDictionary());
        startEngine();
        // Registration is what lets GetViewMaker find the four chart classes by name.
        RegisterSignalCharts();
    }

    // A chart of the class, as the CM window makes it, aimed at the relay.
    std::unique_ptr<CSignalChartView> chartOf(const QString &viewClass)
    {
        // An unknown class name gives an empty maker and a null chart; a maker whose view is not a
        // CSignalChartView also ends in null after the cast.
        const CTVMConfigFrame::ViewMaker make = CTVMConfigFrame::GetViewMaker(viewClass);
        if (!make)
            return nullptr;
        // The view is made without a parent, so the returned unique_ptr alone owns it.
        std::unique_ptr<CSignalChartView> chart(qobject_cast<CSignalChartView *>(make(nullptr)));
        // Without a relay the chart is returned with no target. The target is the relay's address,
        // so every request passes through the relay and is recorded there, and the simulator's
        // communities are used.
        if (chart && relay) {
            CCmEntry modem(relay->target(), 1);
            modem.SetReadCommunity(sim->readCommunity());
            modem.SetWriteCommunity(sim->writeCommunity());
            chart->SetTarget(modem);
        }
        return chart;
    }

    // Writes the image that the simulator serves into the test folder, then starts the simulator
    // with the given options, such as an error status or dropped answers.
    void startModem(const QByteArray &image, SimPeer::Options options = SimPeer::Options())
    {
        simImagePath = dir.write("cm.img", image);
        startSim(options);
    }

    // Polls once and waits until the answer, or its time-out, was handled.
    void pollOnce(CSignalChartView &chart)
    {
        // Counting requests before the poll lets the wait demand exactly one new request, so a
        // second request would make the test fail.
        const qsizetype before = relay->requests.size();
        chart.Poll();
        // IsReady must also hold for indices 0 and 1, because a recorded request does not yet mean
        // that its answer or time-out was handled.
        ASSERT_TRUE(waitFor([&] {
            return relay->requests.size() == before + 1 && chart.Poller()->IsReady(0) && chart.Poller()->IsReady(1);
        }));
    }
};

// Each class is checked for its title, green title text, yellow background, blue line, axis title
// and value range, all set up through WM_REINIT_VIEW; one poll then shows which object the class
// asks for and how the answer is scaled.
TEST_F(Charts, FourClassesTitlesRangesAndConversions)
{
    // One image serves all four cases: power at -35, SNR at 362 and upstream power at 420 tenths,
    // and the telco-internal SNR as the whole number 35.
    ASSERT_NO_FATAL_FAILURE(startModem(kModem));
    struct Case
    {
        const char *viewClass;
        const char *title;
        const char *axisTitle;
        int maximum;
        int minimum;
        int pduTag;
        const char *asked;
        double plotted;
    };
    // The three column classes ask for the column itself, with no instance, and plot the value
    // found in row 3; the telco-internal class asks for a scalar instance ending in .0, and its
    // request carries a different PDU tag.
    const QList<Case> cases = {
        {"CSignalDownChartView", "Downstream Signal Level", "Signal Level - dBmV", 30, -30, 0xA1,
         "1.3.6.1.2.1.10.127.1.1.1.1.6", -3.5},
        {"CSignalUpChartView", "Upstream Signal Level", "Signal Level - dBmV", 65, 0, 0xA1, "1.3.6.1.2.1.10.127.1.2.2.1.3",
         42.0},
        {"CSignalSnrDownChartView", "Downstream SNR Level", "SNR - dB", 40, 0, 0xA1, "1.3.6.1.2.1.10.127.1.1.4.1.5", 36.2},
        {"CSignalSnrTelcoIntDownChartView", "Downstream SNR Level", "SNR - dB", 40, 0, 0xA0,
         "1.3.6.1.4.1.32473.7.3.1.0", 35.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.viewClass);
        std::unique_ptr<CSignalChartView> chart = chartOf(QString::fromLatin1(c.viewClass));
        ASSERT_TRUE(chart);
        // WM_REINIT_VIEW builds the title, axes and empty series checked below and starts a fresh
        // run.
        sendMessage(chart.get(), WM_REINIT_VIEW);
        QChart *drawn = chart->chart();
        EXPECT_EQ(drawn->title(), c.title);
        EXPECT_EQ(drawn->titleBrush().color(), QColor(0, 255, 0));
        EXPECT_EQ(drawn->backgroundBrush().color(), QColor(255, 255, 0));
        EXPECT_EQ(chart->ValueAxis()->titleText(), c.axisTitle);
        EXPECT_EQ(chart->ValueAxis()->max(), c.maximum);
        EXPECT_EQ(chart->ValueAxis()->min(), c.minimum);
        EXPECT_EQ(chart->TimeAxis()->titleText(), "Time ");
        EXPECT_EQ(chart->LineSeries()->color(), QColor(0, 0, 255));
        // Nothing is plotted before a value is read.
        EXPECT_EQ(chart->LineSeries()->count(), 0);
        EXPECT_TRUE(shownLabels(chart->TimeAxis()).isEmpty());
        // Five category positions match the series' five-point limit, and all of them stay blank
        // until points arrive.
        EXPECT_EQ(chart->TimeAxis()->categoriesLabels().size(), 5);
        // None of these command ids may be enabled while a chart is the routed view.
        for (int command : {1068, 102, 1063, 1219, 1064, 457, 1066, 40140})
            EXPECT_EQ(RouteViewEnabled(chart.get(), command), 0) << command;

        // The relay's last request shows the PDU tag and the single OID asked for; the first point
        // sits at x = 0 with the converted value.
        ASSERT_NO_FATAL_FAILURE(pollOnce(*chart));
        EXPECT_EQ(relay->requests.last().pduTag, c.pduTag);
        EXPECT_EQ(relay->requests.last().oids, QStringList{c.asked});
        EXPECT_EQ(values(chart->Series()), (std::vector<double>{c.plotted}));
        ASSERT_EQ(chart->LineSeries()->count(), 1);
        EXPECT_EQ(chart->LineSeries()->at(0), QPointF(0, c.plotted));
        // Each time label on the axis is the label of a series point, in the same order.
        EXPECT_EQ(shownLabels(chart->TimeAxis()), labels(chart->Series()));

        // Selecting the tab again starts afresh.
        sendMessage(chart.get(), WM_REINIT_VIEW);
        EXPECT_TRUE(chart->Series().Points().empty());
        EXPECT_EQ(chart->LineSeries()->count(), 0);
    }
    // No poll in any case may raise a message box.
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A poll adds a point only when the answer carries an integer for the power column; an error
// status, a time-out, a text value, or a value from another column leave both the series and the
// line empty.
TEST_F(Charts, AnswersWithoutAValueOfTheColumnAddNothing)
{
    const QByteArray power = "1.3.6.1.2.1.10.127.1.1.1.1.6.3 INTEGER -35\n";
    const QByteArray rest = "1.3.6.1.2.1.1.3.0 TIMETICKS 360000\n"
                            "1.3.6.1.2.1.10.127.1.1.4.1.5.3 INTEGER 362\n";
    struct Case
    {
        const char *title;
        QByteArray image;
        SimPeer::Options options;
        bool adds;
    };
    // The last case leaves the power row out, so the object after the asked column in the image is
    // the SNR row, and its value must not be taken as power.
    const QList<Case> cases = {
        {"a number", rest + power, SimPeer::Options(), true},
        {"an error status", rest + power, SimPeer::Options().error("1.3.6.1.2.1.10.127.1.1.1.1.6", "genErr"), false},
        {"no answer", rest + power, SimPeer::Options().drop(), false},
        {"a text", rest + "1.3.6.1.2.1.10.127.1.1.1.1.6.3 OCTETSTR abc\n", SimPeer::Options(), false},
        {"the next column's value", rest, SimPeer::Options(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts the simulator with its own image and options and makes a new chart for
        // it.
        ASSERT_NO_FATAL_FAILURE(startModem(c.image, c.options));
        std::unique_ptr<CSignalChartView> chart = chartOf(QStringLiteral("CSignalDownChartView"));
        ASSERT_TRUE(chart);
        sendMessage(chart.get(), WM_REINIT_VIEW);
        // With dropped answers, pollOnce returns only after the request's time-out was handled.
        ASSERT_NO_FATAL_FAILURE(pollOnce(*chart));
        if (c.adds) {
            EXPECT_EQ(values(chart->Series()), (std::vector<double>{-3.5}));
        } else {
            EXPECT_TRUE(chart->Series().Points().empty());
            EXPECT_EQ(chart->LineSeries()->count(), 0);
        }
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// The downstream chart reads downSignalRate in seconds. It polls every 5000 ms when the key is
// missing, zero, negative or not a number, it ignores a comment after the number, and it caps
// anything above 86400 seconds at one day.
TEST_F(Charts, PollPeriodFromTheSettings)
{
    struct Case
    {
        const char *title;
        QByteArray graphSettings;
        int milliseconds;
    };
    const QList<Case> cases = {
        {"missing", "upstreamSignalRate=2\n", 5000},
        {"zero", "downSignalRate=0\n", 5000},
        {"negative", "downSignalRate=-3\n", 5000},
        {"not a number", "downSignalRate=fast\n", 5000},
        {"two", "downSignalRate=2 ; seconds\n", 2000},
        {"a day", "downSignalRate=86400\n", 86400000},
        {"over a day", "downSignalRate=86401\n", 86400000},
        {"huge", "downSignalRate=99999999999\n", 86400000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        useProgramFolder(settingsWith(c.graphSettings), shippedDictionary());
        // Settings are cached, so the cache must be cleared for the chart to read this case's file
        // instead of the previous one.
        profile::clearCache();
        // The chart is made directly, with no target, and it starts polling only with
        // WM_REINIT_VIEW.
        CSignalDownChartView chart;
        EXPECT_FALSE(chart.IsPolling());
        sendMessage(&chart, WM_REINIT_VIEW);
        // For example, 2 seconds gives 2000 ms, and 99999999999 seconds, which is beyond a 32-bit
        // int, still gives the cap of 86400000.
        EXPECT_EQ(chart.PeriodMilliseconds(), c.milliseconds);
        EXPECT_TRUE(chart.IsPolling());
    }
}

// The console with its installation data, the downstream chart polling every second.
class CmWindowCharts : public ConsoleTest
{
protected:
    // Modems are asked on port cmPort.
    void start(quint16 cmPort)
    {
        // Starts from the installation's TOVAPP.INI and edits it as text: the downstream rate
        // becomes one second, and CmPort is inserted right after the [SNMP] header.
        QByteArray settings = dataFile("TOVAPP.INI");
        for (const auto &[from, to] : {std::pair<QByteArray, QByteArray>{"downSignalRate=5", "downSignalRate=1"},
                                       {"[SNMP]", "[SNMP]\nCmPort=" + QByteArray::number(cmPort)}}) {
            // Only the first match of each text is replaced; the assertion stops the start when a
            // text is absent, because indexOf would then give -1.
            const qsizetype at = settings.indexOf(from);
            ASSERT_GE(at, 0) << from.constData();
            settings.replace(at, from.size(), to);
        }
        ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), settings, dataFile("OID.INI")));
    }
};

// The chart of an opened CM window follows the modem that was current when the window opened. It
// plots the image's value, then a value written to the modem by an outside snmpset, and it keeps
// reading that modem after the application's current modem changes.
TEST_F(CmWindowCharts, ASetOnTheModemMovesItsChart)
{
    // One free loopback address is needed for the simulated modem, and the assertion gives up when
    // none is left.
    const QString address = SimPeer::freeModemAddresses(1);
    ASSERT_FALSE(address.isEmpty()) << "no free address in 127.0.1.0/24";
    SimPeer agent(SimPeer::Options()
                      .modem(SimPeer::Modem::TwoWay, address)
                      .readCommunity(QStringLiteral("qorvex"))
                      .writeCommunity(QStringLiteral("mintark")));
    ASSERT_TRUE(agent.isReady()) << agent.error().toStdString();
    // The console asks a modem at its address on [SNMP] CmPort: 161 as root, where the agent sits.
    ASSERT_NO_FATAL_FAILURE(start(agent.port()));
    CCmEntry modem(agent.address(), QStringLiteral("mintark"), QStringLiteral("00:10:a4:01:02:03"), 3);
    modem.SetReadCommunity(QStringLiteral("qorvex"));
    app->SetCurrentDevice(QStringLiteral("127.0.0.2"), QStringLiteral("private"));
    app->SetCurrentCm(modem);
    // OpenCmWindow comes after SetCurrentCm, because the window takes the modem that is current at
    // that point.
    auto *frame = qobject_cast<CCmConfigFrame *>(app->OpenCmWindow());
    ASSERT_TRUE(frame);
    QString node = QStringLiteral("Downstream Signal Level");
    // The node name is passed by address in WPARAM, so it must stay alive through sendMessage;
    // selecting it makes the chart the active tab.
    sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&node));
    // The QPointer becomes null if the frame deletes the view, so later checks see null instead of
    // a dangling pointer.
    QPointer<CSignalChartView> chart = qobject_cast<CSignalChartView *>(frame->GetActiveTabView());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chart()->title(), "Downstream Signal Level");
    // 1000 ms comes from the edited downSignalRate=1.
    EXPECT_EQ(chart->PeriodMilliseconds(), 1000);
    for (int command : {1068, 102, 1063, 1219, 1064, 457, 1066, 40140})
        EXPECT_FALSE(frame->IsCommandEnabled(command)) << command;

    // The image's 2.5 dBmV comes with the ticks, then the value set on the modem.
    const auto newest = [&] { return chart && !chart->Series().Points().empty() ? chart->Series().Points().back().value : 0.0; };
    // newest falls back to 0.0 while the chart is gone or has no point, and none of the waits
    // expects that value.
    ASSERT_TRUE(waitFor([&] { return newest() == 2.5; }));
    // An outside snmpset with the write community stores -35 in row 3, which the chart shows as
    // -3.5 at a later tick.
    const ToolResult set = runTool(QStringLiteral("snmpset"),
                                   {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("mintark"), agent.target(),
                                    QStringLiteral("1.3.6.1.2.1.10.127.1.1.1.1.6.3"), QStringLiteral("i"),
                                    QStringLiteral("-35")});
    ASSERT_EQ(set.exitCode, 0) << set.text().toStdString();
    ASSERT_TRUE(waitFor([&] { return newest() == -3.5; }));
    const std::vector<double> read = values(chart->Series());
    ASSERT_GE(read.size(), 2u);
    // The point before the new one is still the image's value, so both values sit in one unbroken
    // series.
    EXPECT_EQ(read[read.size() - 2], 2.5);

    // Another current modem later changes nothing of the open window: its chart, started afresh,
    // still reads its own modem.
    app->SetCurrentCm(CCmEntry(QStringLiteral("127.0.0.9"), QStringLiteral("other"), QStringLiteral("00:10:a4:09:09:09"), 3));
    // After the reinit the chart must still read -3.5, a value that only the agent holds.
    sendMessage(chart.data(), WM_REINIT_VIEW);
    EXPECT_TRUE(chart->Series().Points().empty());
    ASSERT_TRUE(waitFor([&] { return newest() == -3.5; }));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// The status line is the chart's own: empty until a value is read (whatever another page left
// there), the time of the last value, and a modem that stops answering is told there while the
// chart keeps only what it read.
TEST_F(CmWindowCharts, TheStatusLineTellsTheLastValueAndASilentModem)
{
    const QString address = SimPeer::freeModemAddresses(1);
    ASSERT_FALSE(address.isEmpty()) << "no free address in 127.0.1.0/24";
    auto agent = std::make_unique<SimPeer>(SimPeer::Options()
                                               .modem(SimPeer::Modem::TwoWay, address)
                                               .readCommunity(QStringLiteral("qorvex"))
                                               .writeCommunity(QStringLiteral("mintark")));
    ASSERT_TRUE(agent->isReady()) << agent->error().toStdString();
    ASSERT_NO_FATAL_FAILURE(start(agent->port()));
    CCmEntry modem(agent->address(), QStringLiteral("mintark"), QStringLiteral("00:10:a4:01:02:03"), 3);
    modem.SetReadCommunity(QStringLiteral("qorvex"));
    app->SetCurrentDevice(QStringLiteral("127.0.0.2"), QStringLiteral("private"));
    app->SetCurrentCm(modem);
    auto *frame = qobject_cast<CCmConfigFrame *>(app->OpenCmWindow());
    ASSERT_TRUE(frame);
    // A text left by another page, which the chart must clear when its tab is selected.
    frame->OnSetStatusText(0, QStringLiteral("Last updated at 01:02:03"));
    QString node = QStringLiteral("Downstream Signal Level");
    sendMessage(frame, WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&node));
    QPointer<CSignalChartView> chart = qobject_cast<CSignalChartView *>(frame->GetActiveTabView());
    ASSERT_TRUE(chart);
    // The status line is empty right after selection, before any value is read.
    EXPECT_EQ(frame->GetStatusText(), "");
    EXPECT_EQ(chart->LineSeries()->count(), 0);

    // The image's 2.5 dBmV, read at two ticks.
    ASSERT_TRUE(waitFor([&] { return chart && chart->Series().Points().size() >= 2; }));
    EXPECT_EQ(chart->Series().Points()[0].value, 2.5);
    // After a read, the line holds the time of the last value.
    EXPECT_TRUE(frame->GetStatusText().startsWith("Last updated at ")) << frame->GetStatusText().toStdString();

    // The modem goes silent: nothing more is plotted, and the line says why.
    agent.reset();
    // The wait allows 20 seconds for the request's time-out and its status text.
    ASSERT_TRUE(waitFor([&] { return frame->GetStatusText() == "SNMP Request timed out"; }, 20000))
        << frame->GetStatusText().toStdString();
    ASSERT_TRUE(chart);
    const std::vector<double> read = values(chart->Series());
    EXPECT_GE(read.size(), 2u);
    // Every kept point is the image's 2.5, because the time-outs added nothing, and the drawn line
    // has one point for each series point.
    EXPECT_EQ(read, std::vector<double>(read.size(), 2.5));
    EXPECT_EQ(chart->LineSeries()->count(), qsizetype(read.size()));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}
