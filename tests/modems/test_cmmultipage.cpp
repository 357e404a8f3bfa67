// Operations on many modems: the run over the ticked rows without windows, the history lists, and
// the pages against modem agents and a simulated CTV behind a relay.
#include "modems/cmmultipage.h"
#include "modems/cmmultiucc.h"
#include "platform/controls.h"
#include "snmpui/snmplsb.h"
#include "support/snmptest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <unistd.h>

// Google Test looks for a PrintTo overload when it prints a value, so a failed comparison of
// QString values shows the quoted text (as UTF-8) instead of raw bytes.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The upper bound for every wait on a run or a table, in milliseconds; QTest::qWaitFor returns as
// soon as its condition holds, so a passing test does not wait this long.
constexpr int kWaitMs = 30000;
using sessiontest::SeenRequest;

// Builds one modem entry whose MAC ends in n padded to two digits (n = 5 gives 02:00:00:00:00:05),
// so entries made in a loop differ.
CCmEntry modem(const QString &ip, int type = 1, int n = 1)
{
    CCmEntry m(ip, QStringLiteral("02:00:00:00:00:%1").arg(n, 2, 10, QLatin1Char('0')), type, 2, 6);
    // A 300 ms timeout with no retries makes a modem that never answers end its SET quickly with
    // its failure outcome.
    m.SetTimeout(300);
    m.SetRetries(0);
    return m;
}

// Reads the addresses in the run's own row order, which is the sorted order, so comparing the
// lists checks the sort.
QStringList addressesOf(const CCmMultiRun &run)
{
    QStringList out;
    for (int row = 0; row < run.GetRowCount(); ++row)
        out << run.GetRow(row).modem.GetIPAddress();
    return out;
}

// The status texts in row order; rows never reached keep the text given to SetRows.
QStringList statusesOf(const CCmMultiRun &run)
{
    QStringList out;
    for (int row = 0; row < run.GetRowCount(); ++row)
        out << run.GetRow(row).status;
    return out;
}

// ---- The run, without windows --------------------------------------------------------------------

TEST(CmMultiRun, RowsSortByTheAddressAsA32BitNumber)
{
    struct Case
    {
        QStringList given;
        QStringList expected;
    };
    // Each case lists addresses in the order given and the row order the run must produce.
    const std::vector<Case> cases = {
        // Read as digits one after the other, 10.2.2.3 (10223) came before 10.1.20.3 (101203).
        {{"10.2.2.3", "10.1.20.3"}, {"10.1.20.3", "10.2.2.3"}},
        {{"10.1.0.10", "10.1.0.9"}, {"10.1.0.9", "10.1.0.10"}},
        // Keys past 2^31 and addresses whose digits together are more than nine.
        {{"128.0.0.1", "255.255.255.254", "9.255.255.255", "127.0.1.2"},
         {"9.255.255.255", "127.0.1.2", "128.0.0.1", "255.255.255.254"}},
        // No address sorts last, in the order given; 0.0.0.0 is the smallest address.
        {{"", "10.0.0.1", "x.y", "0.0.0.0"}, {"0.0.0.0", "10.0.0.1", "", "x.y"}},
    };
    for (const Case &c : cases) {
        // Names the failing case by its given addresses, since all cases run in one test.
        SCOPED_TRACE(c.given.join(' ').toStdString());
        QList<CCmEntry> modems;
        for (const QString &ip : c.given)
            modems << modem(ip);
        CCmMultiRun run;
        // The second argument becomes the starting status of every row.
        run.SetRows(modems, QStringLiteral(" Ready "));
        EXPECT_EQ(addressesOf(run), c.expected);
    }
}

