// The engine against a faulty agent played by the test on 127.0.0.1: answers that are late,
// repeated, forged or malformed reach the owner at most once, and never as anything but what they are.
#include "comm/enginetest.h"
#include "snmpwire.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using snmpwire::Request;

using enginetest::Notification;
using enginetest::Recorder;

// One datagram the fake agent sends back, after delayMs on a single-shot timer, so one request can
// draw several replies spread over time.
struct Reply
{
    QByteArray datagram;
    int delayMs = 0;
    // Where it comes from: the agent's own socket, or a forger's on another loopback address or
    // on another port of the agent's address.
    enum From { Agent, OtherAddress, OtherPort } from = Agent;
};

// A UDP agent on 127.0.0.1 whose answers the test writes.
class FakeAgent : public QObject
{
public:
    using Behaviour = std::function<QList<Reply>(const Request &)>;

    explicit FakeAgent(Behaviour b, const QString &address = QStringLiteral("127.0.0.1")) : behaviour(std::move(b))
    {
        // Port 0 lets the system pick a free port; target() then reports the port actually bound.
        socket.bind(QHostAddress(address), 0);
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                // Every datagram is counted, even one that parses to nothing, so tests can tell
                // how many tries the engine sent.
                ++received;
                const Request r = snmpwire::parse(d.data());
                requests << r;
                for (const Reply &reply : behaviour(r)) {
                    const QHostAddress to = d.senderAddress();
                    const quint16 port = quint16(d.senderPort());
                    // The forger socket is picked, and bound if needed, now rather than in the
                    // timer, so the lambda only captures a pointer that lives as long as the
                    // agent.
                    QUdpSocket *from = sender(reply.from);
                    // Replies go to the address and port the request came from, which is where the
                    // engine listens for its answer.
                    QTimer::singleShot(reply.delayMs, this, [reply, to, port, from] {
                        from->writeDatagram(reply.datagram, to, port);
                    });
                }
            }
        });
    }
    QString target() const { return QStringLiteral("%1:%2").arg(socket.localAddress().toString()).arg(socket.localPort()); }

    QUdpSocket *sender(Reply::From from)
    {
        if (from == Reply::Agent)
            return &socket;
        QUdpSocket &forger = from == Reply::OtherAddress ? otherAddress : otherPort;
        if (forger.state() != QAbstractSocket::BoundState)
            forger.bind(from == Reply::OtherAddress ? QHostAddress(QStringLiteral("127.0.0.21")) : socket.localAddress(), 0);
        return &forger;
    }

    Behaviour behaviour;
    QUdpSocket socket;
    QUdpSocket otherAddress;
    QUdpSocket otherPort;
    int received = 0;
    QList<Request> requests;
};

// The sub-identifiers of the sysDescr OID that getPdu asks for. The oversized-OID case starts from
// them and pads with 1s.
const QList<std::uint32_t> kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};

// Builds a whole SNMP message with the request's own community. The tag defaults to 0xA2, the
// response PDU, and tests pass another tag to send a PDU of the wrong type.
QByteArray answer(const Request &r, long long id, int status, int index, const QList<QByteArray> &varbinds,
                  unsigned char tag = 0xA2)
{
    return snmpwire::message(r.community, tag, id, status, index, varbinds);
}

// Answers the first OID asked with the octet string "hello". An empty request yields a default
// OID.
QByteArray helloBinding(const Request &r)
{
    return snmpwire::varbind(r.oids.value(0), snmpwire::octets("hello"));
}

// A forged answer with the request's id (from elsewhere, or with another community), then the
// agent's own answer a little later.
FakeAgent::Behaviour forgedThenReal(Reply::From from, const QByteArray &community = {})
{
    // The forged reply goes at once, and the agent's own reply follows 150 ms later. So the engine
    // must ignore the first and still be waiting for the second.
    return [from, community](const Request &r) {
        // An empty community argument keeps the request's community, so only the sender differs. A
        // given community makes only the community differ.
        const QByteArray forged =
            snmpwire::message(community.isEmpty() ? r.community : community, 0xA2, r.requestId, 0, 0,
                              {snmpwire::varbind(r.oids.value(0), snmpwire::octets("forged"))});
        return QList<Reply>{{forged, 0, from}, {answer(r, r.requestId, 0, 0, {helloBinding(r)}), 150}};
    };
}

