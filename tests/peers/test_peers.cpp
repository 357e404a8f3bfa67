// The simulated CTV as net-snmp's own tools see it (SNMPv1 get, get-next, set, error statuses
// with their index, RowStatus rows, generated modems, injected faults), and the peers that tests
// start: several at once, each stopped cleanly; snmpd and in.tftpd answering.
#include "comm/snmpwire.h"
#include "comm/tftpclnt.h"
#include "peers/peers.h"
#include "support/tempdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <csignal>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <unistd.h>

#include <ostream>

#include <vector>

// Readable QString and QStringList values in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Every syntax, a read-only object and a RowStatus table; deliberately not in OID order.
const char kImage[] = "# peer test image\n"
                      "1.3.6.1.4.1.32473.99.9.0 INTEGER 1\n"
                      "1.3.6.1.2.1.1.1.0 OCTETSTR peer test image\n"
                      "1.3.6.1.4.1.32473.99.2.0 rw:OCTETSTR \"  spaced text  \"\n"
                      "1.3.6.1.4.1.32473.99.1.0 rw:INTEGER -5\n"
                      "1.3.6.1.4.1.32473.99.3.0 rw:OCTETSTR 0x00:41:62\n"
                      "1.3.6.1.4.1.32473.99.4.0 rw:OID 1.3.6.1.4.1.32473.1\n"
                      "   # an indented comment\n"
                      "1.3.6.1.4.1.32473.99.5.0 rw:IPADDR 10.0.0.1\n"
                      "1.3.6.1.4.1.32473.99.6.0 rw:COUNTER 4294967295\n"
                      "1.3.6.1.4.1.32473.99.7.0 rw:GAUGE 7\n"
                      "1.3.6.1.4.1.32473.99.8.0 rw:TIMETICKS 360000\n"
                      "\n"
                      "ROWSTATUS 1.3.6.1.4.1.32473.98.1.1.4\n"
                      "DEFAULT 1.3.6.1.4.1.32473.98.1.1.2 rw:OCTETSTR unnamed\n"
                      "DEFAULT 1.3.6.1.4.1.32473.98.1.1.3 rw:INTEGER 0\n"
                      "1.3.6.1.4.1.32473.98.1.1.2.1 rw:OCTETSTR first\n"
                      "1.3.6.1.4.1.32473.98.1.1.3.1 rw:INTEGER 10\n"
                      "1.3.6.1.4.1.32473.98.1.1.4.1 INTEGER 1\n"
                      "1.3.6.1.4.1.32473.98.1.1.2.2 rw:OCTETSTR second\n"
                      "1.3.6.1.4.1.32473.98.1.1.3.2 rw:INTEGER 20\n"
                      "1.3.6.1.4.1.32473.98.1.1.4.2 INTEGER 1\n";

// The row table of kImage. Columns 2 and 3 hold data with DEFAULT values, and column 4 is its
// RowStatus column. Rows 1 and 2 exist at start, so a fresh walk of it gives 2 × 3 = 6 lines.
const QString kRowTable = QStringLiteral("1.3.6.1.4.1.32473.98.1.1");
// The modem table these tests read by column. 2 holds the MAC, 3 the address, 5 the upstream
// channel and 9 the status, and each instance is the modem's row number.
const QString kCmStatusTable = QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1");

// One SNMPv1 exchange through a net-snmp tool, numeric OIDs, no retries (options may ask for some).
ToolResult snmp(const QString &tool, const QString &target, const QString &community, const QStringList &args,
                const QString &timeoutSeconds = QStringLiteral("2"), const QStringList &options = {})
{
    // The caller's options come after the fixed flags, so an extra -r (as the robustness test
    // passes) is parsed after -r 0 and sets the retry count. The target goes before the tool's own
    // arguments.
    return runTool(tool, QStringList{QStringLiteral("-v1"), QStringLiteral("-c"), community, QStringLiteral("-On"),
                                     QStringLiteral("-t"), timeoutSeconds, QStringLiteral("-r"), QStringLiteral("0")}
                             + options + QStringList{target} + args);
}

// A set of one binding built with net-snmp's library, for what snmpset cannot send (a Counter32);
// the answer's error status, or -1 without an answer.
long setRaw(const QString &target, const QString &community, const QString &oidText, u_char type,
            const QByteArray &value)
{
    // snmp_sess_init fills the structure with the library's defaults. Only the fields set below
    // differ before the single-session API opens it.
    netsnmp_session setup;
    snmp_sess_init(&setup);
    QByteArray peer = target.toLatin1();
    QByteArray comm = community.toLatin1();
    setup.version = SNMP_VERSION_1;
    // setup only points into the buffers of peer and comm. Both stay alive until the function
    // returns, after the session is closed.
    setup.peername = peer.data();
    setup.community = reinterpret_cast<u_char *>(comm.data());
    setup.community_len = static_cast<size_t>(comm.size());
    // net-snmp counts this timeout in microseconds, so 2000000 is two seconds. Together with no
    // retry this matches the defaults of snmp().
    setup.timeout = 2000000;
    setup.retries = 0;
    // A session that cannot be opened reports -1, the same value as a request that got no answer.
    void *session = snmp_sess_open(&setup);
    if (!session)
        return -1;
    // read_objid writes the arcs into name and returns in length how many it wrote. length starts
    // at the buffer's capacity so it knows the limit.
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    long status = -1;
    netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_SET);
    netsnmp_pdu *answer = nullptr;
    if (read_objid(oidText.toLatin1().constData(), name, &length)) {
        snmp_pdu_add_variable(pdu, name, length, type, value.constData(), static_cast<size_t>(value.size()));
        // Only a request that was delivered and answered yields the agent's error status. A
        // timeout or a failed send leaves status at -1.
        if (snmp_sess_synch_response(session, pdu, &answer) == STAT_SUCCESS && answer)
            status = answer->errstat;
    } else {
        // On this path the PDU was never sent, so it is freed here.
        snmp_free_pdu(pdu);
    }
    // The answer PDU is freed only after its error status has been copied out.
    if (answer)
        snmp_free_pdu(answer);
    snmp_sess_close(session);
    // SNMP_ERR_NOERROR (0) means the set was taken. Any other non-negative value is the status the
    // agent answered with.
    return status;
}

// Only standard output is split, into trimmed and non-empty lines. Error text on stderr never
// enters a comparison, and a trailing newline adds no empty entry, so the size counts answered
// objects.
QStringList lines(const ToolResult &r)
{
    QStringList out;
    for (const QString &line : QString::fromLocal8Bit(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.trimmed();
    return out;
}

// Each test gets a fresh simulator loaded with kImage, so sets made by one test never show in
// another.
class SimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The image is written into the fixture's temporary folder first. A fatal assertion here
        // ends the test before its body runs.
        sim = std::make_unique<SimPeer>(SimPeer::Options().image(dir.write(QStringLiteral("test.img"), kImage)));
        ASSERT_TRUE(sim->isReady()) << sim->error().toStdString();
    }
    // -Cf: show an error answer as it is instead of asking again without the failing binding.
    ToolResult get(const QStringList &args)
    {
        return snmp(QStringLiteral("snmpget"), sim->target(), QStringLiteral("public"), args, QStringLiteral("2"),
                    {QStringLiteral("-Cf")});
    }
    ToolResult set(const QStringList &args, const QString &community = QStringLiteral("private"))
    {
        // Sets use the read-write community unless a case passes another one, for example the read
        // community, to provoke a refusal.
        return snmp(QStringLiteral("snmpset"), sim->target(), community, args);
    }
    QStringList walk(const QString &root)
    {
        // Walks use the read community and keep only stdout lines, so the list's size is the
        // number of objects the agent returned under root.
        return lines(snmp(QStringLiteral("snmpwalk"), sim->target(), QStringLiteral("public"), {root}));
    }

    TempDir dir;
    // sim is declared after dir, so it is destroyed first. The peer stops before the folder that
    // holds its image is removed.
    std::unique_ptr<SimPeer> sim;
};