// The modems ticked when Start is pressed are the ones asked, each once, each with one outcome,
// whatever their addresses: whether a SET can go to one is for the SET to tell.
TEST(CmMultiRun, EachModemTakenAtStartEndsInOneOutcome)
{
    CCmMultiRun run;
    QStringList sent;
    // The sender only records each address; the run is driven by hand through OnOutcome, one
    // outcome per SET.
    run.SetSender([&](const CCmEntry &m) { sent << m.GetIPAddress(); });
    run.SetRows({modem("10.0.0.1"), modem(""), modem("10.0.0.3"), modem("0.0.0.0"), modem("10.0.0.5")},
                QStringLiteral(" Ready "));
    // Rows: 0.0.0.0, 10.0.0.1, 10.0.0.3, 10.0.0.5, ""
    ASSERT_EQ(addressesOf(run), (QStringList{"0.0.0.0", "10.0.0.1", "10.0.0.3", "10.0.0.5", ""}));
    for (int row : {0, 1, 2, 4})
        run.SetTicked(row, true);
    // Start sends only the first ticked row; each later row is sent only when the previous one's
    // outcome comes in.
    EXPECT_EQ(run.Start(), CCmMultiRun::StartResult::Started);
    EXPECT_EQ(sent, QStringList{"0.0.0.0"});
    EXPECT_FALSE(run.CanStart());
    // True means the outcome landed on the row whose SET was out, and the next ticked row is sent
    // at once.
    EXPECT_TRUE(run.OnOutcome(QStringLiteral("Request not sent")));
    EXPECT_EQ(sent, (QStringList{"0.0.0.0", "10.0.0.1"}));
    // Ticks changed during the run change nothing of it.
    run.SetTicked(2, false);
    run.SetTicked(3, true);
    EXPECT_TRUE(run.OnOutcome(QStringLiteral("Reboot Message Sent")));
    EXPECT_EQ(sent, (QStringList{"0.0.0.0", "10.0.0.1", "10.0.0.3"}));
    EXPECT_TRUE(run.OnOutcome(QStringLiteral("Unable to reach CM")));
    EXPECT_EQ(sent, (QStringList{"0.0.0.0", "10.0.0.1", "10.0.0.3", ""}));
    EXPECT_TRUE(run.OnOutcome(QStringLiteral("Request not sent")));
    // Row 3 keeps " Ready " because it was not ticked when Start was pressed.
    EXPECT_EQ(statusesOf(run), (QStringList{"Request not sent", "Reboot Message Sent", "Unable to reach CM",
                                            " Ready ", "Request not sent"}));
    // Done and Total both count only the four rows taken at Start, not all five rows.
    EXPECT_EQ(run.Done(), 4);
    EXPECT_EQ(run.Total(), 4);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(run.CanStart());
    // A late or doubled outcome belongs to no row.
    EXPECT_FALSE(run.OnOutcome(QStringLiteral("Reboot Message Sent")));
    EXPECT_EQ(statusesOf(run)[2], "Unable to reach CM");
    EXPECT_EQ(run.Done(), 4);

    run.SelectAll(false);
    // With no row ticked, Start refuses and sends nothing, as the unchanged count of four shows.
    EXPECT_EQ(run.Start(), CCmMultiRun::StartResult::NothingTicked);
    EXPECT_EQ(sent.size(), 4);
}

TEST(CmMultiRun, CancelKeepsStartDisabledUntilTheSetInFlightAnswers)
{
    CCmMultiRun run;
    QStringList sent;
    run.SetSender([&](const CCmEntry &m) { sent << m.GetIPAddress(); });
    run.SetRows({modem("10.0.0.1"), modem("10.0.0.2"), modem("10.0.0.3")}, QStringLiteral(" Ready "));
    run.SelectAll(true);
    ASSERT_EQ(run.Start(), CCmMultiRun::StartResult::Started);
    // Cancel comes while the first SET is still out.
    run.Cancel();
    EXPECT_FALSE(run.IsRunning());
    // The run has stopped, yet Start stays disabled and returns Busy, because the outcome of the
    // outstanding SET has not yet arrived.
    EXPECT_FALSE(run.CanStart());
    EXPECT_EQ(run.Start(), CCmMultiRun::StartResult::Busy);
    // The late outcome still lands on its own row, but no further row is sent.
    EXPECT_TRUE(run.OnOutcome(QStringLiteral("Reboot Message Sent")));
    EXPECT_EQ(sent, QStringList{"10.0.0.1"});
    EXPECT_EQ(statusesOf(run), (QStringList{"Reboot Message Sent", " Ready ", " Ready "}));
    EXPECT_TRUE(run.CanStart());
    // A new run takes all three again.
    ASSERT_EQ(run.Start(), CCmMultiRun::StartResult::Started);
    EXPECT_EQ(sent, (QStringList{"10.0.0.1", "10.0.0.1"}));
}

TEST(CmHistoryList, KeepsTheNewestSixEntriesAcrossRuns)
{
    TempDir dir;
    // User-scope settings go into the temporary directory, so the histories start empty and the
    // user's own settings are left alone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    {
        // The history is closed before the second list reads the same key, so what the second list
        // sees is only what the first one stored.
        CCmHistoryList history(QStringLiteral("TFTPADDR"), QStringLiteral("TFTP_Address"));
        history.Load();
        EXPECT_TRUE(history.Entries().isEmpty());
        // After eight entries, the newest six remain, newest first: 8, 7, 6, 5, 4, 3.
        for (int i = 1; i <= 8; ++i)
            history.Add(QStringLiteral("10.0.0.%1").arg(i));
        history.Add(QStringLiteral("10.0.0.5"));
        // An empty entry is not kept, as the expected list shows.
        history.Add(QString());
    }
    CCmHistoryList again(QStringLiteral("TFTPADDR"), QStringLiteral("TFTP_Address"));
    again.Load();
    EXPECT_EQ(again.Entries(), (QStringList{"10.0.0.5", "10.0.0.8", "10.0.0.7", "10.0.0.6", "10.0.0.4", "10.0.0.3"}));
    // The entries are stored as one string joined by '|' under HistoryCombo/ and the key name, in
    // the settings of the given application name.
    QSettings stored(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KORVEL"), QStringLiteral("TFTPADDR"));
    EXPECT_EQ(stored.value(QStringLiteral("HistoryCombo/TFTP_Address")).toString(),
              "10.0.0.5|10.0.0.8|10.0.0.7|10.0.0.6|10.0.0.4|10.0.0.3");
    // The file-name history is a value of its own.
    CCmHistoryList files(QStringLiteral("TFTPFNAME"), QStringLiteral("TFTP_FileName"));
    files.Load();
    EXPECT_TRUE(files.Entries().isEmpty());
}