// The check shared by the forged-answer cases: what was delivered is the agent's "hello", not
// "forged".
void deliversHello(const CSnmp_pdu &pdu)
{
    EXPECT_EQ(pdu.GetVbItemValue(0), QByteArray("hello"));
}

class AnswerTest : public ::testing::Test
{
protected:
    // The library is loaded once for the whole suite, and every test's engine depends on it.
    static void SetUpTestSuite() { ASSERT_EQ(CPelmSNMP::LoadWinSNMPDLL(), 1); }
    // A short 600 ms timeout keeps time-out cases quick. Passing 0 in TearDown lets the
    // constructor's figures decide again, which the ten-second test relies on.
    void SetUp() override { CPelmSNMP::SetTimeoutForTesting(600); }
    void TearDown() override { CPelmSNMP::SetTimeoutForTesting(0); }

    static CSnmp_pdu getPdu(const QString &target, std::uint32_t id, const QString &community = QStringLiteral("secret-community"))
    {
        CSnmp_pdu pdu;
        pdu.SetPduType(SNMP_PDU_GET);
        pdu.SetIPAddress(target);
        pdu.SetCommunity(community);
        pdu.SetRequestId(id);
        pdu.AddToVbItem(QStringLiteral("1.3.6.1.2.1.1.1.0"), QString(), SNMP_SYNTAX_NULL);
        return pdu;
    }

    // Pumps until the engine has nothing in flight and a little longer, so that a second
    // notification for the same request would have arrived.
    static void settle(CPelmSNMP &engine, Recorder &owner, int count)
    {
        // Waits up to 5 s until nothing is pending and at least count notifications have come. The
        // extra 300 ms gives a second, wrong notification time to show up.
        waitWithPump(5000, [&] { return engine.PendingRequests() == 0 && owner.calls.size() >= count; });
        waitWithPump(300);
    }
};