TEST_F(SimTest, EveryTypeAnswersGetGetNextAndSet)
{
    // One writable object per syntax: how snmpget shows it from kImage, the snmpset type letter
    // and value to write, and how it shows once the set is taken.
    struct Case
    {
        const char *oid;
        const char *shown;
        const char *setType;
        const char *setValue;
        const char *shownAfterSet;
    };
    // Values sit at the edges of their types. 2147483647 is the largest INTEGER, and 4000000000
    // fits a Gauge32 but not a signed 32-bit number. 360000 hundredths of a second show as one
    // hour, and 12 as 0.12 s.
    const std::vector<Case> cases = {
        {"1.3.6.1.4.1.32473.99.1.0", "INTEGER: -5", "i", "2147483647", "INTEGER: 2147483647"},
        {"1.3.6.1.4.1.32473.99.2.0", "STRING: \"  spaced text  \"", "s", "new text", "STRING: \"new text\""},
        {"1.3.6.1.4.1.32473.99.3.0", "Hex-STRING: 00 41 62", "x", "FF00", "Hex-STRING: FF 00"},
        {"1.3.6.1.4.1.32473.99.4.0", "OID: .1.3.6.1.4.1.32473.1", "o", "1.3.6.1.2.1.10.127", "OID: .1.3.6.1.2.1.10.127"},
        {"1.3.6.1.4.1.32473.99.5.0", "IpAddress: 10.0.0.1", "a", "192.168.255.0", "IpAddress: 192.168.255.0"},
        {"1.3.6.1.4.1.32473.99.6.0", "Counter32: 4294967295", "c", "0", "Counter32: 0"},
        {"1.3.6.1.4.1.32473.99.7.0", "Gauge32: 7", "u", "4000000000", "Gauge32: 4000000000"},
        {"1.3.6.1.4.1.32473.99.8.0", "Timeticks: (360000) 1:00:00.00", "t", "12", "Timeticks: (12) 0:00:00.12"},
    };
    // Get-next starts at the bare prefix and then at each previous case's object. Each step must
    // land on the next case, which shows the agent orders objects by OID although kImage lists
    // them out of order.
    QString previous = QStringLiteral("1.3.6.1.4.1.32473.99");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oid);
        const QString oid = QString::fromLatin1(c.oid);
        const QString line = QStringLiteral(".%1 = %2").arg(oid, QString::fromUtf8(c.shown));
        EXPECT_EQ(lines(get({oid})), QStringList{line});
        EXPECT_EQ(lines(snmp(QStringLiteral("snmpgetnext"), sim->target(), QStringLiteral("public"), {previous})),
                  QStringList{line});
        previous = oid;

        // The Counter32 case builds its set with the library. The value is the native bytes of an
        // unsigned long zero, which setRaw hands to snmp_pdu_add_variable as they are.
        if (*c.setType == 'c') {
            const unsigned long zero = 0;
            EXPECT_EQ(setRaw(sim->target(), QStringLiteral("private"), oid, ASN_COUNTER,
                             QByteArray(reinterpret_cast<const char *>(&zero), sizeof zero)),
                      SNMP_ERR_NOERROR);
        } else {
            // snmpset exits with 0 when the agent took every binding. The tool's text is printed
            // when it does not.
            const ToolResult s = set({oid, QString::fromLatin1(c.setType), QString::fromLatin1(c.setValue)});
            EXPECT_EQ(s.exitCode, 0) << s.text().toStdString();
        }
        // Reading back after each set shows the stored value in the syntax it was given, not just
        // an accepted answer.
        EXPECT_EQ(lines(get({oid})), QStringList{QStringLiteral(".%1 = %2").arg(oid, QString::fromUtf8(c.shownAfterSet))});
    }
}

TEST_F(SimTest, ErrorStatusesNameTheFailingBinding)
{
    // Every set case except the lone read-community one puts the valid writable binding first and
    // the failing one second. The failed object the tool reports then shows the agent's error
    // index counted the right binding.
    struct Case
    {
        const char *title;
        bool isSet;
        const char *community;
        QStringList args;
        const char *reason;     // as snmpget/snmpset print it
        const char *failedOid;  // the binding the error index points at
    };
    // writable is the valid first binding of most cases, and kImage gives it -5.
    const QString writable = QStringLiteral("1.3.6.1.4.1.32473.99.1.0");
    const std::vector<Case> cases = {
        {"get of a missing object", false, "public", {writable, QStringLiteral("1.3.6.1.4.1.32473.99.77.0")},
         "(noSuchName)", "1.3.6.1.4.1.32473.99.77.0"},
        {"set of a missing object", true, "private", {writable, "i", "1", "1.3.6.1.4.1.32473.99.77.0", "i", "1"},
         "(noSuchName)", "1.3.6.1.4.1.32473.99.77.0"},
        {"set of a read-only object", true, "private", {writable, "i", "1", "1.3.6.1.4.1.32473.99.9.0", "i", "2"},
         "(noSuchName)", "1.3.6.1.4.1.32473.99.9.0"},
        {"set with a value of the wrong type", true, "private",
         {writable, "i", "1", "1.3.6.1.4.1.32473.99.6.0", "s", "text"}, "(badValue)", "1.3.6.1.4.1.32473.99.6.0"},
        // net-snmp's own agent answers a v1 set with the read community this way.
        {"set with the read community", true, "public", {writable, "i", "1"}, "(noSuchName)", "1.3.6.1.4.1.32473.99.1.0"},
        {"createAndGo on an existing row", true, "private", {writable, "i", "1", kRowTable + ".4.1", "i", "4"},
         "(badValue)", "1.3.6.1.4.1.32473.98.1.1.4.1"},
        {"active on a missing row", true, "private", {writable, "i", "1", kRowTable + ".4.9", "i", "1"}, "(badValue)",
         "1.3.6.1.4.1.32473.98.1.1.4.9"},
        {"notReady is not a value to set", true, "private", {kRowTable + ".4.9", "i", "3"}, "(badValue)",
         "1.3.6.1.4.1.32473.98.1.1.4.9"},
        {"a cell of a row that does not exist", true, "private", {kRowTable + ".2.9", "s", "x"}, "(noSuchName)",
         "1.3.6.1.4.1.32473.98.1.1.2.9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Gets go through get(), whose -Cf keeps the error answer as the agent sent it. Sets use
        // the case's community.
        const ToolResult r = c.isSet ? set(c.args, QString::fromLatin1(c.community)) : get(c.args);
        // A tool that receives an error status exits non-zero. Its text must then name both the
        // reason and the binding.
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.text().contains(QString::fromLatin1(c.reason))) << r.text().toStdString();
        // -On prints OIDs with a leading dot, hence the dot after "Failed object:".
        EXPECT_TRUE(r.text().contains(QStringLiteral("Failed object: .") + QString::fromLatin1(c.failedOid)))
            << r.text().toStdString();
    }
    // No failed set changed anything, not even its valid first binding.
    EXPECT_EQ(lines(get({writable})), QStringList{QStringLiteral(".%1 = INTEGER: -5").arg(writable)});
    // Still two rows times three columns. No refused createAndGo, active or notReady left a row 9
    // behind, and neither did the refused cell of row 9.
    EXPECT_EQ(walk(kRowTable).size(), 6);

    // A half-second timeout keeps the expected silence short. An unknown community gets no answer
    // at all, not an error status.
    const ToolResult stranger = snmp(QStringLiteral("snmpget"), sim->target(), QStringLiteral("stranger"), {writable},
                                     QStringLiteral("0.5"));
    EXPECT_TRUE(stranger.text().contains(QStringLiteral("Timeout"))) << "an unknown community gets no answer";
}