// ---- The pages -----------------------------------------------------------------------------------

class CmMultiPage : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        startEngine();
        // The pages read their program settings and OID names from the test's data files.
        useProgramFolder(dataFile("TOVAPP.INI"), dataFile("OID.INI"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        // Not the CTV of the pages: nothing may go there.
        appState().currentDeviceIp = QStringLiteral("127.0.0.1:9");
        appState().currentCommunity = QStringLiteral("public");
    }
    // Modem agents at consecutive addresses on port 161 (as root; all modems share one port);
    // false when the test cannot go on (skipped or failed).
    bool startAgents(const QList<SimPeer::Options> &options)
    {
        // GTEST_SKIP and ASSERT_* return only from bringUpAgents itself, so the caller has to
        // learn from HasFatalFailure and IsSkipped whether to stop.
        bringUpAgents(options);
        return !HasFatalFailure() && !IsSkipped();
    }
    void bringUpAgents(const QList<SimPeer::Options> &options)
    {
        // Every modem agent listens on port 161 at its own address, and a port below 1024 needs
        // root.
        if (::geteuid() != 0)
            GTEST_SKIP() << "modem agents need root (one port for all)";
        // Returns the first of enough free consecutive addresses, or an empty string if there are
        // not enough.
        const QString base = SimPeer::freeModemAddresses(int(options.size()));
        if (base.isEmpty())
            GTEST_SKIP() << "no free addresses in 127.0.1.0/24";
        for (int i = 0; i < options.size(); ++i) {
            // A copy, so the caller's options are left unchanged while the modem address and
            // communities are added.
            SimPeer::Options o = options[i];
            // Agent i takes the address i steps after the base, with read community qorvex and
            // write community mintark, and records the requests it gets.
            agents.push_back(std::make_unique<SimPeer>(o.modem(SimPeer::Modem::TwoWay, SimPeer::nextAddress(base, i))
                                                           .readCommunity(QStringLiteral("qorvex"))
                                                           .writeCommunity(QStringLiteral("mintark"))
                                                           .events()));
            // On failure the agent's own error text is printed.
            ASSERT_TRUE(agents.back()->isReady()) << agents.back()->error().toStdString();
        }
    }
    // One entry per agent in the same order; the MAC number is i + 1 and the timeout can be raised
    // where an agent is made to answer late.
    QList<CCmEntry> agentModems(int type = 1, int timeoutMs = 300)
    {
        QList<CCmEntry> out;
        for (size_t i = 0; i < agents.size(); ++i) {
            CCmEntry m = modem(agents[i]->address(), type, int(i + 1));
            m.SetTimeout(timeoutMs);
            out << m;
        }
        return out;
    }
    // Runs the page modally; inside it, does what the test asks and closes it.
    static void run(CCmMultiBasePage &page, const std::function<void()> &inside)
    {
        bool ran = false;
        // The queued call runs only once page.Run has started the page's event loop; the cancel
        // click then closes the page and lets Run return.
        QTimer::singleShot(0, [&] {
            inside();
            ran = true;
            click(page, IDCANCEL);
        });
        page.Run();
        // ran only shows that the queued call fired. A fatal assertion inside returns just from
        // the inner lambda, so callers wrap run in ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(ran);
    }
    static void click(CCmMultiBasePage &page, int id)
    {
        // Finds a child by its dialog id; the assertion prints that id when the child is missing
        // or is not a button.
        auto *button = qobject_cast<QAbstractButton *>(childById(&page, id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool enabled(CCmMultiBasePage &page, int id) { return childById(&page, id)->isEnabled(); }
    static void tick(CCmMultiBasePage &page, const QList<int> &rows)
    {
        // Sets the check box in column 0, the same as the user ticking the row; rows count in the
        // list's displayed order.
        for (int row : rows)
            page.GetListCtrl()->topLevelItem(row)->setCheckState(0, Qt::Checked);
    }
    static QStringList column(CCmMultiBasePage &page, int c)
    {
        QStringList out;
        for (int row = 0; row < page.GetListCtrl()->topLevelItemCount(); ++row)
            out << page.GetListCtrl()->topLevelItem(row)->text(c);
        return out;
    }
    static bool waitIdle(CCmMultiBasePage &page)
    {
        // CanStart turns true only once every outstanding SET has its outcome, including after
        // Cancel, so this waits for the page to be fully idle.
        return QTest::qWaitFor([&] { return page.RunState().CanStart(); }, kWaitMs);
    }

    // The agents stay up until the fixture is destroyed, so their recorded events can still be
    // read after the page closes.
    std::vector<std::unique_ptr<SimPeer>> agents;
};

TEST_F(CmMultiPage, ThreeModemsWithTheSecondDead)
{
    // The second agent drops every request, so its modem's SET times out.
    if (!startAgents({SimPeer::Options(), SimPeer::Options().drop(), SimPeer::Options()}))
        return;
    CCmMultiRebootPage page;
    page.SetTarget(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
    page.SetCmList(agentModems());
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        EXPECT_EQ(column(page, 2), (QStringList{" Ready ", " Ready ", " Ready "}));
        // The progress bar stays hidden until a run starts.
        EXPECT_FALSE(page.GetProgressCtrl()->isVisible());
        tick(page, {0, 1, 2});
        // Pressing 1101 starts the run; while it runs, 1101 is disabled and 1377, the cancel
        // button, is enabled.
        click(page, 1101);
        EXPECT_FALSE(enabled(page, 1101));
        EXPECT_TRUE(enabled(page, 1377));
        ASSERT_TRUE(waitIdle(page));
        // The second row fails only after its 300 ms timeout, and the run then goes on to the
        // third row.
        EXPECT_EQ(column(page, 2), (QStringList{"Reboot Message Sent", "Unable to reach CM", "Reboot Message Sent"}));
        EXPECT_EQ(page.GetProgressCtrl()->value(), 3);
        EXPECT_EQ(page.GetProgressCtrl()->maximum(), 3);
        // There is one message line per row, in row order, joined with CRLF.
        EXPECT_EQ(page.GetMessageText(),
                  QStringLiteral("SNMP command message sent successfully to %1\r\n"
                                 "SNMP operation to CM : %2 timed out.\r\n"
                                 "SNMP command message sent successfully to %3\r\n")
                      .arg(agents[0]->address(), agents[1]->address(), agents[2]->address()));
        EXPECT_TRUE(enabled(page, 1101));
        EXPECT_FALSE(enabled(page, 1377));
    }));
    // Each live agent got exactly one SET, to the same object with the value 1.
    EXPECT_EQ(agents[0]->events(), QStringList{"set 1.3.6.1.2.1.69.1.1.3.0 1"});
    EXPECT_EQ(agents[2]->events(), QStringList{"set 1.3.6.1.2.1.69.1.1.3.0 1"});
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

// A modem whose address is none cannot be asked: its SET is never sent, its row says so and the
// messages say why, and the run goes on to the end.
TEST_F(CmMultiPage, ModemsWithoutAnAddressAreToldNotSentAndWhy)
{
    CCmMultiRebootPage page;
    page.SetTarget(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
    // The given addresses have three parts, an octet above 255, a host name, an empty address, and
    // 0.0.0.0.
    page.SetCmList({modem(QStringLiteral("10.0.0"), 1, 1), modem(QStringLiteral("10.0.0.300"), 1, 2),
                    modem(QStringLiteral("cm.example"), 1, 3), modem(QString(), 1, 4),
                    modem(QStringLiteral("0.0.0.0"), 1, 5)});
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        page.SelectAll(true);
        click(page, 1101);
        // No request leaves the program, so a short wait is enough.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.RunState().CanStart(); }, 3000)) << page.GetMessageText().toStdString();
        EXPECT_EQ(column(page, 2), QStringList(5, QStringLiteral("Request not sent")));
        EXPECT_EQ(page.GetMessageText(),
                  "SNMP request to CM : 0.0.0.0 could not be sent: 0.0.0.0 is the address of no device\r\n"
                  "SNMP request to CM : 10.0.0 could not be sent: '10.0.0' is not an IP address\r\n"
                  "SNMP request to CM : 10.0.0.300 could not be sent: '10.0.0.300' is not an IP address\r\n"
                  "SNMP request to CM : cm.example could not be sent: 'cm.example' is not an IP address\r\n"
                  "SNMP request to CM :  could not be sent: no address is known\r\n");
        // Every refused modem still counts as done, so the progress bar reaches 5 of 5.
        EXPECT_EQ(page.GetProgressCtrl()->value(), 5);
        EXPECT_EQ(page.GetProgressCtrl()->maximum(), 5);
        EXPECT_TRUE(enabled(page, 1101));
    }));
}