// Each case sends one GET with id 4242 to a fresh agent and engine. It expects exactly one
// notification with the given code, an outcome that can be read once, and, when given, a check of
// the delivered PDU.
TEST_F(AnswerTest, FaultyAnswersReachTheOwnerAtMostOnceAsWhatTheyAre)
{
    struct Case
    {
        const char *title;
        FakeAgent::Behaviour agent;
        int expected;
        std::function<void(const CSnmp_pdu &)> check = {};
    };
    const std::vector<Case> cases = {
        {"an answer repeated is delivered once",
         [](const Request &r) {
             const QByteArray a = answer(r, r.requestId, 0, 0, {helloBinding(r)});
             // Two copies at once and a third 100 ms later: only the first may complete the
             // request.
             return QList<Reply>{{a}, {a}, {a, 100}};
         },
         0,
         [](const CSnmp_pdu &pdu) {
             EXPECT_EQ(pdu.GetPduType(), SNMP_PDU_RESPONSE);
             EXPECT_EQ(pdu.GetVarbindCount(), 1);
             EXPECT_EQ(pdu.GetVbItemOid(0), QStringLiteral("1.3.6.1.2.1.1.1.0"));
             EXPECT_EQ(pdu.GetVbItemValue(0), QByteArray("hello"));
             EXPECT_EQ(pdu.GetVbItemSyntax(0), SNMP_SYNTAX_OCTETS);
         }},
        // Forged answers with the right request id: only the agent's own counts.
        {"an answer from another address is dropped; the agent's answer is delivered",
         forgedThenReal(Reply::OtherAddress), 0, deliversHello},
        {"an answer from another port of the agent's address is dropped",
         forgedThenReal(Reply::OtherPort), 0, deliversHello},
        {"an answer with another community is dropped", forgedThenReal(Reply::Agent, "public"), 0,
         deliversHello},
        {"forged answers alone leave the request to time out",
         [](const Request &r) {
             // Only a forged reply is sent, and the agent stays silent, so the request must end in
             // a time-out rather than take the forgery.
             return QList<Reply>{{answer(r, r.requestId, 0, 0, {helloBinding(r)}), 0, Reply::OtherAddress}};
         },
         SNMP_NOTIFY_TIMEOUT},
        {"an answer with another request id is dropped and the request times out",
         [](const Request &r) {
             // An id one above the request's matches nothing in flight.
             return QList<Reply>{{answer(r, r.requestId + 1, 0, 0, {helloBinding(r)})}};
         },
         SNMP_NOTIFY_TIMEOUT},
        {"an answer after the time-out is dropped",
         [](const Request &r) {
             // The reply comes 1200 ms after each send, later than the 600 ms timeout set in
             // SetUp, so it can only arrive after the request has ended.
             return QList<Reply>{{answer(r, r.requestId, 0, 0, {helloBinding(r)}), 1200}};
         },
         SNMP_NOTIFY_TIMEOUT},
        {"bytes that are no SNMP message are dropped",
         [](const Request &) { return QList<Reply>{{QByteArray("\x30\x82\xff\xff garbage", 12)}}; },
         SNMP_NOTIFY_TIMEOUT},
        {"an answer with more bindings than asked is reported, not used",
         [](const Request &r) {
             // Two bindings for a one-binding GET is reported as a bad answer, and the values are
             // not handed over.
             return QList<Reply>{{answer(r, r.requestId, 0, 0, {helloBinding(r), helloBinding(r)})}};
         },
         SNMP_NOTIFY_BAD_ANSWER},
        {"an answer with no binding is reported, not used",
         [](const Request &r) { return QList<Reply>{{answer(r, r.requestId, 0, 0, {})}}; },
         SNMP_NOTIFY_BAD_ANSWER},
        {"an error index beyond the bindings names no binding",
         [](const Request &r) {
             // Status 2 with index 99, against one binding: the status is kept and the index is
             // set to 0.
             return QList<Reply>{{answer(r, r.requestId, 2, 99, {helloBinding(r)})}};
         },
         0,
         [](const CSnmp_pdu &pdu) {
             EXPECT_EQ(pdu.GetErrStat(), SNMP_ERROR_NOSUCHNAME);
             EXPECT_EQ(pdu.GetErrIndex(), 0);
         }},
        {"a negative error index names no binding",
         [](const Request &r) {
             // Status 3 with a negative index gives the same result: the status stays and the
             // index becomes 0.
             return QList<Reply>{{answer(r, r.requestId, 3, -5, {helloBinding(r)})}};
         },
         0,
         [](const CSnmp_pdu &pdu) {
             EXPECT_EQ(pdu.GetErrStat(), SNMP_ERROR_BADVALUE);
             EXPECT_EQ(pdu.GetErrIndex(), 0);
         }},
        {"an exception value of a later SNMP version is no value",
         [](const Request &r) {
             // The binding's value is an empty TLV with tag 0x80, which is not an SNMPv1 value, so
             // the answer is reported as bad.
             return QList<Reply>{{answer(r, r.requestId, 0, 0, {snmpwire::varbind(r.oids.value(0), snmpwire::tlv(0x80, {}))})}};
         },
         SNMP_NOTIFY_BAD_ANSWER},
        {"an answered OID longer than an OID may be is not used",
         [](const Request &r) {
             // Padded to 140 sub-identifiers, past SNMP's limit of 128. The answer is not used at
             // all and the request runs into its time-out.
             QList<std::uint32_t> ids = kSysDescr;
             while (ids.size() < 140)
                 ids << 1;
             return QList<Reply>{
                 {answer(r, r.requestId, 0, 0, {snmpwire::varbind(snmpwire::oid(ids), snmpwire::octets("x"))})}};
         },
         SNMP_NOTIFY_TIMEOUT},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        FakeAgent agent(c.agent);
        Recorder owner;
        // The same constructor figures appear in every test here. SetUp's 600 ms timeout rules the
        // timing unless a test clears it.
        CPelmSNMP engine(5, 3);
        owner.listen(engine);
        CSnmp_pdu sent = getPdu(agent.target(), 4242);
        ASSERT_EQ(engine.SendPDU(sent), 1) << CPelmSNMP::LastApiError().toStdString();
        settle(engine, owner, 1);

        ASSERT_EQ(owner.calls.size(), 1);
        EXPECT_EQ(owner.calls[0].code, c.expected);
        CSnmp_pdu received;
        // The code and key from the notification pick out the outcome to read. A nonzero return
        // means one was found.
        ASSERT_NE(engine.ReceivePDU(received, owner.calls[0].code, owner.calls[0].key), 0);
        EXPECT_EQ(received.GetRequestId(), 4242u) << "the outcome carries the console's request id";
        if (c.check)
            c.check(received);
        CSnmp_pdu again;
        // Reading again with the same code and key returns 0, so each outcome is handed over only
        // once.
        EXPECT_EQ(engine.ReceivePDU(again, owner.calls[0].code, owner.calls[0].key), 0)
            << "an outcome is read once";
    }
}