TEST_F(SimTest, RowStatusCreatesAndDestroysRows)
{
    // createAndGo with a cell of the new row in the same request; the other cell takes its default.
    ToolResult r = set({kRowTable + ".2.7", "s", "seventh", kRowTable + ".4.7", "i", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.text().toStdString();
    // 5 is createAndWait. Row 8 is made with both data columns at their defaults and waits at
    // notInService (2) until it is made active.
    r = set({kRowTable + ".4.8", "i", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.text().toStdString();
    QStringList rows = walk(kRowTable);
    for (const QString &expected : {QStringLiteral(".1.3.6.1.4.1.32473.98.1.1.2.7 = STRING: \"seventh\""),
                                    QStringLiteral(".1.3.6.1.4.1.32473.98.1.1.3.7 = INTEGER: 0"),
                                    QStringLiteral(".1.3.6.1.4.1.32473.98.1.1.4.7 = INTEGER: 1"),
                                    QStringLiteral(".1.3.6.1.4.1.32473.98.1.1.2.8 = STRING: \"unnamed\""),
                                    QStringLiteral(".1.3.6.1.4.1.32473.98.1.1.4.8 = INTEGER: 2")})
        EXPECT_TRUE(rows.contains(expected)) << expected.toStdString() << "\n" << rows.join('\n').toStdString();
    // Twelve lines: rows 1, 2, 7 and 8, three columns each.
    EXPECT_EQ(rows.size(), 12);

    // A created row is writable like any other; destroy removes every column of that row only.
    EXPECT_EQ(set({kRowTable + ".3.8", "i", "80", kRowTable + ".4.8", "i", "1"}).exitCode, 0);
    // After row 8 was made active (1) together with a data cell, 6 (destroy) removes the original
    // row 1 and the created row 7 in one request.
    r = set({kRowTable + ".4.1", "i", "6", kRowTable + ".4.7", "i", "6"});
    ASSERT_EQ(r.exitCode, 0) << r.text().toStdString();
    rows = walk(kRowTable);
    // A walk goes column by column, so the two rows left, 2 and 8, alternate within each column.
    // No cell of rows 1 or 7 remains.
    EXPECT_EQ(rows,
              (QStringList{".1.3.6.1.4.1.32473.98.1.1.2.2 = STRING: \"second\"",
                           ".1.3.6.1.4.1.32473.98.1.1.2.8 = STRING: \"unnamed\"",
                           ".1.3.6.1.4.1.32473.98.1.1.3.2 = INTEGER: 20", ".1.3.6.1.4.1.32473.98.1.1.3.8 = INTEGER: 80",
                           ".1.3.6.1.4.1.32473.98.1.1.4.2 = INTEGER: 1", ".1.3.6.1.4.1.32473.98.1.1.4.8 = INTEGER: 1"}));

    // One request that destroys a row and then sets its status: the row is gone, and nothing is left
    // behind that the agent could no longer answer.
    for (const char *status : {"1", "2"}) {
        SCOPED_TRACE(status);
        // Status 1 is tried on row 2 and status 2 on row 8. Each row is destroyed and given a
        // status in the same request, and the later binding must not bring the row back.
        const QString row = kRowTable + (*status == '1' ? ".4.2" : ".4.8");
        r = set({row, "i", "6", row, "i", QString::fromLatin1(status)});
        EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
        // get() shows the noSuchName answer as it comes, so the missing status cell shows in its
        // text.
        EXPECT_TRUE(get({row}).text().contains(QStringLiteral("(noSuchName)")));
    }
    // A walk passes where the rows were and reaches the nine objects after them.
    const QStringList after = walk(QStringLiteral("1.3.6.1.4.1.32473"));
    // With both rows gone the row table is empty, so the walk begins at the first object of the 99
    // subtree.
    EXPECT_EQ(after.value(0), QStringLiteral(".1.3.6.1.4.1.32473.99.1.0 = INTEGER: -5")) << after.join('\n').toStdString();
    // Nine objects means 99.1.0 to 99.9.0, the eight writable ones plus the read-only one, and not
    // a single line of the row table.
    EXPECT_EQ(after.filter(QStringLiteral(".1.3.6.1.4.1.32473.")).size(), 9);
}

TEST(SimModems, GeneratedModemsReplaceTheImageRows)
{
    // modems goes to Options::modems(), rows is how many MAC lines the walk must return, and
    // lastMac is the value of the last one.
    struct Case
    {
        int modems;
        int rows;
        const char *lastMac;
    };
    // The last MAC ends in 13 88, and 0x1388 = 5000, the row's own number. Zero modems must leave
    // the column empty instead of keeping the image's rows.
    for (const Case &c : {Case{5000, 5000, "Hex-STRING: 02 00 00 00 13 88"}, Case{0, 0, ""}}) {
        SCOPED_TRACE(c.modems);
        SimPeer sim(SimPeer::Options().modems(c.modems));
        ASSERT_TRUE(sim.isReady());
        // Five seconds per request instead of two give the walk over 5000 rows more headroom. The
        // filter keeps only column-2 lines.
        const QStringList macs = lines(snmp(QStringLiteral("snmpwalk"), sim.target(), QStringLiteral("public"),
                                            {kCmStatusTable + ".2"}, QStringLiteral("5")))
                                     .filter(QStringLiteral(".1.3.6.1.2.1.10.127.1.3.3.1.2."));
        ASSERT_EQ(macs.size(), c.rows);
        // With no rows there is no row 5000 to read, so the remaining checks are skipped.
        if (c.rows == 0)
            continue;
        EXPECT_EQ(macs.last(), QStringLiteral(".%1.2.%2 = %3").arg(kCmStatusTable).arg(c.rows).arg(c.lastMac));
        // Every row carries the columns the console reads: address, channels, status.
        const QStringList row = lines(snmp(QStringLiteral("snmpget"), sim.target(), QStringLiteral("public"),
                                           {kCmStatusTable + ".3.5000", kCmStatusTable + ".4.5000",
                                            kCmStatusTable + ".5.5000", kCmStatusTable + ".9.5000"}));
        // The address of row 5000 carries the row number in its last two bytes: 19 × 256 + 136 =
        // 5000.
        EXPECT_EQ(row, (QStringList{".1.3.6.1.2.1.10.127.1.3.3.1.3.5000 = IpAddress: 10.1.19.136",
                                    ".1.3.6.1.2.1.10.127.1.3.3.1.4.5000 = INTEGER: 2",
                                    ".1.3.6.1.2.1.10.127.1.3.3.1.5.5000 = INTEGER: 13",
                                    ".1.3.6.1.2.1.10.127.1.3.3.1.9.5000 = INTEGER: 2"}));
    }
}

// A CTV whose modem rows point at loopback addresses, and an agent of each kind of modem there:
// the console finds every modem at the address the CTV's table gives, on port 161 as root.
TEST(SimModems, EachModemRowOfTheCtvLeadsToItsAgent)
{
    const QString base = SimPeer::freeModemAddresses(3);
    ASSERT_FALSE(base.isEmpty()) << "no three free addresses in 127.0.1.0/24";
    SimPeer ctv(SimPeer::Options().modems(3).modemIp(base));
    ASSERT_TRUE(ctv.isReady()) << ctv.error().toStdString();
    QStringList addresses;
    // section() keeps what follows "IpAddress: " on each line of column 3, in row order.
    for (const QString &line : lines(snmp(QStringLiteral("snmpwalk"), ctv.target(), QStringLiteral("public"),
                                          {kCmStatusTable + ".3"})))
        addresses << line.section(QStringLiteral("IpAddress: "), 1);
    // Row n carries base + n - 1, the run that --modem-ip promises.
    ASSERT_EQ(addresses, (QStringList{base, SimPeer::nextAddress(base, 1), SimPeer::nextAddress(base, 2)}));

    struct Kind
    {
        SimPeer::Modem modem;
        const char *descr;
        const char *type; // the maker's type object: 5 two-way, 0 telco external, 1 telco internal
    };
    const Kind kinds[] = {{SimPeer::Modem::TwoWay, "Two-way cable modem", "5"},
                          {SimPeer::Modem::TelcoExternal, "Telco-return external", "0"},
                          {SimPeer::Modem::TelcoInternal, "Telco-return internal", "1"}};
    // Agents start one at a time and stay alive together, so all three listen while each is
    // queried.
    std::vector<std::unique_ptr<SimPeer>> agents;
    for (int i = 0; i < 3; ++i) {
        // Each agent listens at the address its CTV row gives. Communities other than the defaults
        // show that the options reach it; the query below reads with "qorvex".
        agents.push_back(std::make_unique<SimPeer>(SimPeer::Options()
                                                       .modem(kinds[i].modem, addresses[i])
                                                       .readCommunity(QStringLiteral("qorvex"))
                                                       .writeCommunity(QStringLiteral("mintark"))));
        ASSERT_TRUE(agents.back()->isReady()) << agents.back()->error().toStdString();
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kinds[i].descr);
        const SimPeer &agent = *agents[i];
        EXPECT_EQ(agent.address(), addresses[i]);
        // Without root an agent with a given address uses a free high port, so only the address is
        // checked then.
        if (::geteuid() == 0) {
            EXPECT_EQ(agent.port(), 161);
        }
        // System description, role (cm), the maker's type object.
        const QStringList got = lines(snmp(QStringLiteral("snmpget"), agent.target(), QStringLiteral("qorvex"),
                                           {QStringLiteral("1.3.6.1.2.1.1.1.0"), QStringLiteral("1.3.6.1.2.1.69.1.1.1.0"),
                                            QStringLiteral("1.3.6.1.4.1.32473.7.1.1.0")}));
        // All three bindings must come back before any is compared. A missing object would turn
        // the whole get into a noSuchName error.
        ASSERT_EQ(got.size(), 3) << got.join('\n').toStdString();
        EXPECT_TRUE(got[0].contains(QLatin1String(kinds[i].descr))) << got[0].toStdString();
        EXPECT_EQ(got[1], QStringLiteral(".1.3.6.1.2.1.69.1.1.1.0 = INTEGER: 1"));
        EXPECT_EQ(got[2], QStringLiteral(".1.3.6.1.4.1.32473.7.1.1.0 = INTEGER: %1").arg(QLatin1String(kinds[i].type)));
    }
}

// Every modem serves its signal rows, and the power and SNR cells take a set with the write
// community (tests move the charts so); the telco-return internal modem's own SNR as well.
TEST(SimModems, PowerAndSnrCellsAreWritable)
{
    struct Case
    {
        SimPeer::Modem modem;
        QStringList cells;
    };
    // Signal cells that every kind of modem serves. The telco-return internal modem adds its own
    // SNR object below.
    const QStringList signal = {QStringLiteral("1.3.6.1.2.1.10.127.1.1.1.1.6.3"),  // downstream power
                                QStringLiteral("1.3.6.1.2.1.10.127.1.2.2.1.3.2"),  // transmit power
                                QStringLiteral("1.3.6.1.2.1.10.127.1.1.4.1.5.3")}; // downstream SNR
    const Case cases[] = {{SimPeer::Modem::TwoWay, signal},
                          {SimPeer::Modem::TelcoExternal, signal},
                          {SimPeer::Modem::TelcoInternal, signal + QStringList{QStringLiteral("1.3.6.1.4.1.32473.7.3.1.0")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.modem));
        // Each iteration starts its agent on a free modem address and stops it when the iteration
        // ends, before the next kind starts.
        SimPeer agent(SimPeer::Options().modem(c.modem, SimPeer::freeModemAddresses(1)));
        ASSERT_TRUE(agent.isReady()) << agent.error().toStdString();
        for (const QString &cell : c.cells) {
            SCOPED_TRACE(cell.toStdString());
            // A negative value written with the write community and read back with the read
            // community shows the cell keeps a signed INTEGER.
            const ToolResult r = snmp(QStringLiteral("snmpset"), agent.target(), QStringLiteral("private"),
                                      {cell, QStringLiteral("i"), QStringLiteral("-35")});
            EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
            EXPECT_EQ(lines(snmp(QStringLiteral("snmpget"), agent.target(), QStringLiteral("public"), {cell})),
                      QStringList{QStringLiteral(".%1 = INTEGER: -35").arg(cell)});
        }
        // A read-only cell of the same rows refuses it.
        const ToolResult refused = snmp(QStringLiteral("snmpset"), agent.target(), QStringLiteral("private"),
                                        {QStringLiteral("1.3.6.1.2.1.10.127.1.1.1.1.1.3"), QStringLiteral("i"),
                                         QStringLiteral("7")});
        // Column 1 of the same downstream rows is not writable, so the set must fail even with the
        // write community.
        EXPECT_NE(refused.exitCode, 0) << refused.text().toStdString();
    }
}

TEST(SimCards, CardsAndTheModemsOnTheirChannels)
{
    // Two upstream cards and five modems that the simulator spreads over the cards' channels.
    SimPeer sim(SimPeer::Options().cards(2).modems(5));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    const QString cards = QStringLiteral("1.3.6.1.4.1.32473.4");
    const QStringList walked = lines(snmp(QStringLiteral("snmpwalk"), sim.target(), QStringLiteral("public"), {cards}));
    // Slot statuses: 2 for the master card in slot 0, 3 for the two upstream cards and 1 for slot
    // 3. Value 1 is also what slot 0 reads in NoMasterLeavesSlotZeroEmpty.
    EXPECT_EQ(walked.filter(QStringLiteral(".4.1.1.2.")),
              (QStringList{".1.3.6.1.4.1.32473.4.1.1.2.0 = INTEGER: 2", ".1.3.6.1.4.1.32473.4.1.1.2.1 = INTEGER: 3",
                           ".1.3.6.1.4.1.32473.4.1.1.2.2 = INTEGER: 3", ".1.3.6.1.4.1.32473.4.1.1.2.3 = INTEGER: 1"}));
    EXPECT_TRUE(walked.contains(".1.3.6.1.4.1.32473.4.1.1.3.1 = STRING: \"2.1 1.0 revB\""));
    // Two upstream cards with two channels each give four channel rows.
    EXPECT_EQ(walked.filter(QStringLiteral(".4.2.1.3.")).size(), 4);
    // Upstreams 4 x slot + channel + 1 in turn: 6, 7, 10, 11, then 6 again.
    const QStringList up = lines(snmp(QStringLiteral("snmpwalk"), sim.target(), QStringLiteral("public"),
                                      {kCmStatusTable + ".5"}));
    // values keeps each modem's upstream in row order. Five modems over four channels wrap round
    // to the first channel for the fifth.
    QStringList values;
    for (const QString &line : up)
        values << line.section(QStringLiteral("INTEGER: "), 1);
    // With channels 1 and 2, slot 1 gives 4 × 1 + 1 + 1 = 6 and 7, and slot 2 gives 4 × 2 + 1 + 1
    // = 10 and 11.
    EXPECT_EQ(values, (QStringList{"6", "7", "10", "11", "6"}));
    // A channel's state is writable with the read-write community.
    const QStringList set = lines(snmp(QStringLiteral("snmpset"), sim.target(), QStringLiteral("private"),
                                       {cards + ".2.1.3.1.2", QStringLiteral("i"), QStringLiteral("2")}));
    // snmpset prints the binding the agent answered with, so the new state is checked without a
    // separate get.
    EXPECT_EQ(set, QStringList{".1.3.6.1.4.1.32473.4.2.1.3.1.2 = INTEGER: 2"});
}

// The clean object takes every modem that is not registered out of the table, and no other.
TEST(SimModems, CleanRemovesTheModemsNotRegistered)
{
    // Twenty-five generated modems. The checks below need row 10 to read status 2 before the clean
    // and rows 10 and 20 to be gone after it.
    SimPeer sim(SimPeer::Options().modems(25));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    const QString clean = QStringLiteral("1.3.6.1.4.1.32473.4.6.0");
    // Each line becomes "row=status"; a line ending ".9.10 = INTEGER: 2" gives "10=2".
    auto statuses = [&] {
        QStringList out;
        for (const QString &line : lines(snmp(QStringLiteral("snmpwalk"), sim.target(), QStringLiteral("public"),
                                              {kCmStatusTable + ".9"})))
            out << line.section(QStringLiteral(".9."), 1).section(QLatin1Char(' '), 0, 0) + QLatin1Char('=')
                       + line.section(QStringLiteral("INTEGER: "), 1);
        return out;
    };
    ASSERT_EQ(statuses().size(), 25);
    EXPECT_TRUE(statuses().contains(QStringLiteral("10=2")));
    // snmpset echoes the 2 the agent took for the clean object.
    EXPECT_EQ(lines(snmp(QStringLiteral("snmpset"), sim.target(), QStringLiteral("private"),
                         {clean, QStringLiteral("i"), QStringLiteral("2")})),
              QStringList{QStringLiteral(".") + clean + QStringLiteral(" = INTEGER: 2")});
    const QStringList left = statuses();
    // Two of the 25 rows are removed, and every remaining row reads status 6.
    EXPECT_EQ(left.size(), 23);
    EXPECT_EQ(left.filter(QStringLiteral("=6")).size(), 23);
    EXPECT_FALSE(left.contains(QStringLiteral("20=2")));
    // Every column of a removed row goes with it.
    const QStringList macs = lines(snmp(QStringLiteral("snmpwalk"), sim.target(), QStringLiteral("public"),
                                        {kCmStatusTable + ".2"}));
    // The MAC column drops to 23 too, so a removed row loses all its columns, not just the status
    // cell.
    EXPECT_EQ(macs.size(), 23);
    // After the clean the object reads 1 again, not the 2 that was set.
    EXPECT_EQ(lines(snmp(QStringLiteral("snmpget"), sim.target(), QStringLiteral("public"), {clean})),
              QStringList{QStringLiteral(".") + clean + QStringLiteral(" = INTEGER: 1")});
}

// Every generated upstream channel has its rows in the four upstream tables, at its ifIndex, and
// only those: the image's rows of other interfaces go.
TEST(SimCards, EveryUpstreamChannelHasItsRows)
{
    // Three upstream cards in slots 1 to 3, two channels each: ifIndexes 6, 7, 10, 11, 14 and 15.
    SimPeer sim(SimPeer::Options().cards(3));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    auto instances = [&](const QString &column) {
        QStringList out;
        for (const QString &line : lines(snmp(QStringLiteral("snmpwalk"), sim.target(), QStringLiteral("public"), {column})))
            out << line.section(QStringLiteral(" = "), 0, 0).mid(column.size() + 2);
        return out;
    };
    // Slot s and channel c give ifIndex 4 × s + c + 1; for slot 3 that is 14 and 15.
    const QStringList upstreams = {"6", "7", "10", "11", "14", "15"};
    QStringList byIuc;
    // The profile tables are indexed by channel and then by iuc 1 to 6, which gives 6 × 6 = 36
    // instances.
    for (const QString &u : upstreams)
        for (int iuc = 1; iuc <= 6; ++iuc)
            byIuc << u + '.' + QString::number(iuc);
    struct Case
    {
        const char *table;
        QString column;
        QStringList rows;
    } cases[] = {
        {"upstream channels", QStringLiteral("1.3.6.1.2.1.10.127.1.1.2.1.2"), upstreams},
        {"extensions", QStringLiteral("1.3.6.1.4.1.32473.3.7.1.13"), upstreams},
        {"modulation profiles", QStringLiteral("1.3.6.1.2.1.10.127.1.3.5.1.4"), byIuc},
        {"burst profiles", QStringLiteral("1.3.6.1.4.1.32473.3.9.1.3"), byIuc},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // The lists must match exactly, so any row of another interface left over from the image
        // fails the case.
        EXPECT_EQ(instances(c.column), c.rows);
    }
    // A channel's modulation profile is the profile of its own index.
    const QStringList profile = lines(snmp(QStringLiteral("snmpget"), sim.target(), QStringLiteral("public"),
                                           {QStringLiteral("1.3.6.1.2.1.10.127.1.1.2.1.4.15")}));
    // Channel 15's modulation profile column holds 15.
    EXPECT_EQ(profile, QStringList{".1.3.6.1.2.1.10.127.1.1.2.1.4.15 = Gauge32: 15"});
    // The cells the RF dialogs set take a set.
    const QStringList set = lines(snmp(QStringLiteral("snmpset"), sim.target(), QStringLiteral("private"),
                                       {QStringLiteral("1.3.6.1.4.1.32473.3.7.1.4.14"), QStringLiteral("s"),
                                        QStringLiteral("b1b1")}));
    EXPECT_EQ(set, QStringList{".1.3.6.1.4.1.32473.3.7.1.4.14 = STRING: \"b1b1\""});
}

TEST(SimCards, NoMasterLeavesSlotZeroEmpty)
{
    SimPeer sim(SimPeer::Options().cards(2).noMaster());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    const QStringList walked = lines(snmp(QStringLiteral("snmpwalk"), sim.target(), QStringLiteral("public"),
                                          {QStringLiteral("1.3.6.1.4.1.32473.4.1.1")}));
    EXPECT_EQ(walked.filter(QStringLiteral(".4.1.1.2.")),
              (QStringList{".1.3.6.1.4.1.32473.4.1.1.2.0 = INTEGER: 1", ".1.3.6.1.4.1.32473.4.1.1.2.1 = INTEGER: 3",
                           ".1.3.6.1.4.1.32473.4.1.1.2.2 = INTEGER: 3", ".1.3.6.1.4.1.32473.4.1.1.2.3 = INTEGER: 1"}));
    // -On shows an empty OCTETSTR as a bare "" after the equals sign. That is slot 0's description
    // without a master card.
    EXPECT_TRUE(walked.contains(".1.3.6.1.4.1.32473.4.1.1.3.0 = \"\"")) << walked.join('\n').toStdString();
}

// The simulated CTV as the TFTP server of its files, with the console's own client.
class SimTftpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The served folder must exist before the simulator starts. Events go to the peer's own
        // folder because no file is named.
        ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("files"))));
        sim = std::make_unique<SimPeer>(SimPeer::Options().files(dir.file(QStringLiteral("files"))).events());
        ASSERT_TRUE(sim->isReady()) << sim->error().toStdString();
        ASSERT_NE(sim->tftpPort(), 0);
        // As root the TFTP server takes port 69; otherwise any non-zero port is accepted.
        if (::geteuid() == 0) {
            EXPECT_EQ(sim->tftpPort(), 69);
        }
    }
    // left starts at the content's size and is passed by pointer to Transfer. error keeps the
    // client's text for the assertion messages.
    bool put(const QString &name, const QByteArray &content, const QString &mode = QStringLiteral("octet"))
    {
        CTFTPClient client;
        client.setServerPort(sim->tftpPort());
        qint64 left = content.size();
        const bool ok = client.Transfer(sim->address(), CTFTPClient::WriteFromMemory, name, mode,
                                        CTFTPClient::Local::Memory(content.constData()), &left);
        error = client.GetErrorText();
        return ok;
    }
    bool get(const QString &name, QByteArray &content, const QString &mode = QStringLiteral("octet"))
    {
        CTFTPClient client;
        client.setServerPort(sim->tftpPort());
        // Reads land in a 4096-byte area, and count says how many bytes arrived. The largest file
        // read in these tests is 1537 bytes.
        QByteArray area(4096, '\0');
        qint64 count = 0;
        const bool ok = client.Transfer(sim->address(), CTFTPClient::ReadToMemory, name, mode,
                                        CTFTPClient::Local::Memory(area.data(), area.size()), &count);
        content = area.left(static_cast<int>(count));
        error = client.GetErrorText();
        return ok;
    }
    // Reads the bytes the server stored under files/, straight from disk, as the other side of
    // each comparison.
    QByteArray served(const QString &name) const { return dir.read(QStringLiteral("files/") + name); }
    // Waits for the event log to reach n lines (a read is logged when its last ACK arrives).
    QStringList events(int n) const
    {
        // qWaitFor keeps the event loop running while it polls the log for up to ten seconds.
        static_cast<void>(QTest::qWaitFor([&] { return sim->events().size() >= n; }, 10000)); // a shortfall shows below
        return sim->events();
    }

    TempDir dir;
    std::unique_ptr<SimPeer> sim;
    QString error;
};