// The server and file name are checked before anything is sent; a run leaves the download objects
// with the agent and both entries at the top of their histories.
TEST_F(CmMultiPage, DownloadChecksItsValuesThenTheAgentHoldsThem)
{
    if (!startAgents({SimPeer::Options()}))
        return;
    CCmSwDwnloadPage page;
    page.SetTarget(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
    page.SetCmList(agentModems());
    struct Case
    {
        const char *server;
        QString file;
        const char *box;
    };
    // Each refused pair of server and file name must raise exactly this message box; the last case
    // is 65 characters, one over the limit.
    const std::vector<Case> refused = {
        {"", "image.bin", "Please enter a valid TFTP Server IP address before proceeding "},
        {"10.1.0.300", "image.bin", "Please enter a valid TFTP Server IP address before proceeding "},
        {"tftp.example", "image.bin", "Please enter a valid TFTP Server IP address before proceeding "},
        {"0.0.0.0", "image.bin", "Please enter a valid TFTP Server IP address before proceeding "},
        {"10.1.0.251", "", "Please enter the S/w Filename before proceeding "},
        {"10.1.0.251", QString(65, QLatin1Char('f')), "The S/w Filename can be at most 64 characters long "},
    };
    auto *server = qobject_cast<QComboBox *>(childById(&page, CCmSwDwnloadPage::kServer));
    auto *file = qobject_cast<QComboBox *>(childById(&page, CCmSwDwnloadPage::kFile));
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        tick(page, {0});
        for (const Case &c : refused) {
            SCOPED_TRACE(c.server);
            clearRecordedMessageBoxes();
            server->setEditText(QString::fromLatin1(c.server));
            file->setEditText(c.file);
            // Pressing 1089 starts the download.
            click(page, 1089);
            // One box per refused press, and Total stays 0, so no run was started.
            EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.box)});
            EXPECT_TRUE(enabled(page, 1089));
            EXPECT_EQ(page.RunState().Total(), 0);
        }
        // Refused values are never written to the history.
        EXPECT_TRUE(page.ServerHistory().Entries().isEmpty());
        clearRecordedMessageBoxes();
        server->setEditText(QStringLiteral("10.1.0.251"));
        file->setEditText(QStringLiteral("image-2.1.8.bin"));
        click(page, 1089);
        ASSERT_TRUE(waitIdle(page));
        EXPECT_EQ(column(page, 2), QStringList{"Download Started"});
    }));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(page.ServerHistory().Entries(), QStringList{"10.1.0.251"});
    EXPECT_EQ(page.FileHistory().Entries(), QStringList{"image-2.1.8.bin"});
    // Reads the three objects back from the agent with its read community, to check that the SETs
    // were stored there.
    const ToolResult got = runTool(QStringLiteral("snmpget"),
                                   {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("qorvex"),
                                    QStringLiteral("-On"), agents[0]->target(), QStringLiteral("1.3.6.1.2.1.69.1.3.1.0"),
                                    QStringLiteral("1.3.6.1.2.1.69.1.3.2.0"), QStringLiteral("1.3.6.1.2.1.69.1.3.3.0")});
    EXPECT_EQ(got.text().split(u'\n', Qt::SkipEmptyParts),
              (QStringList{".1.3.6.1.2.1.69.1.3.1.0 = IpAddress: 10.1.0.251",
                           ".1.3.6.1.2.1.69.1.3.2.0 = STRING: \"image-2.1.8.bin\"",
                           ".1.3.6.1.2.1.69.1.3.3.0 = INTEGER: 1"}))
        << got.text().toStdString();
}

