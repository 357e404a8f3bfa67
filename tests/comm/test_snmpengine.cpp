// The engine against real agents on loopback: net-snmp's snmpd and our simulated CTV. Values
// travel in the console's wire forms both ways; error statuses come back with their index; a
// request of 25 objects goes out as parts of 10, 10 and 5, answered in order; a session waits its
// parts' delays.
#include "comm/enginetest.h"
#include "comm/noticerecorder.h"
#include "comm/oiddict.h"
#include "comm/sessionfixture.h"
#include "comm/sessionprobe.h"
#include "comm/snmpreq.h"
#include "peers/peers.h"
#include "platform/appstate.h"
#include "platform/dialogs.h"
#include "support/tempdir.h"

#include <QSet>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

using enginetest::Binding;
using enginetest::exchange;
using enginetest::makePdu;
using enginetest::Recorder;

class EngineTest : public ::testing::Test
{
protected:
    // LoadWinSNMPDLL must return 1 once for the whole suite, before any test's engine is made.
    static void SetUpTestSuite() { ASSERT_EQ(CPelmSNMP::LoadWinSNMPDLL(), 1); }
    // The test timeout of 3000 is set before the engine is built, and TearDown destroys the engine
    // before clearing it back to 0, so the engine's whole life runs under the test timeout; each
    // test gets a fresh engine whose notifications go to owner.
    void SetUp() override
    {
        CPelmSNMP::SetTimeoutForTesting(3000);
        engine = std::make_unique<CPelmSNMP>(5, 3);
        owner.listen(*engine);
    }
    void TearDown() override
    {
        engine.reset();
        CPelmSNMP::SetTimeoutForTesting(0);
    }

    // One exchange that must be answered; the answer.
    CSnmp_pdu ask(int type, const QString &target, const QString &community, const QList<Binding> &bindings)
    {
        // Every exchange uses request id 31, so the check below ties the answer to this request;
        // the count check makes sure no binding was dropped while building the PDU.
        CSnmp_pdu pdu = makePdu(type, target, community, bindings, 31);
        EXPECT_EQ(pdu.GetVarbindCount(), bindings.size());
        CSnmp_pdu answer;
        // These are EXPECTs, not ASSERTs: a failed exchange is reported with the engine's last API
        // error, and ask still returns the untouched answer, so the caller's checks fail too
        // rather than stopping the test.
        EXPECT_EQ(exchange(*engine, owner, pdu, answer), 0) << CPelmSNMP::LastApiError().toStdString();
        EXPECT_EQ(answer.GetRequestId(), 31u);
        return answer;
    }

    Recorder owner;
    std::unique_ptr<CPelmSNMP> engine;
};

// Writable objects of every syntax the console sets, in the simulated CTV's image format.
const char kTypesImage[] = "1.3.6.1.2.1.1.1.0 OCTETSTR engine test image\n"
                           "1.3.6.1.4.1.32473.99.1.0 rw:INTEGER -5\n"
                           "1.3.6.1.4.1.32473.99.2.0 rw:OCTETSTR 0x00416200ff\n"
                           "1.3.6.1.4.1.32473.99.3.0 rw:OID 1.3.6.1.4.1.32473.1\n"
                           "1.3.6.1.4.1.32473.99.4.0 rw:IPADDR 10.0.0.1\n"
                           "1.3.6.1.4.1.32473.99.5.0 rw:COUNTER 7\n"
                           "1.3.6.1.4.1.32473.99.6.0 rw:GAUGE 4000000000\n"
                           "1.3.6.1.4.1.32473.99.7.0 rw:TIMETICKS 360000\n"
                           "1.3.6.1.4.1.32473.99.8.0 INTEGER 1\n";