TEST_F(SimTftpTest, StoresAndServesEverySizeByteIdentical)
{
    QStringList expected;
    // Sizes 0 and 512 end with an empty DATA block, 511 fits one short block, and 1537 = 3 × 512 +
    // 1 needs four blocks.
    for (const int size : {0, 511, 512, 1537}) {
        SCOPED_TRACE(size);
        // Random bytes, so every byte value including NUL must survive both directions.
        QByteArray content(size, Qt::Uninitialized);
        for (char &c : content)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        const QString name = QStringLiteral("f%1.bin").arg(size);
        ASSERT_TRUE(put(name, content)) << error.toStdString();
        EXPECT_EQ(served(name), content);
        QByteArray back;
        ASSERT_TRUE(get(name, back)) << error.toStdString();
        EXPECT_EQ(back, content);
        // Each size adds a write and then a read to the log, both counting the file's bytes.
        expected << QStringLiteral("tftp wrq %1 octet %2 ok").arg(name).arg(size)
                 << QStringLiteral("tftp rrq %1 octet %2 ok").arg(name).arg(size);
        // events() waits for the whole list so far and compares all of it, so order across sizes
        // is checked too.
        EXPECT_EQ(events(int(expected.size())), expected);
    }

    // Netascii as in.tftpd keeps it: CR LF on the wire is LF in the file, CR NUL a lone CR; the
    // client sends and takes the wire's bytes, so the text comes back as it went, across blocks.
    QByteArray text;
    // Numbered lines are added until the text passes 1100 bytes, so the transfer spans three
    // 512-byte blocks.
    while (text.size() < 1100)
        text += "ip filter " + QByteArray::number(text.size()) + "\r\n";
    // The length 23 is given because the literal holds a NUL, where a plain C string would end.
    text += QByteArray("bare\r\0carriage return\r\n", 23);
    ASSERT_TRUE(put(QStringLiteral("filter.flt"), text, QStringLiteral("NETASCII"))) << error.toStdString();
    QByteArray stored = text;
    // stored is what the file must hold once CR LF becomes LF and CR NUL becomes CR.
    stored.replace("\r\n", "\n").replace(QByteArray("\r\0", 2), "\r");
    EXPECT_EQ(served(QStringLiteral("filter.flt")), stored);
    QByteArray back;
    ASSERT_TRUE(get(QStringLiteral("filter.flt"), back, QStringLiteral("netascii"))) << error.toStdString();
    EXPECT_EQ(back, text);
    // Both netascii log lines count the file's bytes (stored.size()), not the bytes on the wire.
    EXPECT_EQ(events(int(expected.size()) + 2).mid(expected.size()),
              (QStringList{QStringLiteral("tftp wrq filter.flt netascii %1 ok").arg(stored.size()),
                           QStringLiteral("tftp rrq filter.flt netascii %1 ok").arg(stored.size())}));
}