// The agent's own answer with the request's id and community, but a PDU type other than a
// response: the request ends at once as answered with that PDU, told once, and is not sent again.
TEST_F(AnswerTest, AnAnswerOfAnotherPduTypeIsToldAsWhatCame)
{
    // Every PDU tag other than a response, from the agent's own socket with the right id and
    // community.
    const struct
    {
        unsigned char tag;
        const char *name;
    } cases[] = {{0xA8, "Report"},  {0xA0, "Get"},    {0xA1, "GetNext"}, {0xA3, "Set"},
                 {0xA5, "GetBulk"}, {0xA6, "Inform"}, {0xA7, "TrapV2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAgent agent([&c](const Request &r) {
            // The wrong-type PDU comes first and a proper response 100 ms later. The test then
            // expects one bad-answer notification and a single send, so the request is not kept
            // open for the later response.
            return QList<Reply>{{answer(r, r.requestId, 0, 0, {helloBinding(r)}, c.tag)},
                                {answer(r, r.requestId, 0, 0, {helloBinding(r)}), 100}};
        });
        Recorder owner;
        CPelmSNMP engine(5, 3);
        owner.listen(engine);
        CSnmp_pdu sent = getPdu(agent.target(), 4343);
        ASSERT_EQ(engine.SendPDU(sent), 1) << CPelmSNMP::LastApiError().toStdString();
        settle(engine, owner, 1);
        // Waits longer than one try takes, so that a retransmission would have reached the agent
        // and raised received above 1.
        waitWithPump(400); // past the next try, which must not go out

        ASSERT_EQ(owner.calls.size(), 1);
        EXPECT_EQ(owner.calls[0].code, SNMP_NOTIFY_BAD_ANSWER);
        QString text;
        engine.GetSNMPApiErrMessage(text);
        EXPECT_EQ(
            text.toStdString(),
            QStringLiteral(
                "The SNMP request to %1 was answered with a PDU the console did not expect (%2)")
                .arg(agent.target(), QLatin1String(c.name))
                .toStdString());
        CSnmp_pdu failed;
        ASSERT_NE(engine.ReceivePDU(failed, owner.calls[0].code, owner.calls[0].key), 0);
        EXPECT_EQ(failed.GetRequestId(), 4343u);
        // The failed outcome is the request as sent, with its GET type and id, not the PDU that
        // came back.
        EXPECT_EQ(failed.GetPduType(), SNMP_PDU_GET);
        EXPECT_EQ(agent.received, 1);

        // The engine goes on: the next request is answered.
        FakeAgent good([](const Request &r) {
            return QList<Reply>{{answer(r, r.requestId, 0, 0, {helloBinding(r)})}};
        });
        CSnmp_pdu next = getPdu(good.target(), 4344);
        CSnmp_pdu answered;
        EXPECT_EQ(enginetest::exchange(engine, owner, next, answered), 0);
        EXPECT_EQ(answered.GetVbItemValue(0), QByteArray("hello"));
    }
}