// Each syntax is read with GET and reached with GETNEXT, then SET to a new value with the write
// community and read back, so both directions of the wire form are checked per syntax.
TEST_F(EngineTest, EverySyntaxTravelsInItsWireFormToTheSimulatedCtv)
{
    TempDir dir;
    SimPeer sim(SimPeer::Options().image(dir.write(QStringLiteral("types.img"), kTypesImage)));

    struct Case
    {
        const char *oid;
        int syntax;
        QByteArray initial; // wire form as read
        QByteArray next;    // wire form set, and read back
    };
    // The new values sit at the edges of their ranges: INT_MAX for the integer, 4294967295 for the
    // counter, 0 for the gauge; the octet strings hold zero bytes, which the explicit lengths keep
    // where a C string would stop at the first zero.
    const std::vector<Case> cases = {
        {"1.3.6.1.4.1.32473.99.1.0", SNMP_SYNTAX_INT, "-5", "2147483647"},
        {"1.3.6.1.4.1.32473.99.2.0", SNMP_SYNTAX_OCTETS, QByteArray("\0Ab\0\xff", 5), QByteArray("x\0y", 3)},
        {"1.3.6.1.4.1.32473.99.3.0", SNMP_SYNTAX_OID, "1.3.6.1.4.1.32473.1", "1.3.6.1.2.1.10.127"},
        {"1.3.6.1.4.1.32473.99.4.0", SNMP_SYNTAX_IPADDR, "10.0.0.1", "192.168.255.0"},
        {"1.3.6.1.4.1.32473.99.5.0", SNMP_SYNTAX_CNTR32, "7", "4294967295"},
        {"1.3.6.1.4.1.32473.99.6.0", SNMP_SYNTAX_GAUGE32, "4000000000", "0"},
        {"1.3.6.1.4.1.32473.99.7.0", SNMP_SYNTAX_TIMETICKS, "360000", "108000000"},
    };
    // The walk starts at .98, which sorts before the first case's .99.1.0, so the first GETNEXT
    // lands on that case; after that, each case's OID is the start for the next, so the GETNEXTs
    // step through .99.1.0, .99.2.0 and onward in image order.
    QString previous = QStringLiteral("1.3.6.1.4.1.32473.98");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oid);
        CSnmp_pdu got = ask(SNMP_PDU_GET, sim.target(), QStringLiteral("public"), {{c.oid}});
        EXPECT_EQ(got.GetErrStat(), 0);
        EXPECT_EQ(got.GetVbItemValue(0), c.initial);
        EXPECT_EQ(got.GetVbItemSyntax(0), c.syntax);

        const QByteArray before = previous.toLatin1();
        // GETNEXT runs before the SET, so it must still see the initial value.
        CSnmp_pdu next = ask(SNMP_PDU_GETNEXT, sim.target(), QStringLiteral("public"), {{before.constData()}});
        EXPECT_EQ(next.GetVbItemOid(0), QString::fromLatin1(c.oid));
        EXPECT_EQ(next.GetVbItemValue(0), c.initial);
        previous = QString::fromLatin1(c.oid);

        // Sets use "private" and reads "public"; the answer to a SET must be a RESPONSE PDU with
        // no error.
        CSnmp_pdu set = ask(SNMP_PDU_SET, sim.target(), QStringLiteral("private"), {{c.oid, c.next, c.syntax}});
        EXPECT_EQ(set.GetErrStat(), 0);
        EXPECT_EQ(set.GetPduType(), SNMP_PDU_RESPONSE);
        CSnmp_pdu again = ask(SNMP_PDU_GET, sim.target(), QStringLiteral("public"), {{c.oid}});
        EXPECT_EQ(again.GetVbItemValue(0), c.next);
        EXPECT_EQ(again.GetVbItemSyntax(0), c.syntax);
    }
}