// Cancel while a SET is out: its row still gets its outcome, nothing more is sent, and Start
// waits for that outcome.
TEST_F(CmMultiPage, CancelMidRun)
{
    // The first agent answers 1500 ms late, so its SET is still outstanding when Cancel is
    // pressed.
    if (!startAgents({SimPeer::Options().delay(1500), SimPeer::Options(), SimPeer::Options()}))
        return;
    CPelmSNMP::SetTimeoutForTesting(5000);
    CCmMultiRebootPage page;
    page.SetTarget(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
    // A 5000 ms entry timeout lies well above the 1500 ms delay, so the first modem's outcome is
    // the answer it sends, not a timeout.
    page.SetCmList(agentModems(1, 5000));
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        page.SelectAll(true);
        click(page, 1101);
        // Pressing Start has already sent the first SET before the click returns.
        ASSERT_TRUE(page.RunState().IsInFlight());
        click(page, 1377);
        // Until the outstanding SET has its outcome, neither Start nor Cancel can be pressed, and
        // the progress bar is hidden.
        EXPECT_FALSE(enabled(page, 1101));
        EXPECT_FALSE(enabled(page, 1377));
        EXPECT_FALSE(page.GetProgressCtrl()->isVisible());
        // Pressing Start now starts nothing.
        click(page, 1101);
        ASSERT_TRUE(waitIdle(page));
        EXPECT_TRUE(enabled(page, 1101));
        // Only the first row gets an outcome; the other two keep the text they had before the run.
        EXPECT_EQ(column(page, 2), (QStringList{"Reboot Message Sent", " Ready ", " Ready "})) << page.GetMessageText().toStdString();
        EXPECT_TRUE(page.GetMessageText().startsWith(" REBOOT PROCESS CANCELLED BY USER\r\n"))
            << page.GetMessageText().toStdString();
        // Waits before closing, so that any SET sent late would still reach agents 1 and 2 and
        // show up in their events.
        QTest::qWait(500);
    }));
    EXPECT_EQ(agents[0]->events(), QStringList{"set 1.3.6.1.2.1.69.1.1.3.0 1"});
    EXPECT_TRUE(agents[1]->events().isEmpty());
    EXPECT_TRUE(agents[2]->events().isEmpty());
}