TEST_F(SimTftpTest, NothingOutsideItsFolderIsReadOrWritten)
{
    // A file outside the served folder, one in a subfolder, and a link inside the folder pointing
    // out of it; each name below must be refused.
    const QString outside = dir.write(QStringLiteral("outside.txt"), "not served\n");
    dir.write(QStringLiteral("files/sub/inner.txt"), "in a subfolder\n");
    ASSERT_TRUE(QFile::link(outside, dir.file(QStringLiteral("files/link.txt"))));
    const auto listing = [&] {
        QStringList all;
        for (QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            all << it.next();
        all.sort();
        return all;
    };
    // A snapshot of every entry under the temporary folder, compared at the end, shows no transfer
    // created or removed anything.
    const QStringList entries = listing();

    struct Case
    {
        QString name;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("../outside.txt"), "TFTP error 2 from server: Access violation"},
        {QStringLiteral(".."), "TFTP error 2 from server: Access violation"},
        {QStringLiteral("sub/inner.txt"), "TFTP error 2 from server: Access violation"},
        {outside, "TFTP error 2 from server: Access violation"}, // an absolute path
        {QStringLiteral("sub"), "TFTP error 2 from server: Access violation"},
        {QStringLiteral("link.txt"),
         "TFTP error 2 from server: Access violation"}, // a link leading out of the folder
        {QStringLiteral("missing.txt"), "TFTP error 1 from server: File not found"},
    };
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QByteArray content;
        EXPECT_FALSE(get(c.name, content));
        EXPECT_TRUE(error.endsWith(QStringLiteral("Reason:") + QLatin1String(c.reason))) << error.toStdString();
        // A refused read logs 0 bytes and err.
        expected << QStringLiteral("tftp rrq %1 octet 0 err").arg(c.name);
        // A write of missing.txt would be a legitimate new file and change the listing, so only
        // its read is tried.
        if (c.name == QStringLiteral("missing.txt"))
            continue;
        // Every other name is refused for writing with access violation, whatever its read
        // answered.
        EXPECT_FALSE(put(c.name, "overwritten\n"));
        EXPECT_TRUE(
            error.endsWith(QStringLiteral("Reason:TFTP error 2 from server: Access violation")))
            << error.toStdString();
        expected << QStringLiteral("tftp wrq %1 octet 0 err").arg(c.name);
    }
    EXPECT_EQ(events(int(expected.size())), expected);
    EXPECT_EQ(listing(), entries) << "no file was made or removed";
    EXPECT_EQ(dir.read(QStringLiteral("outside.txt")), QByteArray("not served\n"));
    EXPECT_EQ(dir.read(QStringLiteral("files/sub/inner.txt")), QByteArray("in a subfolder\n"));
}

TEST_F(SimTftpTest, EachTransferRunsFromItsOwnPortInLockStepAndGivesUpOnASilentClient)
{
    // 1537 bytes, more than the two blocks this test looks at.
    dir.write(QStringLiteral("files/image.bin"), QByteArray(1537, 'i'));
    QUdpSocket client, stranger;
    // Both sockets bind ephemeral loopback ports, so the server sees two different senders.
    ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // next returns the next datagram, waiting up to five seconds, or an empty array on silence.
    // from receives the sender's port.
    auto next = [](QUdpSocket &s, quint16 *from = nullptr) {
        if (!s.hasPendingDatagrams() && !s.waitForReadyRead(5000))
            return QByteArray();
        QByteArray p(1024, '\0');
        p.truncate(static_cast<int>(s.readDatagram(p.data(), p.size(), nullptr, from)));
        return p;
    };
    const QHostAddress server(sim->address());
    // A read request for image.bin in octet mode: a 2-byte opcode, the name, NUL, the mode, NUL,
    // 18 bytes in all.
    client.writeDatagram(QByteArray("\0\1image.bin\0octet\0", 18), server, sim->tftpPort());
    quint16 transferPort = 0;
    QByteArray p = next(client, &transferPort);
    ASSERT_EQ(p.left(4), QByteArray("\0\3\0\1", 4));
    // 516 bytes are the 4-byte header and a full 512-byte block.
    EXPECT_EQ(p.size(), 516);
    EXPECT_NE(transferPort, sim->tftpPort()) << "a transfer answers from a port of its own";

    // A stranger on the transfer port is told so; the transfer goes on with its client only.
    stranger.writeDatagram(QByteArray("\0\4\0\1", 4), server, transferPort);
    // The stranger gets an error packet back, and the client's transfer carries on undisturbed.
    EXPECT_EQ(next(stranger).left(4), QByteArray("\0\5\0\5", 4));
    client.writeDatagram(QByteArray("\0\4\0\1", 4), server, transferPort);
    EXPECT_EQ(next(client).left(4), QByteArray("\0\3\0\2", 4));
    // A repeated ACK sends nothing.
    client.writeDatagram(QByteArray("\0\4\0\1", 4), server, transferPort);
    // Then silence: block 2 is sent again a bounded number of times, and the transfer fails.
    ASSERT_EQ(events(1), QStringList{QStringLiteral("tftp rrq image.bin octet 512 err")});
    // The failure is logged with 512 bytes (only block 1 was acknowledged) once the server gives
    // up. By then every resend is queued on the client socket, and a 200 ms gap ends the count.
    int repeats = 0;
    while (client.hasPendingDatagrams() || client.waitForReadyRead(200))
        repeats += next(client).left(4) == QByteArray("\0\3\0\2", 4);
    // Five resends of block 2 follow the one already read, before the transfer fails.
    EXPECT_EQ(repeats, 5);
}