TEST_F(EngineTest, SnmpdAnswersGetGetNextAndSet)
{
    SnmpdPeer snmpd;
    // Three system objects in one GET: the first is checked as a non-empty string, the second as
    // an OID under 1.3.6.1.4.1., and the third as time ticks that parse as an unsigned number.
    CSnmp_pdu got = ask(SNMP_PDU_GET, snmpd.target(), snmpd.readCommunity(),
                        {{"1.3.6.1.2.1.1.1.0"}, {"1.3.6.1.2.1.1.2.0"}, {"1.3.6.1.2.1.1.3.0"}});
    ASSERT_EQ(got.GetErrStat(), 0);
    EXPECT_EQ(got.GetVbItemSyntax(0), SNMP_SYNTAX_OCTETS);
    EXPECT_FALSE(got.GetVbItemValue(0).isEmpty());
    EXPECT_EQ(got.GetVbItemSyntax(1), SNMP_SYNTAX_OID);
    EXPECT_TRUE(got.GetVbItemValue(1).startsWith("1.3.6.1.4.1."));
    EXPECT_EQ(got.GetVbItemSyntax(2), SNMP_SYNTAX_TIMETICKS);
    bool number = false;
    got.GetVbItemValue(2).toULongLong(&number);
    EXPECT_TRUE(number) << "time ticks travel as decimal text";

    // GETNEXT from the first system object must return the second, the same object that was just
    // read by GET.
    CSnmp_pdu next = ask(SNMP_PDU_GETNEXT, snmpd.target(), snmpd.readCommunity(), {{"1.3.6.1.2.1.1.1.0"}});
    EXPECT_EQ(next.GetVbItemOid(0), QStringLiteral("1.3.6.1.2.1.1.2.0"));

    // The system location object is set with the write community and read back with the read
    // community, to confirm snmpd stored the exact text.
    CSnmp_pdu set = ask(SNMP_PDU_SET, snmpd.target(), snmpd.writeCommunity(),
                        {{"1.3.6.1.2.1.1.6.0", "rack 7, row 2", SNMP_SYNTAX_OCTETS}});
    EXPECT_EQ(set.GetErrStat(), 0);
    CSnmp_pdu read = ask(SNMP_PDU_GET, snmpd.target(), snmpd.readCommunity(), {{"1.3.6.1.2.1.1.6.0"}});
    EXPECT_EQ(read.GetVbItemValue(0), QByteArray("rack 7, row 2"));
}