// Which modem types each page lists.
TEST_F(CmMultiPage, EligibilityByModemType)
{
    QList<CCmEntry> modems;
    for (int type = 0; type <= 5; ++type)
        modems << modem(QStringLiteral("10.0.0.%1").arg(type + 1), type, type + 1);
    struct Case
    {
        std::function<std::unique_ptr<CCmMultiBasePage>()> make;
        QStringList listed;
    };
    const std::vector<Case> cases = {
        {[] { return std::make_unique<CCmSwDwnloadPage>(); }, {"10.0.0.1", "10.0.0.2", "10.0.0.4", "10.0.0.5", "10.0.0.6"}},
        {[] { return std::make_unique<CCmMultiRebootPage>(); }, {"10.0.0.2", "10.0.0.4", "10.0.0.6"}},
        {[] { return std::make_unique<CCmMultiUsrPage>(); }, {"10.0.0.1", "10.0.0.3", "10.0.0.5"}},
        {[] { return std::make_unique<CCmMultiSnmpPage>(); },
         {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}},
    };
    for (const Case &c : cases) {
        // A new page for each case, so no page keeps the list of a case before it.
        std::unique_ptr<CCmMultiBasePage> page = c.make();
        SCOPED_TRACE(page->windowTitle().toStdString());
        page->SetTarget(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
        page->SetCmList(modems);
        ASSERT_NO_FATAL_FAILURE(run(*page, [&] { EXPECT_EQ(column(*page, 0), c.listed); }));
    }
}

// Without a chosen process the page refuses; with one, that process goes to the modem.
TEST_F(CmMultiPage, UserStationRequestNeedsAProcess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "modem agents need root";
    // The user station request goes to an agent of another modem kind than the other page tests
    // use.
    const QString address = SimPeer::freeModemAddresses(1);
    SimPeer agent(SimPeer::Options()
                      .modem(SimPeer::Modem::TelcoExternal, address)
                      .readCommunity(QStringLiteral("qorvex"))
                      .writeCommunity(QStringLiteral("mintark"))
                      .events());
    ASSERT_TRUE(agent.isReady());
    CCmMultiUsrPage page;
    page.SetTarget(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
    // A type 0 modem, which the user station page lists.
    page.SetCmList({modem(address, 0)});
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        tick(page, {0});
        // With no process chosen, 1107 only raises the box and starts no run.
        click(page, 1107);
        EXPECT_EQ(boxTexts(), QStringList{"Please select a USR Message before proceeding "});
        EXPECT_EQ(page.RunState().Total(), 0);
        qobject_cast<QRadioButton *>(childById(&page, CCmMultiUsrPage::kDhcp))->setChecked(true);
        click(page, 1107);
        ASSERT_TRUE(waitIdle(page));
        // After this request the row's status is left empty.
        EXPECT_EQ(column(page, 2), QStringList{""});
    }));
    // Only the request sent after the process was chosen reached the agent.
    EXPECT_EQ(agent.events(), QStringList{"set 1.3.6.1.4.1.32473.7.1.6.0 1"});
}