// A read's last ACK and the client's next request can wait together when the simulator wakes: the
// log keeps the order in which the client worked (tests read the order of a save from it).
TEST_F(SimTftpTest, ALastAckWaitingBesideTheNextRequestIsLoggedFirst)
{
    // A 3-byte file fits one DATA block, so ACK 1 finishes the read.
    dir.write(QStringLiteral("files/first.cfg"), "abc");
    QUdpSocket client, next; // a transfer each, from a port of its own, as the console's client does
    ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    ASSERT_TRUE(next.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QHostAddress server(sim->address());
    client.writeDatagram(QByteArray("\0\1first.cfg\0octet\0", 18), server, sim->tftpPort());
    ASSERT_TRUE(client.waitForReadyRead(5000));
    quint16 transferPort = 0;
    QByteArray p(1024, '\0');
    p.truncate(static_cast<int>(client.readDatagram(p.data(), p.size(), nullptr, &transferPort)));
    // A 4-byte header plus the 3 data bytes make 7 bytes, shorter than a full block and so the
    // last one.
    ASSERT_EQ(p, QByteArray("\0\3\0\1abc", 7));

    // Both datagrams are queued before the simulator runs again.
    ASSERT_EQ(::kill(pid_t(sim->processId()), SIGSTOP), 0);
    client.writeDatagram(QByteArray("\0\4\0\1", 4), server, transferPort);
    // A 20-byte read request for a file that does not exist, from a second socket to the main
    // port.
    next.writeDatagram(QByteArray("\0\1missing.cfg\0octet\0", 20), server, sim->tftpPort());
    ASSERT_EQ(::kill(pid_t(sim->processId()), SIGCONT), 0);
    // The finished read must be logged before the failed one, although both were pending together.
    EXPECT_EQ(events(2), (QStringList{QStringLiteral("tftp rrq first.cfg octet 3 ok"),
                                      QStringLiteral("tftp rrq missing.cfg octet 0 err")}));
}

// A file stored while the filter action stands at "add" gets its row of the filter-file table, or
// its row back at normal; "delete" returns the action to normal, and a file stored then makes no row.
TEST_F(SimTftpTest, FilterFilesStoredAfterAddGetTheirRows)
{
    const QString action = QStringLiteral("1.3.6.1.4.1.32473.3.6.2.0");
    const QString state = QStringLiteral("1.3.6.1.4.1.32473.3.6.1.2");
    // Builds a string index from the length and then each byte as an arc; "ab" gives .2.97.98.
    auto instance = [](const QByteArray &name) {
        QString out = QStringLiteral(".%1").arg(name.size());
        for (const char c : name)
            out += QStringLiteral(".%1").arg(int(uchar(c)));
        return out;
    };
    // An ASSERT inside a lambda returns only from the lambda, hence ASSERT_NO_FATAL_FAILURE around
    // each call.
    auto setAction = [&](const char *value) {
        const ToolResult r = snmp(QStringLiteral("snmpset"), sim->target(), QStringLiteral("private"),
                                  {action, QStringLiteral("i"), QString::fromLatin1(value)});
        ASSERT_EQ(r.exitCode, 0) << r.text().toStdString();
    };
    // -Oqv prints only the value, so a string comes back quoted and a number bare.
    auto get = [&](const QString &oid) {
        return snmp(QStringLiteral("snmpget"), sim->target(), QStringLiteral("public"), {QStringLiteral("-Oqv"), oid})
            .text()
            .trimmed();
    };
    // Action 2, add, is in force while both files are stored.
    ASSERT_NO_FATAL_FAILURE(setAction("2"));
    ASSERT_TRUE(put(QStringLiteral("new.flt"), "deny ip any any\r\n", QStringLiteral("netascii"))) << error.toStdString();
    ASSERT_TRUE(put(QStringLiteral("broken.flt"), "permit ip any any\r\n", QStringLiteral("netascii"))) << error.toStdString();
    EXPECT_EQ(get(state + instance("new.flt")), QStringLiteral("1"));
    EXPECT_EQ(get(QStringLiteral("1.3.6.1.4.1.32473.3.6.1.1") + instance("new.flt")), QStringLiteral("\"new.flt\""));
    EXPECT_EQ(get(QStringLiteral("1.3.6.1.4.1.32473.3.6.1.3") + instance("new.flt")), QStringLiteral("1"));
    EXPECT_EQ(get(state + instance("broken.flt")), QStringLiteral("1")) << "invalid in the image, normal once stored";
    // The action stays at add after files are stored.
    EXPECT_EQ(get(action), QStringLiteral("2"));
    ASSERT_NO_FATAL_FAILURE(setAction("3"));
    // Delete (3) does not stick; the action reads back as 1, normal.
    EXPECT_EQ(get(action), QStringLiteral("1"));
    ASSERT_TRUE(put(QStringLiteral("late.flt"), "x\r\n", QStringLiteral("netascii"))) << error.toStdString();
    // Without a row the get fails with noSuchName, which shows in the tool's text.
    EXPECT_TRUE(get(state + instance("late.flt")).contains(QStringLiteral("noSuchName"))) << "no row without add";
}

TEST(SimEvents, SetsAndTransfersAreLoggedInTheirOrder)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("files"))));
    // The events file is named here, so eventsFile() must report that path rather than one in the
    // peer's folder.
    SimPeer sim(SimPeer::Options().files(dir.file(QStringLiteral("files"))).events(dir.file(QStringLiteral("ev.log"))));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    EXPECT_EQ(sim.eventsFile(), dir.file(QStringLiteral("ev.log")));
    const QString command = QStringLiteral("1.3.6.1.4.1.32473.4.5.0");
    // One set with two bindings is logged as two lines, in binding order.
    ToolResult r = snmp(QStringLiteral("snmpset"), sim.target(), QStringLiteral("private"),
                        {command, QStringLiteral("i"), QStringLiteral("2"), QStringLiteral("1.3.6.1.2.1.1.5.0"),
                         QStringLiteral("s"), QStringLiteral("rack 7")});
    ASSERT_EQ(r.exitCode, 0) << r.text().toStdString();
    CTFTPClient client;
    client.setServerPort(sim.tftpPort());
    const QByteArray content("saved configuration\n");
    // left starts at 20, the content's size, which is the byte count the wrq line logs.
    qint64 left = content.size();
    ASSERT_TRUE(client.Transfer(sim.address(), CTFTPClient::WriteFromMemory, QStringLiteral("cfg.ncf"),
                                QStringLiteral("octet"), CTFTPClient::Local::Memory(content.constData()), &left))
        << client.GetErrorText().toStdString();
    // A refused set is not taken, and not logged.
    r = snmp(QStringLiteral("snmpset"), sim.target(), QStringLiteral("private"),
             {command, QStringLiteral("s"), QStringLiteral("text")});
    // A string for an INTEGER object is refused, and its line must be missing from the log.
    EXPECT_NE(r.exitCode, 0);
    r = snmp(QStringLiteral("snmpset"), sim.target(), QStringLiteral("private"),
             {command, QStringLiteral("i"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.text().toStdString();
    // The last set came after the transfer, so the log interleaves sets and transfers in the order
    // they happened.
    EXPECT_EQ(sim.events(), (QStringList{"set 1.3.6.1.4.1.32473.4.5.0 2", "set 1.3.6.1.2.1.1.5.0 rack 7",
                                         "tftp wrq cfg.ncf octet 20 ok", "set 1.3.6.1.4.1.32473.4.5.0 1"}));
}

// A set its client sent again (same sender, request id and bindings) is answered as taken, but
// applied and logged once: a row it made is no reason to refuse it. Any other set is one of its own.
TEST(SimEvents, ARetransmittedSetIsTakenOnce)
{
    TempDir dir;
    SimPeer sim(SimPeer::Options().image(dir.write(QStringLiteral("test.img"), kImage)).events());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    // Two sockets on different ports act as two senders.
    QUdpSocket first;
    QUdpSocket second;
    for (QUdpSocket *socket : {&first, &second})
        ASSERT_TRUE(socket->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0))
            << socket->errorString().toStdString();
    // The arcs of the writable INTEGER 99.1.0 and of the RowStatus cell of row 3, which kImage
    // does not have.
    const QList<std::uint32_t> integer = {1, 3, 6, 1, 4, 1, 32473, 99, 1, 0};
    const QList<std::uint32_t> rowStatus = {1, 3, 6, 1, 4, 1, 32473, 98, 1, 1, 4, 3};
    // Cases run in order and build on one another, and each compares the whole log so far.
    struct Case
    {
        const char *what;
        QUdpSocket *from;
        long long requestId;
        const QList<std::uint32_t> &object;
        int value;
        int status;         // of the answer
        const char *logged; // nullptr: nothing
    };
    const std::vector<Case> cases = {
        {"a set", &first, 7001, integer, 2, 0, "set 1.3.6.1.4.1.32473.99.1.0 2"},
        {"its retransmission", &first, 7001, integer, 2, 0, nullptr},
        {"the same bindings, another request id", &first, 7002, integer, 2, 0,
         "set 1.3.6.1.4.1.32473.99.1.0 2"},
        {"the same request, another sender", &second, 7002, integer, 2, 0,
         "set 1.3.6.1.4.1.32473.99.1.0 2"},
        {"the same request id, another value", &first, 7001, integer, 3, 0,
         "set 1.3.6.1.4.1.32473.99.1.0 3"},
        {"a row made by createAndGo", &first, 7003, rowStatus, 4, 0,
         "set 1.3.6.1.4.1.32473.98.1.1.4.3 4"},
        {"its retransmission, the row being there", &first, 7003, rowStatus, 4, 0, nullptr},
        {"createAndGo of it again", &first, 7004, rowStatus, 4, SNMP_ERR_BADVALUE, nullptr},
    };
    QStringList logged;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The set is built by hand, so each case fixes its request id, bindings and sender.
        const QByteArray set = snmpwire::message(
            "private", 0xA3, c.requestId, 0, 0,
            {snmpwire::varbind(snmpwire::oid(c.object), snmpwire::integer(c.value))});
        ASSERT_EQ(c.from->writeDatagram(set, QHostAddress(sim.address()), sim.port()), set.size());
        // A retransmission must get an answer too, not silence.
        ASSERT_TRUE(c.from->waitForReadyRead(30000)) << "no answer";
        const snmpwire::Request answer = snmpwire::parse(c.from->receiveDatagram().data());
        // The answer's tag, request id and status are checked. A retransmission gets the same
        // status as its original.
        EXPECT_EQ(answer.pduTag, 0xA2);
        EXPECT_EQ(answer.requestId, c.requestId);
        EXPECT_EQ(answer.status, c.status);
        if (c.logged)
            logged << QString::fromLatin1(c.logged);
        // The log is read as soon as the answer arrives, so a taken set must already be logged by
        // then.
        EXPECT_EQ(sim.events(), logged);
    }
}