TEST_F(AnswerTest, AnswersNamingOtherObjectsThanAskedAreReported)
{
    // icmpOutMsgs and icmpInMsgs: taken by position, the one would show as the other.
    const QString outMsgs = QStringLiteral("1.3.6.1.2.1.5.14.0");
    const QString inMsgs = QStringLiteral("1.3.6.1.2.1.5.1.0");
    // An OID that was not asked for, used to replace the second binding.
    const QByteArray other = snmpwire::oid({1, 3, 6, 1, 2, 1, 5, 2, 0});
    using Answer = std::function<QList<QByteArray>(const Request &)>;
    // Gives the i-th OID the value 100 + i under tag 0x41, so in a correct answer the first
    // binding reads "100" and the second "101".
    auto values = [](const QList<QByteArray> &oids) {
        QList<QByteArray> vbs;
        for (qsizetype i = 0; i < oids.size(); ++i)
            vbs << snmpwire::varbind(oids[i], snmpwire::integer(100 + i, 0x41));
        return vbs;
    };
    const Answer asAsked = [&](const Request &r) { return values(r.oids); };
    // The right OIDs in reverse order: matched by position, each value would land on the other
    // object.
    const Answer swapped = [&](const Request &r) { return values({r.oids.value(1), r.oids.value(0)}); };
    // The first binding is kept and the second names another object. A GETNEXT accepts this
    // because its answers name the following objects.
    const Answer secondOther = [&](const Request &r) { return values({r.oids.value(0), other}); };
    struct Case
    {
        const char *title;
        int type;
        // Written with a leading dot in one case, to show the engine compares it with the answer's
        // OID as the same name.
        QString first; // the first OID as the console wrote it
        Answer agent;
        int expected;
    };
    const std::vector<Case> cases = {
        {"a get answered as asked", SNMP_PDU_GET, outMsgs, asAsked, 0},
        {"a get answered in another order", SNMP_PDU_GET, outMsgs, swapped, SNMP_NOTIFY_BAD_ANSWER},
        {"a get answered with another object", SNMP_PDU_GET, outMsgs, secondOther, SNMP_NOTIFY_BAD_ANSWER},
        {"a set answered in another order", SNMP_PDU_SET, outMsgs, swapped, SNMP_NOTIFY_BAD_ANSWER},
        {"a get-next answers the objects that follow", SNMP_PDU_GETNEXT, outMsgs, secondOther, 0},
        {"an OID written with a leading dot is the same name", SNMP_PDU_GET, u'.' + outMsgs, asAsked, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        FakeAgent agent([&](const Request &r) {
            return QList<Reply>{{answer(r, r.requestId, 0, 0, c.agent(r))}};
        });
        Recorder owner;
        CPelmSNMP engine(5, 3);
        owner.listen(engine);
        CSnmp_pdu pdu;
        pdu.SetPduType(c.type);
        pdu.SetIPAddress(agent.target());
        pdu.SetCommunity(QStringLiteral("secret-community"));
        pdu.SetRequestId(31);
        // A SET carries the values 1 and 2 as counters, while a GET or GETNEXT carries null
        // values.
        const bool set = c.type == SNMP_PDU_SET;
        ASSERT_TRUE(pdu.AddToVbItem(c.first, set ? QStringLiteral("1") : QString(), set ? SNMP_SYNTAX_CNTR32 : SNMP_SYNTAX_NULL));
        ASSERT_TRUE(pdu.AddToVbItem(inMsgs, set ? QStringLiteral("2") : QString(), set ? SNMP_SYNTAX_CNTR32 : SNMP_SYNTAX_NULL));
        ASSERT_EQ(engine.SendPDU(pdu), 1) << CPelmSNMP::LastApiError().toStdString();
        settle(engine, owner, 1);

        ASSERT_EQ(owner.calls.size(), 1);
        EXPECT_EQ(owner.calls[0].code, c.expected);
        CSnmp_pdu received;
        ASSERT_NE(engine.ReceivePDU(received, owner.calls[0].code, owner.calls[0].key), 0);
        // A matching answer hands over both bindings. A mismatched one is reported with a text
        // saying the answer does not match its request.
        if (c.expected == 0) {
            ASSERT_EQ(received.GetVarbindCount(), 2);
            EXPECT_EQ(received.GetVbItemValue(0), QByteArray("100"));
        } else {
            QString text;
            engine.GetSNMPApiErrMessage(text);
            EXPECT_TRUE(text.contains(QStringLiteral("does not match its request"))) << text.toStdString();
        }
    }
}

TEST_F(AnswerTest, AnswersInAnyOrderFindTheirRequests)
{
    // The agent keeps each request and answers nothing until the third one comes. It then answers
    // all three from the last to the first.
    QList<Request> held;
    FakeAgent agent([&](const Request &r) {
        held << r;
        QList<Reply> replies;
        if (held.size() == 3) // answer all three, last asked first
            for (int i = 2; i >= 0; --i)
                replies << Reply{answer(held[i], held[i].requestId, 0, 0,
                                        {snmpwire::varbind(held[i].oids.value(0),
                                                           snmpwire::octets(QByteArray::number(i)))}),
                                 0};
        return replies;
    });
    Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    for (std::uint32_t id : {11u, 12u, 13u}) {
        CSnmp_pdu pdu = getPdu(agent.target(), id);
        ASSERT_EQ(engine.SendPDU(pdu), 1);
    }
    settle(engine, owner, 3);
    ASSERT_EQ(owner.calls.size(), 3);
    QList<std::uint32_t> ids;
    QList<QByteArray> values;
    for (const Notification &n : owner.calls) {
        EXPECT_EQ(n.code, 0);
        CSnmp_pdu pdu;
        ASSERT_NE(engine.ReceivePDU(pdu, n.code, n.key), 0);
        ids << pdu.GetRequestId();
        values << pdu.GetVbItemValue(0);
    }
    // The notifications follow the order the answers came in, and each carries the id and value of
    // its own request.
    EXPECT_EQ(ids, (QList<std::uint32_t>{13, 12, 11}));
    EXPECT_EQ(values, (QList<QByteArray>{"2", "1", "0"}));
}

TEST_F(AnswerTest, SilentAgentIsAskedThreeTimesThenTimesOut)
{
    FakeAgent agent([](const Request &) { return QList<Reply>{}; });
    Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    CSnmp_pdu pdu = getPdu(agent.target(), 77);
    ASSERT_EQ(engine.SendPDU(pdu), 1);
    settle(engine, owner, 1);
    ASSERT_EQ(owner.calls.size(), 1);
    EXPECT_EQ(owner.calls[0].code, SNMP_NOTIFY_TIMEOUT);
    // With the 600 ms timeout the engine sends the request three times before it gives up.
    EXPECT_EQ(agent.received, 3);
    for (const Request &r : agent.requests)
        EXPECT_EQ(r.community, QByteArray("secret-community"));
    QString text;
    engine.GetSNMPApiErrMessage(text);
    EXPECT_FALSE(text.isEmpty());
    // The error text must not reveal the community string.
    EXPECT_FALSE(text.contains(QStringLiteral("secret-community"))) << "no community in any text";
}

TEST_F(AnswerTest, NothingListeningIsATimeOut)
{
    // A port that was bound a moment ago and is free now: datagrams to it are refused.
    quint16 port = 0;
    {
        // The socket is closed when this scope ends, so the port is known to be unused when the
        // request is sent.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        port = probe.localPort();
    }
    Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    CSnmp_pdu pdu = getPdu(QStringLiteral("127.0.0.1:%1").arg(port), 5);
    ASSERT_EQ(engine.SendPDU(pdu), 1);
    settle(engine, owner, 1);
    ASSERT_EQ(owner.calls.size(), 1);
    // Even if the system refuses the datagram, the request ends the same way a silent agent's
    // does.
    EXPECT_EQ(owner.calls[0].code, SNMP_NOTIFY_TIMEOUT);
    CSnmp_pdu failed;
    ASSERT_NE(engine.ReceivePDU(failed, owner.calls[0].code, owner.calls[0].key), 0);
    EXPECT_EQ(failed.GetRequestId(), 5u);
    EXPECT_EQ(failed.GetPduType(), SNMP_PDU_GET);
}

TEST_F(AnswerTest, ConstructorFiguresReportASilentDeviceWithinTenSeconds)
{
    // With the test timeout cleared, only the values given to the constructor decide the retries
    // and their timing.
    CPelmSNMP::SetTimeoutForTesting(0);
    FakeAgent agent([](const Request &) { return QList<Reply>{}; });
    Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    CSnmp_pdu pdu = getPdu(agent.target(), 9);
    ASSERT_EQ(engine.SendPDU(pdu), 1);
    // The wait lasts at most ten seconds, so the three tries and the time-out must all fall inside
    // it.
    waitWithPump(10000, [&] { return !owner.calls.isEmpty(); });
    ASSERT_EQ(owner.calls.size(), 1);
    EXPECT_EQ(owner.calls[0].code, SNMP_NOTIFY_TIMEOUT);
    EXPECT_EQ(agent.received, 3);
}

TEST_F(AnswerTest, TargetsThatAreNoAddressAreRefusedAtOnce)
{
    Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    // Covered are an empty target, a host name, port 0, a port above 65535, an octet above 255, a
    // transport prefix and a second port part.
    for (const char *target : {"", "localhost", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.256", "tcp:127.0.0.1:161",
                               "127.0.0.1:161:1"}) {
        SCOPED_TRACE(target);
        CSnmp_pdu pdu = getPdu(QString::fromLatin1(target), 1);
        // A refused target fails inside SendPDU with 0 and an error text. Nothing goes in flight,
        // and no notification follows.
        EXPECT_EQ(engine.SendPDU(pdu), 0);
        QString text;
        engine.GetSNMPApiErrMessage(text);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("secret-community")));
    }
    // Pumps once so that any notification posted by a refusal would be delivered and show up in
    // calls.
    pumpMessages();
    EXPECT_TRUE(owner.calls.isEmpty());
}