// The settings page changes the records of the ticked modems, through the window that owns them.
TEST_F(CmMultiPage, SettingsReplaceTheTickedRecords)
{
    CCmMultiSnmpPage page;
    page.SetTarget(QStringLiteral("127.0.0.1:9"), QStringLiteral("public"));
    page.SetCmList({modem("10.0.0.2", 1, 2), modem("10.0.0.1", 1, 1)});
    QList<CCmEntry> replaced;
    // Stands in for the window that owns the records: each replaced entry is collected, and true
    // reports it as accepted.
    page.SetCmUpdater([&](const CCmEntry &m) {
        replaced << m;
        return true;
    });
    const auto edit = [&](int id) { return qobject_cast<QLineEdit *>(childById(&page, id)); };
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        tick(page, {1});
        struct Case
        {
            const char *retries;
            const char *timeout;
            const char *read;
            const char *box;
        };
        // Retries must be from 1 to 10 and the timeout from 10 to 100000, and the read community
        // may not be empty; a non-integer is refused with its own message.
        for (const Case &c : {Case{"0", "100", "r", "Please enter an integer between 1 and 10."},
                              Case{"abc", "100", "r", "Please enter an integer."},
                              Case{"3", "100001", "r", "Please enter an integer between 10 and 100000."},
                              Case{"3", "500", "", "Please enter the SNMP Read community before proceeding "}}) {
            clearRecordedMessageBoxes();
            edit(CCmMultiSnmpPage::kRetries)->setText(QString::fromLatin1(c.retries));
            edit(CCmMultiSnmpPage::kTimeout)->setText(QString::fromLatin1(c.timeout));
            edit(CCmMultiSnmpPage::kReadCommunity)->setText(QString::fromLatin1(c.read));
            edit(CCmMultiSnmpPage::kWriteCommunity)->setText(QStringLiteral("w"));
            click(page, 1221);
            EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.box)});
        }
        // No refused press replaced any record.
        EXPECT_TRUE(replaced.isEmpty());
        edit(CCmMultiSnmpPage::kReadCommunity)->setText(QStringLiteral("r"));
        // The last case left retries 3 and timeout 500, and now the read community is filled in,
        // so 1221 applies.
        click(page, 1221);
        // Column 2 holds the read community and column 5 the timeout; row 0 was not ticked and
        // keeps its own values.
        EXPECT_EQ(column(page, 2), (QStringList{"qorvex", "r"}));
        EXPECT_EQ(column(page, 5), (QStringList{"300", "500"}));
    }));
    // Only the ticked modem is replaced, carrying all four values from the edits.
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0].GetMacAddress(), "02:00:00:00:00:02");
    EXPECT_EQ(replaced[0].GetReadCommunity(), "r");
    EXPECT_EQ(replaced[0].GetWriteCommunity(), "w");
    EXPECT_EQ(replaced[0].GetRetries(), 3);
    EXPECT_EQ(replaced[0].GetTimeout(), 500);
}

// ---- Upstream channel change ---------------------------------------------------------------------

class CmMultiUcc : public CmMultiPage
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, for the engine, the settings path and the current
        // device.
        CmMultiPage::SetUp();
        // Six modems on two cards: interfaces 6, 7, 10, 11, 6, 7.
        startSim(SimPeer::Options().modems(6).cards(2));
    }
    QList<CCmEntry> ctvModems(int count = 6)
    {
        // The last constructor value of each modem is taken from this array, in the order the
        // SetUp comment gives for the simulated CTV.
        const int up[] = {6, 7, 10, 11, 6, 7};
        QList<CCmEntry> out;
        for (int i = 1; i <= count; ++i)
            out << CCmEntry(QStringLiteral("10.1.0.%1").arg(i), QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 10, QLatin1Char('0')),
                            1, 2, up[i - 1]);
        return out;
    }
    void open(CCmMultiUccPage &page, const QList<CCmEntry> &modems)
    {
        // The page reaches the simulated CTV through the relay, so every request it sends is
        // recorded there.
        page.SetTarget(relay->target(), sim->writeCommunity());
        page.SetCmList(modems);
        // The four channel entries of the box come in this order, so entry 1 is channel 7.
        page.SetChannels({6, 7, 10, 11});
    }
    static void choose(CCmMultiUccPage &page, int entry)
    {
        // Index -1 leaves no channel selected.
        qobject_cast<QComboBox *>(childById(&page, CCmMultiUccPage::kChannel))->setCurrentIndex(entry);
    }
    QList<SeenRequest> sets() const
    {
        QList<SeenRequest> out;
        for (const SeenRequest &r : relay->requests)
            if (r.pduTag == 0xA3)
                out << r;
        return out;
    }
    QString upstreamOf(int row) const
    {
        // Asks the simulated CTV directly, not through the relay, so these reads are not counted
        // among the page's requests; -Oqv prints only the value.
        const ToolResult got = runTool(QStringLiteral("snmpget"),
                                       {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("public"),
                                        QStringLiteral("-Oqv"), sim->target(),
                                        QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1.5.%1").arg(row)});
        return got.text().trimmed();
    }
};

TEST_F(CmMultiUcc, OnlyTheChangedCellsThenTheEnableAtTheWatchsCtv)
{
    CCmMultiUccPage page;
    open(page, ctvModems());
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        // The rows come from the CTV's table, which the page reads on its own after it opens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.Table()->GetCount() == 6; }, kWaitMs));
        // Each row holds tab-separated fields.
        EXPECT_EQ(page.Table()->GetText(0), "1\t02-00-00-00-00-01\t6\t1");
        EXPECT_EQ(column(page, 2)[2], "Slot: 2 - Channel: 1 ");
        auto *box = qobject_cast<QComboBox *>(childById(&page, CCmMultiUccPage::kChannel));
        ASSERT_EQ(box->count(), 4);
        EXPECT_EQ(box->itemText(2), "KVT - Slot 2 Channel 1");
        // Modems 1, 2 and 5 to slot 1 channel 2: modem 2 is there already.
        tick(page, {0, 1, 4});
        choose(page, 1);
        // Pressing 1307 moves the ticked modems to the chosen channel.
        click(page, 1307);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetMessageText().contains("UCC"); }, kWaitMs));
        EXPECT_EQ(page.GetMessageText(), "UCC Message Sent to CTV\r\n");
        // Once the change has been sent, the cancel button reads Close.
        EXPECT_EQ(childById(&page, IDCANCEL)->property("text").toString(), "Close");
    }));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    const QList<SeenRequest> seen = sets();
    ASSERT_EQ(seen.size(), 2);
    // The first SET writes only rows 1 and 5, because modem 2 was already on 7; the second SET is
    // the enable.
    EXPECT_EQ(seen[0].oids, (QStringList{"1.3.6.1.4.1.32473.3.50.1.4.1", "1.3.6.1.4.1.32473.3.50.1.4.5"}));
    EXPECT_EQ(seen[1].oids, QStringList{"1.3.6.1.4.1.32473.4.9.0"});
    // The CTV moved them.
    EXPECT_EQ(upstreamOf(1), "7");
    EXPECT_EQ(upstreamOf(2), "7");
    // Modem 3 was not ticked and stays on 10.
    EXPECT_EQ(upstreamOf(3), "10");
    EXPECT_EQ(upstreamOf(5), "7");
}