TEST(SimDefaultImage, SnmptableV1ReadsTheModemTable)
{
    // The default image with every option left unset.
    SimPeer sim;
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    // Its last get-next asks past every column's last row: an object must follow the table.
    const ToolResult table = runTool(QStringLiteral("snmptable"),
                                     {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("public"),
                                      QStringLiteral("-M"), QStringLiteral(HEADEND_MIBS_DIR), QStringLiteral("-m"),
                                      QStringLiteral("DOCS-IF-MIB"), QStringLiteral("-Cf"), QStringLiteral(","),
                                      QStringLiteral("-CH"), QStringLiteral("-Cb"), sim.target(),
                                      QStringLiteral("DOCS-IF-MIB::docsIfCmtsCmStatusTable")});
    // MIBs are loaded from HEADEND_MIBS_DIR here, so the table is named rather than numeric; -Cf
    // "," sets the field separator.
    EXPECT_EQ(table.exitCode, 0) << table.text().toStdString();
    // Rows are picked by a 10.1.0. address, and the default image holds four modems.
    const QStringList rows = lines(table).filter(QStringLiteral("10.1.0."));
    EXPECT_EQ(rows.size(), 4) << table.text().toStdString();
    EXPECT_FALSE(table.text().contains(QStringLiteral("No entries")));
}