TEST_F(AnswerTest, SyntaxesSnmpV1LacksAreRefusedBeforeTheyGoOut)
{
    // The tags the dictionary's types 70, 3, 69 and 71 travel with.
    const struct
    {
        int syntax;
        QByteArray value;
        const char *name;
    } cases[] = {{SNMP_SYNTAX_CNTR64, "5000000000", "Counter64"},
                 {SNMP_SYNTAX_BITS, "80", "BITS"},
                 {SNMP_SYNTAX_NSAPADDR, "0A000001", "NetworkAddress"},
                 {SNMP_SYNTAX_UINT32, "7", "UInteger32"}};
    // The agent would refuse with status 2 if asked, but the test expects it never to receive
    // anything.
    FakeAgent agent([](const Request &r) { return QList<Reply>{{answer(r, r.requestId, 2, 1, {helloBinding(r)})}}; });
    Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSnmp_pdu pdu = getPdu(agent.target(), 8);
        pdu.SetPduType(SNMP_PDU_SET);
        // AddToVbItem accepts these syntaxes and returns 1. The refusal comes only at SendPDU, and
        // its text names both the syntax and the OID.
        ASSERT_EQ(pdu.AddToVbItem(QStringLiteral("1.3.6.1.4.1.32473.99.12.0"), c.value, c.syntax, int(c.value.size())), 1);
        EXPECT_EQ(engine.SendPDU(pdu), 0);
        QString text;
        engine.GetSNMPApiErrMessage(text);
        EXPECT_TRUE(text.contains(QLatin1String(c.name))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("1.3.6.1.4.1.32473.99.12.0"))) << text.toStdString();
    }
    waitWithPump(300);
    EXPECT_EQ(agent.received, 0);
    EXPECT_TRUE(owner.calls.isEmpty());
}