// The error index counts bindings from 1, so a fault in the second of two bindings is reported as
// 2 and a fault in a lone binding as 1.
TEST_F(EngineTest, ErrorStatusesComeBackWithTheirIndex)
{
    TempDir dir;
    SimPeer sim(SimPeer::Options().image(dir.write(QStringLiteral("types.img"), kTypesImage)));
    SnmpdPeer snmpd;

    struct Case
    {
        const char *title;
        int type;
        bool onSim;
        QList<Binding> bindings;
        int status;
        int index;
    };
    const std::vector<Case> cases = {
        {"get of a missing object (sim)", SNMP_PDU_GET, true,
         {{"1.3.6.1.2.1.1.1.0"}, {"1.3.6.1.4.1.32473.99.77.0"}}, SNMP_ERROR_NOSUCHNAME, 2},
        {"get of a missing object (snmpd)", SNMP_PDU_GET, false,
         {{"1.3.6.1.2.1.1.1.0"}, {"1.3.6.1.2.1.1.99.0"}}, SNMP_ERROR_NOSUCHNAME, 2},
        {"set with a value of the wrong type (sim)", SNMP_PDU_SET, true,
         {{"1.3.6.1.4.1.32473.99.1.0", "3", SNMP_SYNTAX_INT}, {"1.3.6.1.4.1.32473.99.5.0", "text", SNMP_SYNTAX_OCTETS}},
         SNMP_ERROR_BADVALUE, 2},
        {"set with a value of the wrong type (snmpd)", SNMP_PDU_SET, false,
         {{"1.3.6.1.2.1.1.6.0", "7", SNMP_SYNTAX_INT}}, SNMP_ERROR_BADVALUE, 1},
        // RFC 1157 (4.1.5): an object that cannot be set is noSuchName, from both agents.
        {"set of a read-only object (sim)", SNMP_PDU_SET, true,
         {{"1.3.6.1.4.1.32473.99.1.0", "3", SNMP_SYNTAX_INT}, {"1.3.6.1.4.1.32473.99.8.0", "2", SNMP_SYNTAX_INT}},
         SNMP_ERROR_NOSUCHNAME, 2},
        {"set of a read-only object (snmpd)", SNMP_PDU_SET, false,
         {{"1.3.6.1.2.1.1.6.0", "rack 1", SNMP_SYNTAX_OCTETS}, {"1.3.6.1.2.1.1.1.0", "other", SNMP_SYNTAX_OCTETS}},
         SNMP_ERROR_NOSUCHNAME, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Sets go with the write community and gets with the read community; the sim uses fixed
        // names, while snmpd reports its own.
        const QString target = c.onSim ? sim.target() : snmpd.target();
        const QString community = c.type == SNMP_PDU_SET ? (c.onSim ? QStringLiteral("private") : snmpd.writeCommunity())
                                                         : (c.onSim ? QStringLiteral("public") : snmpd.readCommunity());
        CSnmp_pdu answer = ask(c.type, target, community, c.bindings);
        EXPECT_EQ(answer.GetErrStat(), c.status);
        EXPECT_EQ(answer.GetErrIndex(), c.index);
        // Even an error answer carries back as many bindings as were asked, and GetSNMPErrMessage
        // must turn its status into some text.
        EXPECT_EQ(answer.GetVarbindCount(), c.bindings.size());
        QString text;
        engine->GetSNMPErrMessage(answer, text);
        EXPECT_FALSE(text.isEmpty());
    }
    // A set that failed changed nothing.
    CSnmp_pdu first = ask(SNMP_PDU_GET, sim.target(), QStringLiteral("public"), {{"1.3.6.1.4.1.32473.99.1.0"}});
    EXPECT_EQ(first.GetVbItemValue(0), QByteArray("-5"));
}

// Many CTVs of a chassis view poll through the same socket at once, and the window may be busy
// before it reads their answers: none may be lost on the way. Each request is sent once, so a lost
// datagram shows as a time-out.
TEST_F(EngineTest, AThousandRequestsAtOnceAreAllAnsweredThoughNothingReadsForAWhile)
{
    SimPeer sim;
    // The engine under test is built with 5, 3 in SetUp; here SetTiming and the second engine's 5,
    // 1 change that, so the test matches the "sent once" rule of the comment above.
    engine->SetTiming(3000, 1);
    Recorder other;
    // The second engine, whose notifications go to its own recorder, shares the socket traffic:
    // every tenth request (i = 0, 10, …, 990, which makes 100) is also given to it, and it is
    // destroyed at once.
    auto gone = std::make_unique<CPelmSNMP>(5, 1);
    other.listen(*gone);
    constexpr int kRequests = 1000;
    for (int i = 0; i < kRequests; ++i) {
        CSnmp_pdu pdu = makePdu(SNMP_PDU_GET, sim.target(), QStringLiteral("public"), {{"1.3.6.1.2.1.1.1.0"}},
                                std::uint32_t(i + 1));
        ASSERT_EQ(engine->SendPDU(pdu), 1) << CPelmSNMP::LastApiError().toStdString();
        // An engine that goes with requests not yet sent takes them along, unheard.
        if (i % 10 == 0) {
            ASSERT_EQ(gone->SendPDU(pdu), 1);
        }
    }
    gone.reset();
    QThread::msleep(300); // a busy window: the answers wait in the socket
    // Messages are pumped for up to 20 seconds until owner has one notification per request; the
    // ASSERT that follows catches a shortfall.
    waitWithPump(20000, [&] { return owner.calls.size() >= kRequests; });
    ASSERT_EQ(owner.calls.size(), kRequests);
    QSet<std::uint32_t> ids;
    int answered = 0;
    for (const enginetest::Notification &n : owner.calls) {
        CSnmp_pdu answer;
        // Each notification's code and key fetch its answer from the engine; code 0 counts as
        // answered, and any other code, such as a time-out, lowers the count.
        ASSERT_TRUE(engine->ReceivePDU(answer, n.code, n.key));
        answered += n.code == 0 ? 1 : 0;
        ids.insert(answer.GetRequestId());
    }
    EXPECT_EQ(answered, kRequests) << "answers lost";
    EXPECT_EQ(ids.size(), kRequests) << "each request told once";
    EXPECT_EQ(engine->PendingRequests(), 0);
    pumpMessages();
    // After a final pump, the destroyed engine's recorder must have heard nothing for the 100
    // requests it took along.
    EXPECT_TRUE(other.calls.isEmpty());
}

// Drives a request's parts one at a time, each sent once the previous part was answered.
struct ChainRun
{
    QList<std::uint32_t> answeredIds;
    QList<int> answeredCounts;
    QList<QStringList> answeredOids;
};

ChainRun runChain(CPelmSNMP &engine, Recorder &owner, CSnmpRequest *head)
{
    ChainRun run;
    // Parts follow GetNextPart from the head; a failed exchange ends the walk early, so the lists
    // hold only the parts answered so far and the count comparison shows where the chain broke.
    for (CSnmpRequest *part = head; part; part = part->GetNextPart()) {
        CSnmp_pdu answer;
        if (exchange(engine, owner, part->GetPdu(), answer) != 0)
            return run;
        // FindPart maps the answer's request id back to the part that owns it; that must be the
        // part just sent.
        CSnmpRequest *answered = CSnmpRequest::FindPart(answer.GetRequestId());
        EXPECT_EQ(answered, part) << "the answer leads back to its part";
        run.answeredIds << answer.GetRequestId();
        run.answeredCounts << answer.GetVarbindCount();
        QStringList oids;
        for (int i = 0; i < answer.GetVarbindCount(); ++i)
            oids << answer.GetVbItemOid(i);
        run.answeredOids << oids;
    }
    return run;
}

class Session : public CSnmpRequestOwner
{
public:
    QString GetTargetAddress() const override { return target; }
    QString GetTargetCommunity() const override { return QStringLiteral("public"); }
    // With 10 bindings at most per PDU, the 25 cells of the test below split into parts of 10, 10
    // and 5.
    int GetMaxVarbinds() const override { return 10; }
    QString target;
};

class ChainTest : public EngineTest
{
protected:
    // The dictionary and profile are written into the temp dir after the engine is set up, and the
    // profile path in app state points at the copy.
    void SetUp() override
    {
        EngineTest::SetUp();
        dir.write("OID.INI", dataFile("OID.INI"));
        appState().profilePath = dir.write("TOVAPP.INI", dataFile("TOVAPP.INI"));
    }
    void TearDown() override
    {
        // No test in this fixture may raise a notice; the check runs before the engine is torn
        // down.
        EXPECT_TRUE(told.notices.isEmpty());
        EngineTest::TearDown();
    }

    NoticeRecorder told;

    // Adds `count` cells of the modem table, column by column, row by row.
    static QStringList addCells(CSnmpRequest *request, int count)
    {
        static const char *columns[] = {"docsIfCmtsCmStatusMacAddress", "docsIfCmtsCmStatusIpAddress",
                                        "docsIfCmtsCmStatusDownChannelIfIndex", "docsIfCmtsCmStatusUpChannelIfIndex",
                                        "docsIfCmtsCmStatusRxPower"};
        QStringList oids;
        for (int i = 0; i < count; ++i) {
            // Cell i takes column i % 5 and row i / 5 + 1; for example, i = 7 gives
            // docsIfCmtsCmStatusDownChannelIfIndex.2, so 25 cells cover rows 1 to 5 in full.
            const QString instance = QStringLiteral(".%1").arg(i / 5 + 1);
            const QString name = QString::fromLatin1(columns[i % 5]);
            request->AddVarbind(name, nullptr, QString(), instance);
            // The expected OID is the dictionary OID for the name with its last two characters
            // dropped, followed by the instance, giving the order in which the answers must list
            // the cells.
            oids << GetObjectOid(name).chopped(2) + instance;
        }
        return oids;
    }

    TempDir dir;
};

TEST_F(ChainTest, TwentyFiveObjectsGoOutAsPartsOfTenTenAndFiveAnsweredInOrder)
{
    // Ten modems give rows 1 to 10, more than the five rows that addCells asks for.
    SimPeer sim(SimPeer::Options().modems(10));
    Session session;
    session.target = sim.target();
    auto *creator = new CSnmpRequest(&session, SNMP_PDU_GET, 0);
    const QStringList oids = addCells(creator, 25);
    // Part ids are taken before any exchange; the creator's own id must be the last of them, so
    // the chain ends at the creator's part.
    CSnmpRequest *head = creator->GetHead();
    QList<std::uint32_t> partIds;
    for (CSnmpRequest *p = head; p; p = p->GetNextPart())
        partIds << p->GetRequestId();

    const ChainRun run = runChain(*engine, owner, head);
    EXPECT_EQ(run.answeredCounts, (QList<int>{10, 10, 5}));
    EXPECT_EQ(run.answeredIds, partIds);
    EXPECT_EQ(partIds.last(), creator->GetRequestId()) << "the creator's part is answered last";
    QStringList answered;
    for (const QStringList &part : run.answeredOids)
        answered << part;
    EXPECT_EQ(answered, oids);
    delete head;
}

// The session's own delays: a part waits its before delay after the previous part's answer, and the
// request is over only after its last part's after delay. Each answer starts a mark timer of half
// the delay as it goes back to the session; the session's next step must come after that mark, and
// the marks fire while the session waits.
TEST_F(ChainTest, BeforeAndAfterDelaysWaitOnTheEventLoop)
{
    SimPeer sim(SimPeer::Options().modems(10));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    // The relay sits between the probe and the sim and logs asks and answers; after each answer, a
    // timer of kDelay / 2 (500 ms) adds a mark, so an ask logged after its mark shows the session
    // waited at least that long.
    sessiontest::Relay relay(sim.address(), sim.port());
    constexpr int kDelay = 1000;
    relay.onAnswer = [&](int n) {
        QTimer::singleShot(kDelay / 2, &relay, [&relay, n] { relay.log << QStringLiteral("mark %1").arg(n); });
    };
    sessionprobe::Probe probe(relay.target());
    probe.onTold = [&](const QString &what) { relay.log << what; };
    QList<sessionprobe::Binding> bindings;
    const QStringList columns = {"docsIfCmtsCmStatusMacAddress", "docsIfCmtsCmStatusIpAddress",
                                 "docsIfCmtsCmStatusDownChannelIfIndex"};
    for (const QString &column : columns)
        bindings << sessionprobe::Binding{column, {}, ".1"};
    // The Before and After entries hold no cell: they split the bindings into parts of 3, 2 and 1
    // cells, as the final check on sizes confirms, and carry the 1000 ms delays.
    bindings << sessionprobe::Binding{"Before", QString::number(kDelay)};
    for (const QString &column : columns.mid(0, 2))
        bindings << sessionprobe::Binding{column, {}, ".2"};
    bindings << sessionprobe::Binding{"After", QString::number(kDelay)};
    bindings << sessionprobe::Binding{columns[0], {}, ".3"};
    probe.request(SNMP_PDU_GET, bindings);
    // One notification from the probe ends the request; the following pump of kDelay lets the last
    // mark fire, since it comes 500 ms after the last answer.
    ASSERT_TRUE(probe.waitTold(1));
    waitWithPump(kDelay); // every mark has fired

    EXPECT_EQ(relay.log, (QStringList{"ask 1", "answer 1", "mark 1", // the second part waits its before delay
                                      "ask 2", "answer 2", "mark 2", // and so does the third
                                      "ask 3", "answer 3", "mark 3", // whose answer waits its after delay
                                      "done 160"}));
    // The probe gets a single answer for the whole request, grouped by part.
    ASSERT_EQ(probe.answers.size(), 1);
    QList<int> sizes;
    for (const QStringList &part : probe.answers[0])
        sizes << int(part.size());
    EXPECT_EQ(sizes, (QList<int>{3, 2, 1}));
}

} // namespace