TEST(SimFaults, EachFaultShowsAsTheClientSeesIt)
{
    struct Probe
    {
        const char *tool;
        QStringList args;
        const char *timeoutSeconds;
        const char *expected; // in the tool's output
    };
    struct Case
    {
        const char *title;
        SimPeer::Options options;
        std::vector<Probe> probes;
    };
    const QString sysDescr = QStringLiteral("1.3.6.1.2.1.1.1.0");
    const QString sysName = QStringLiteral("1.3.6.1.2.1.1.5.0");
    const QString kFilterAction = QStringLiteral("1.3.6.1.4.1.32473.3.6.2.0");
    // Each case starts its own simulator with one fault, so faults never combine.
    const std::vector<Case> cases = {
        {"every request dropped", SimPeer::Options().drop(),
         {{"snmpget", {sysDescr}, "1", "Timeout: No Response"}}},
        {"error status on a subtree", SimPeer::Options().error(QStringLiteral("1.3.6.1.2.1.1.5"), QStringLiteral("genErr")),
         {{"snmpget", {sysName}, "2", "(genError)"},
          {"snmpget", {sysDescr}, "2", "STRING: \"Cable Tovrinhubline (simulated)\""},
          {"snmpset", {sysName, "s", "x"}, "2", "(genError)"}}},
        {"error status by number", SimPeer::Options().error(kCmStatusTable, QStringLiteral("3")),
         {{"snmpwalk", {kCmStatusTable}, "2", "(badValue)"}}},
        {"late answers", SimPeer::Options().delay(1500),
         {{"snmpget", {sysDescr}, "0.5", "Timeout: No Response"},
          {"snmpget", {sysDescr}, "6", "STRING: \"Cable Tovrinhubline (simulated)\""}}},
        {"a set of one value refused", SimPeer::Options().setFault(kFilterAction, 3, QStringLiteral("genErr")),
         {{"snmpset", {kFilterAction, "i", "3"}, "2", "(genError)"},
          {"snmpset", {kFilterAction, "i", "2"}, "2", "INTEGER: 2"}}},
        {"a set of one value dropped", SimPeer::Options().setFault(kFilterAction, 3, QStringLiteral("drop")),
         {{"snmpset", {kFilterAction, "i", "3"}, "1", "Timeout: No Response"},
          {"snmpget", {kFilterAction}, "2", "INTEGER: 1"},
          {"snmpset", {kFilterAction, "i", "2"}, "2", "INTEGER: 2"}}},
        {"get-next that does not advance", SimPeer::Options().repeatGetNext(),
         {{"snmpwalk", {QStringLiteral("1.3.6.1.2.1.1")}, "2", "OID not increasing"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        SimPeer sim(c.options);
        ASSERT_TRUE(sim.isReady());
        for (const Probe &p : c.probes) {
            // snmpset probes use the write community and every other tool the read one, both taken
            // from the peer.
            const QString community = QString::fromLatin1(p.tool) == QStringLiteral("snmpset") ? sim.writeCommunity()
                                                                                              : sim.readCommunity();
            const ToolResult r = snmp(QString::fromLatin1(p.tool), sim.target(), community, p.args,
                                      QString::fromLatin1(p.timeoutSeconds));
            EXPECT_TRUE(r.text().contains(QString::fromUtf8(p.expected)))
                << p.tool << " " << p.args.join(' ').toStdString() << ":\n" << r.text().toStdString();
        }
        // In the late-answers case a request is still held back. stop() must nevertheless see the
        // process exit on SIGTERM with status 0.
        EXPECT_TRUE(sim.stop()) << "stops cleanly on SIGTERM even with requests held back\n" << sim.log().toStdString();
    }
}

TEST(SimRobustness, HostileDatagramsLeaveItAnswering)
{
    SimPeer sim;
    ASSERT_TRUE(sim.isReady());
    // A valid get of sysDescr (community public) to mutate, and plain noise.
    const QByteArray valid = QByteArray::fromHex("302902010004067075626c6963a01c02040a0b0c0d020100020100"
                                                 "300e300c06082b060102010101000500");
    // An unbound socket; the first writeDatagram binds it to an ephemeral port.
    QUdpSocket socket;
    // A fixed seed makes the datagram sequence the same on every run.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 3000; ++i) {
        QByteArray d;
        // i % 3 picks the kind in turn, 1000 of each: random datagrams of 0 to 1499 bytes, copies
        // of the valid get with 1 to 4 bytes replaced, and truncations of it.
        if (i % 3 == 0) {
            d.resize(random.bounded(0, 1500));
            for (char &b : d)
                b = static_cast<char>(random.bounded(256));
        } else if (i % 3 == 1) {
            d = valid;
            // bounded(1, 5) excludes 5, so 1 to 4 positions change, possibly one position twice.
            for (int k = random.bounded(1, 5); k > 0; --k)
                d[random.bounded(static_cast<int>(d.size()))] = static_cast<char>(random.bounded(256));
        } else {
            // A prefix shorter than the whole message, possibly empty.
            d = valid.left(random.bounded(static_cast<int>(valid.size())));
        }
        socket.writeDatagram(d, QHostAddress(sim.address()), sim.port());
    }
    // While the noise still fills its queue the kernel drops what comes: a client asks again.
    const ToolResult r = snmp(QStringLiteral("snmpget"), sim.target(), QStringLiteral("public"),
                              {QStringLiteral("1.3.6.1.2.1.1.1.0")}, QStringLiteral("5"),
                              {QStringLiteral("-r"), QStringLiteral("3")});
    EXPECT_TRUE(r.text().contains(QStringLiteral("Cable Tovrinhubline (simulated)"))) << r.text().toStdString();
    // The process must still be running after the flood.
    EXPECT_TRUE(sim.isRunning());
}

TEST(SimCommandLine, RefusesBadImagesAndNonLoopbackAddresses)
{
    TempDir dir;
    struct Case
    {
        const char *title;
        QByteArray image;   // written to a file and given with --image, unless empty
        QStringList args;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"text for an integer", "1.3.6.1.2.1.1.7.0 INTEGER six\n", {}, "bad.img:1: bad INTEGER value 'six'"},
        {"integer out of range", "# x\n1.3.6.1.2.1.1.7.0 INTEGER 2147483648\n", {}, "bad.img:2: bad INTEGER value"},
        {"negative counter", "1.3.6.1.2.1.1.7.0 COUNTER -1\n", {}, "bad COUNTER value"},
        {"odd hex digits", "1.3.6.1.2.1.1.1.0 OCTETSTR 0xABC\n", {}, "bad hexadecimal OCTETSTR value"},
        {"bad address", "1.3.6.1.2.1.1.1.0 IPADDR 10.0.0.256\n", {}, "bad IPADDR value"},
        {"unknown type", "1.3.6.1.2.1.1.1.0 FLOAT 1.5\n", {}, "unknown type 'FLOAT'"},
        {"missing type", "1.3.6.1.2.1.1.1.0\n", {}, "missing TYPE"},
        {"empty arc", "1.3..6.1 INTEGER 1\n", {}, "bad OID '1.3..6.1'"},
        {"outside internet", "2.5.4.3 INTEGER 1\n", {}, "does not lie under .1.3.6.1"},
        {"duplicate object", "1.3.6.1.2.1.1.7.0 INTEGER 1\n1.3.6.1.2.1.1.7.0 INTEGER 2\n", {}, "bad.img:2: duplicate object"},
        {"NUL byte", QByteArray("1.3.6.1.2.1.1.1.0 OCTETSTR a") + QByteArray(1, '\0') + "b\n", {}, "NUL byte"},
        {"missing file", {}, {"--image", "/nonexistent/ctv.img"}, "cannot open the image file"},
        {"address off loopback", {}, {"--listen", "192.0.2.1:1161"}, "only loopback addresses"},
        {"host name", {}, {"--listen", "localhost:1161"}, "needs an IPv4 address"},
        {"port out of range", {}, {"--listen", "127.0.0.1:70000"}, "bad port"},
        {"too many modems", {}, {"--modems", "100001"}, "--modems takes 0 to 100000"},
        {"modem addresses off loopback", {}, {"--modem-ip", "10.0.0.1"}, "--modem-ip takes a loopback address"},
        {"modem addresses past loopback", {}, {"--modems", "3", "--modem-ip", "127.255.255.254"},
         "--modem-ip: the modems' addresses from there leave 127.0.0.0/8"},
        {"error without status", {}, {"--error", "1.3.6.1"}, "--error takes PREFIX=STATUS"},
        {"set fault without a value", {}, {"--set-fault", "1.3.6.1.4.1.32473.3.6.2.0=:drop"}, "--set-fault takes OID=VALUE:drop"},
        {"set fault of another kind", {}, {"--set-fault", "1.3.6.1.4.1.32473.3.6.2.0=3:late"}, "--set-fault takes OID=VALUE:drop"},
        {"community with a blank", {}, {"--read-community", "two words"}, "a community is"},
        {"no master without cards", {}, {"--no-master"}, "--no-master goes with --cards"},
        {"files folder missing", {}, {"--files", "/nonexistent/files"}, "--files /nonexistent/files: no such folder"},
        {"TFTP port zero", {}, {"--tftp-port", "0"}, "--tftp-port takes 1 to 65535"},
        {"reads as text", {}, {"--ready-after", "three"}, "--ready-after takes 0 to 1000000"},
        {"negative card status", {}, {"--lqb-status", "-1"}, "--lqb-status takes 0 to 1000"},
        {"discovery off loopback", {}, {"--discovery", "192.0.2.255:6667"}, "refusing discovery on 192.0.2.255"},
        {"discovery without a port", {}, {"--discovery", "127.255.255.255"}, "--discovery takes ADDR:PORT"},
        {"MAC of five bytes", {}, {"--mac", "02:00:00:00:01"}, "--mac takes six hex bytes"},
        {"MAC with a tail", {}, {"--mac", "02:00:00:00:00:01:07"}, "--mac takes six hex bytes"},
        {"discovery value past 32 bits", {}, {"--discovery-value", "0x100000000"}, "--discovery-value takes 0 to 4294967295"},
        {"negative discovery value", {}, {"--discovery-value", "-1"}, "--discovery-value takes 0 to 4294967295"},
        {"identifier with an empty arc", {}, {"--sys-object-id", "1.3..6"}, "--sys-object-id takes a dotted OID"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        QStringList args = c.args;
        // Image text is written to bad.img anew for each case that has some. The other cases test
        // command-line checks alone.
        if (!c.image.isEmpty())
            args << QStringLiteral("--image") << dir.write(QStringLiteral("bad.img"), c.image);
        // Every refusal must give exit code 2 within the 20-second limit.
        const ToolResult r = runTool(SimPeer::binary(), args, 20000);
        EXPECT_EQ(r.exitCode, 2) << r.text().toStdString();
        EXPECT_TRUE(r.text().contains(QString::fromLatin1(c.message))) << r.text().toStdString();
        // The usage text names the download options; only the started agent says "ready" (on
        // its output).
        EXPECT_FALSE(r.out.contains("ready"));
    }
    // A later image adds objects; one that an earlier image holds is refused where it stands.
    const QString first = dir.write(QStringLiteral("first.img"), "1.3.6.1.2.1.1.5.0 OCTETSTR one\n");
    const QString second = dir.write(QStringLiteral("second.img"), "# two\n1.3.6.1.2.1.1.5.0 OCTETSTR two\n");
    const ToolResult r = runTool(SimPeer::binary(), {QStringLiteral("--image"), first, QStringLiteral("--image"), second}, 20000);
    EXPECT_EQ(r.exitCode, 2) << r.text().toStdString();
    EXPECT_TRUE(r.text().contains(QStringLiteral("second.img:2: duplicate object"))) << r.text().toStdString();
}

TEST(Peers, SeveralSimulatedCtvsServeAtOnceAndStopCleanly)
{
    TempDir dir;
    // Three simulators, each with an image naming it, show that each target reaches its own
    // process.
    std::vector<std::unique_ptr<SimPeer>> sims;
    for (int i = 0; i < 3; ++i) {
        const QString image = dir.write(QStringLiteral("ctv%1.img").arg(i),
                                        QStringLiteral("1.3.6.1.2.1.1.5.0 rw:OCTETSTR ctv-%1\n").arg(i).toLatin1());
        sims.push_back(std::make_unique<SimPeer>(SimPeer::Options().image(image)));
        ASSERT_TRUE(sims.back()->isReady());
    }
    QStringList targets;
    for (int i = 0; i < 3; ++i) {
        const SimPeer &sim = *sims[i];
        targets << sim.target();
        EXPECT_TRUE(QHostAddress(sim.address()).isLoopback()) << sim.address().toStdString();
        EXPECT_EQ(sim.target(), QStringLiteral("%1:%2").arg(sim.address()).arg(sim.port()));
        if (::geteuid() == 0)
            EXPECT_EQ(sim.port(), 161);
        else
            EXPECT_EQ(sim.address(), QStringLiteral("127.0.0.1"));
        const ToolResult r = snmp(QStringLiteral("snmpget"), sim.target(), QStringLiteral("public"),
                                  {QStringLiteral("1.3.6.1.2.1.1.5.0")});
        EXPECT_TRUE(r.text().contains(QStringLiteral("\"ctv-%1\"").arg(i))) << r.text().toStdString();
    }
    // Three different targets remain after duplicates are removed.
    targets.removeDuplicates();
    EXPECT_EQ(targets.size(), 3);

    // true means the simulator exited by itself on SIGTERM with status 0.
    EXPECT_TRUE(sims[1]->stop());
    EXPECT_FALSE(sims[1]->isRunning());
    // The stopped target must give no answer within half a second.
    const ToolResult gone = snmp(QStringLiteral("snmpget"), targets[1], QStringLiteral("public"),
                                 {QStringLiteral("1.3.6.1.2.1.1.5.0")}, QStringLiteral("0.5"));
    EXPECT_NE(gone.exitCode, 0);
    EXPECT_FALSE(gone.text().contains(QStringLiteral("ctv-1"))) << gone.text().toStdString();
    // A neighbour keeps answering after another simulator stops.
    const ToolResult other = snmp(QStringLiteral("snmpget"), targets[2], QStringLiteral("public"),
                                  {QStringLiteral("1.3.6.1.2.1.1.5.0")});
    EXPECT_TRUE(other.text().contains(QStringLiteral("\"ctv-2\""))) << other.text().toStdString();
}

TEST(Peers, SnmpdAnswersAndTakesSetsOnlyWithTheWriteCommunity)
{
    // Default communities: public reads and private writes.
    SnmpdPeer snmpd;
    ASSERT_TRUE(snmpd.isReady()) << snmpd.error().toStdString();
    const ToolResult descr = snmp(QStringLiteral("snmpget"), snmpd.target(), snmpd.readCommunity(),
                                  {QStringLiteral("1.3.6.1.2.1.1.1.0")});
    EXPECT_TRUE(descr.text().contains(QStringLiteral(".1.3.6.1.2.1.1.1.0 = STRING: "))) << descr.text().toStdString();

    // sysContact, sysName and sysLocation.
    for (const char *oid : {"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"}) {
        SCOPED_TRACE(oid);
        const QString o = QString::fromLatin1(oid);
        const ToolResult refused = snmp(QStringLiteral("snmpset"), snmpd.target(), snmpd.readCommunity(),
                                        {o, QStringLiteral("s"), QStringLiteral("nope")});
        // The read community's set must fail with noSuchName before the write community's set
        // changes the object.
        EXPECT_TRUE(refused.text().contains(QStringLiteral("(noSuchName)"))) << refused.text().toStdString();
        const ToolResult set = snmp(QStringLiteral("snmpset"), snmpd.target(), snmpd.writeCommunity(),
                                    {o, QStringLiteral("s"), QStringLiteral("rack 7")});
        EXPECT_EQ(set.exitCode, 0) << set.text().toStdString();
        const ToolResult read = snmp(QStringLiteral("snmpget"), snmpd.target(), snmpd.readCommunity(), {o});
        // The value set with the write community reads back with the read community.
        EXPECT_EQ(lines(read), QStringList{QStringLiteral(".%1 = STRING: \"rack 7\"").arg(o)});
    }
}

TEST(Peers, TftpdServesItsFolderAndTakesNewFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "in.tftpd needs root to change root into its folder";
    TftpdPeer tftpd;
    ASSERT_TRUE(tftpd.isReady()) << tftpd.error().toStdString();
    // The file is written into root() after the peer is ready.
    QFile served(QDir(tftpd.root()).filePath(QStringLiteral("image.dmf")));
    ASSERT_TRUE(served.open(QIODevice::WriteOnly));
    // 70000 bytes need 137 blocks: 136 × 512 = 69632, so the last block holds 368 bytes.
    QByteArray content(70000, 'x'); // more than one 512-byte block, and not a multiple of it
    // A NUL first byte shows the transfer is carried as binary.
    content[0] = '\0';
    served.write(content);
    served.close();

    TempDir local;
    const QString fetched = local.file(QStringLiteral("fetched"));
    ToolResult r = runTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), fetched,
                                                    QStringLiteral("tftp://%1/image.dmf").arg(tftpd.target())});
    EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
    EXPECT_EQ(local.read(QStringLiteral("fetched")), content);

    const QString upload = local.write(QStringLiteral("up.ncf"), "saved configuration\n");
    // -T uploads the local file under the new name new.ncf, a file that did not exist in the
    // folder.
    r = runTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-T"), upload,
                                         QStringLiteral("tftp://%1/new.ncf").arg(tftpd.target())});
    EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
    QFile written(QDir(tftpd.root()).filePath(QStringLiteral("new.ncf")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("saved configuration\n"));
}

} // namespace