TEST_F(AnswerTest, LeadingZerosOfAnAddressAreDecimal)
{
    // 127.0.0.010 is 127.0.0.10 as the address was checked, not octal 127.0.0.8.
    FakeAgent agent([](const Request &r) { return QList<Reply>{{answer(r, r.requestId, 0, 0, {helloBinding(r)})}}; },
                    QStringLiteral("127.0.0.10"));
    ASSERT_EQ(agent.socket.state(), QAbstractSocket::BoundState) << agent.socket.errorString().toStdString();
    Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    // Every octet is written with leading zeros. The agent receiving exactly one request shows
    // they were read as decimal 127.0.0.10.
    CSnmp_pdu pdu = getPdu(QStringLiteral("127.000.000.010:%1").arg(agent.socket.localPort()), 3);
    ASSERT_EQ(engine.SendPDU(pdu), 1) << CPelmSNMP::LastApiError().toStdString();
    settle(engine, owner, 1);
    ASSERT_EQ(owner.calls.size(), 1);
    EXPECT_EQ(owner.calls[0].code, 0);
    EXPECT_EQ(agent.received, 1);
    CSnmp_pdu received;
    ASSERT_NE(engine.ReceivePDU(received, owner.calls[0].code, owner.calls[0].key), 0);
    EXPECT_EQ(received.GetVbItemValue(0), QByteArray("hello"));
}