// The CTV refuses the change itself: the page shows its error, never that the change was sent, and
// the modem stays on its channel.
TEST_F(CmMultiUcc, ARefusedChangeShowsTheErrorAndMovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(
        startSim(SimPeer::Options().modems(6).cards(2).error(QStringLiteral("1.3.6.1.4.1.32473.4.9.0"), QStringLiteral("badValue"))));
    CCmMultiUccPage page;
    open(page, ctvModems());
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.Table()->GetCount() == 6; }, kWaitMs));
        tick(page, {0});
        choose(page, 1);
        click(page, 1307);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.GetMessageText().isEmpty(); }, kWaitMs));
        // Error status 3 is SNMP badValue, on the first variable; the message names only the host
        // part of the relay's target.
        EXPECT_EQ(page.GetMessageText(),
                  QStringLiteral("SNMP Error occured while setting teskCableUccEnable ,Error Status 3 , Error index 1 "
                                 "for CTV : %1 \r\n")
                      .arg(relay->target().section(u':', 0, 0)));
        EXPECT_TRUE(childById(&page, 1307)->isEnabled());
    }));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    // Both SETs were sent, yet the modem stays on 6, since the enable was refused.
    ASSERT_EQ(sets().size(), 2);
    EXPECT_EQ(upstreamOf(1), "6");
}

// Refusals before anything is set, a selection that has no row in the CTV's table, and a SET that
// times out: each says so and sends no enable.
TEST_F(CmMultiUcc, NoMatchingRowAndTimeOutEachSaySo)
{
    QList<CCmEntry> modems = ctvModems(2);
    // A third modem that has no row in the CTV's table.
    modems << CCmEntry(QStringLiteral("10.1.0.99"), QStringLiteral("02:00:00:00:00:99"), 1, 2, 6);
    CCmMultiUccPage page;
    open(page, modems);
    ASSERT_NO_FATAL_FAILURE(run(page, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.Table()->GetCount() == 6; }, kWaitMs));
        // Nothing is ticked yet, which gives the first box.
        click(page, 1307);
        choose(page, -1);
        tick(page, {2});
        click(page, 1307);
        EXPECT_EQ(boxTexts(), (QStringList{
                                  "No Cable Modems selected. Please check all the CMs you wish to  send \nthe UCC Message "
                                  "to and then hit the Move to New Channel button ",
                                  "Please select an Upstream Channel before proceeding"}));
        clearRecordedMessageBoxes();
        choose(page, 0);
        // Only the unknown modem is ticked, so the page refuses before any SET.
        click(page, 1307);
        EXPECT_EQ(boxTexts(),
                  QStringList{"None of the selected Cable Modems has a row in the upstream channel table of the CTV " +
                              relay->target()});
        EXPECT_TRUE(sets().isEmpty());

        // Modem 1 to channel 2, and the CTV stops answering.
        clearRecordedMessageBoxes();
        page.SelectAll(false);
        tick(page, {0});
        choose(page, 1);
        // From here the relay drops every packet, so the CTV stops answering.
        relay->drop = [](int) { return true; };
        click(page, 1307);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.GetMessageText().isEmpty(); }, kWaitMs));
        EXPECT_EQ(page.GetMessageText(), QStringLiteral("UCC operation to CTV : %1 timed out.\r\n").arg(relay->target()));
        EXPECT_TRUE(childById(&page, 1307)->isEnabled());
        // Waits before closing, so that a late enable would still be seen by the relay.
        QTest::qWait(300);
    }));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    const QList<SeenRequest> seen = sets();
    // Only the cell SET went out and no enable followed, and modem 1 stays on 6.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].oids, QStringList{"1.3.6.1.4.1.32473.3.50.1.4.1"});
    EXPECT_EQ(upstreamOf(1), "6");
}

} // namespace