TEST_F(AnswerTest, AnswersAfterTheSessionOrItsOwnerIsGoneAreDropped)
{
    // The agent answers each request 100 ms after it arrives. Both blocks below use this same
    // agent.
    FakeAgent agent([](const Request &r) { return QList<Reply>{{answer(r, r.requestId, 0, 0, {helloBinding(r)}), 100}}; });
    {
        Recorder owner;
        auto engine = std::make_unique<CPelmSNMP>(5, 3);
        owner.listen(*engine);
        CSnmp_pdu pdu = getPdu(agent.target(), 1);
        ASSERT_EQ(engine->SendPDU(pdu), 1);
        // The engine is destroyed while its request is still in flight. The answer that arrives
        // later must reach no one, and no retry may go out.
        engine.reset();
        // Past every try it had: none is sent again, and the request is let go without a word.
        waitWithPump(900);
        EXPECT_TRUE(owner.calls.isEmpty());
        EXPECT_EQ(agent.received, 1);
    }
    {
        // Here the owner is on the heap, so it can be destroyed between the answer arriving and
        // its notification being delivered.
        auto owner = std::make_unique<Recorder>();
        CPelmSNMP engine(5, 3);
        owner->listen(engine);
        CSnmp_pdu pdu = getPdu(agent.target(), 2);
        ASSERT_EQ(engine.SendPDU(pdu), 1);
        // One pass of the event loop at a time: the pass that takes the answer posts its
        // notification, which a later pass would deliver.
        const QDeadlineTimer deadline(5000);
        // processEvents runs one pass at a time and stops once nothing is pending. The
        // notification is then posted but not yet delivered.
        while (engine.PendingRequests() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_EQ(engine.PendingRequests(), 0);
        ASSERT_TRUE(owner->calls.isEmpty()) << "the notification is still on its way";
        // The owner is destroyed while its notification is still queued.
        owner.reset();
        waitWithPump(200); // it finds nobody
    }
    // One request from each block reached the agent, and neither was sent again.
    EXPECT_EQ(agent.received, 2);
}

TEST_F(AnswerTest, SessionsOutlivingTheLibraryAreClosedWithIt)
{
    FakeAgent agent([](const Request &) { return QList<Reply>{}; });
    Recorder owner;
    auto engine = std::make_unique<CPelmSNMP>(5, 3);
    owner.listen(*engine);
    CSnmp_pdu pdu = getPdu(agent.target(), 1);
    ASSERT_EQ(engine->SendPDU(pdu), 1);
    // The library is unloaded while a request is pending. The engine closes with it: nothing stays
    // pending, new sends fail, and the owner hears nothing.
    CPelmSNMP::UnLoadWinSNMPDLL(); // at shutdown the device model's sessions go after the library
    EXPECT_EQ(engine->PendingRequests(), 0);
    EXPECT_EQ(engine->SendPDU(pdu), 0);
    waitWithPump(800);
    engine.reset();
    EXPECT_TRUE(owner.calls.isEmpty());

    // After reloading, a new engine works as usual. The silent agent lets the same PDU run into
    // its time-out, and the same Recorder receives exactly that one notification.
    ASSERT_EQ(CPelmSNMP::LoadWinSNMPDLL(), 1);
    CPelmSNMP again(5, 3);
    owner.listen(again);
    ASSERT_EQ(again.SendPDU(pdu), 1);
    settle(again, owner, 1);
    ASSERT_EQ(owner.calls.size(), 1);
    EXPECT_EQ(owner.calls[0].code, SNMP_NOTIFY_TIMEOUT);
}

} // namespace
