// The SNMP session on its own, against the simulated CTV on loopback: requests queued and sent one
// at a time, a request's parts of ten bindings, walks and every way they end, and each failure told
// to the owner whose request it was. No dialog and no bound control: an owner that records what it
// is told, and the answers as the session hands them over.
#include "comm/sessionprobe.h"
#include "comm/snmptablewalk.h"
#include "platform/profile.h"
#include "support/snmptest.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

using namespace sessionprobe;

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

const QString kBase = QStringLiteral("1.3.6.1.4.1.32473.99");

QString oid(const QString &suffix)
{
    return kBase + u'.' + suffix;
}

QByteArray image()
{
    QByteArray text = "1.3.6.1.2.1.1.1.0 OCTETSTR \"session core\"\n"
                      "1.3.6.1.4.1.32473.99.1.0 rw:INTEGER 1\n"
                      "1.3.6.1.4.1.32473.99.2.0 rw:INTEGER 2\n";
    for (int n = 1; n <= 25; ++n)
        text += "1.3.6.1.4.1.32473.99.20." + QByteArray::number(n) + ".0 INTEGER " + QByteArray::number(n) + "\n";
    // A table of two columns, then the agent's last objects.
    for (int row = 1; row <= 5; ++row) {
        text += "1.3.6.1.4.1.32473.99.6.1.1.2." + QByteArray::number(row) + " OCTETSTR row" + QByteArray::number(row) + "\n";
        text += "1.3.6.1.4.1.32473.99.6.1.1.3." + QByteArray::number(row) + " INTEGER " + QByteArray::number(row) + "\n";
    }
    // A table of twelve columns and three rows, and one whose second column lacks row 2 and whose
    // third has row 2 only.
    for (int column = 1; column <= 12; ++column) {
        for (int row = 1; row <= 3; ++row)
            text += "1.3.6.1.4.1.32473.99.7.1." + QByteArray::number(column) + "." + QByteArray::number(row)
                    + " INTEGER " + QByteArray::number(column * 100 + row) + "\n";
    }
    for (int row = 1; row <= 3; ++row)
        text += "1.3.6.1.4.1.32473.99.8.1.1." + QByteArray::number(row) + " OCTETSTR a" + QByteArray::number(row) + "\n";
    text += "1.3.6.1.4.1.32473.99.8.1.2.1 OCTETSTR b1\n"
            "1.3.6.1.4.1.32473.99.8.1.2.3 OCTETSTR b3\n"
            "1.3.6.1.4.1.32473.99.8.1.3.2 OCTETSTR c2\n";
    text += "1.3.6.1.4.1.32473.99.99.1.1.1.1 OCTETSTR tail1\n"
            "1.3.6.1.4.1.32473.99.99.1.1.1.2 OCTETSTR tail2\n";
    return text;
}

QByteArray dictionary()
{
    QByteArray text = "[Object-Id]\n"
                      "first=1.3.6.1.4.1.32473.99.1.0 W 2\n"
                      "second=1.3.6.1.4.1.32473.99.2.0 W 2\n";
    for (int n = 1; n <= 25; ++n)
        text += "n" + QByteArray::number(n) + "=1.3.6.1.4.1.32473.99.20." + QByteArray::number(n) + ".0 R 2\n";
    return text;
}

// The names n1 .. n<count>, and what the device answers for them.
QList<Binding> numbered(int count)
{
    QList<Binding> out;
    for (int n = 1; n <= count; ++n)
        out << Binding{QStringLiteral("n%1").arg(n)};
    return out;
}

QStringList numberedAnswers(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << oid(QStringLiteral("20.%1.0=%1").arg(n));
    return out;
}

// What a table walk tells, in order: "row <instance> <cell>,<cell>..." (an empty cell "-"),
// "complete <rows>", "timeout" or "error <text>".
class WalkRecord : public QObject
{
public:
    explicit WalkRecord(SnmpTableWalk &walk)
    {
        connect(&walk, &SnmpTableWalk::rowRead, this, [this](const SnmpTableRow &row) {
            QStringList cells;
            for (const CSnmp_pdu::Varbind &cell : row.cells)
                cells << (cell.oid.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(cell.value));
            told << QStringLiteral("row %1 %2").arg(row.instance, cells.join(u','));
        });
        connect(&walk, &SnmpTableWalk::complete, this, [this](int rows) { told << QStringLiteral("complete %1").arg(rows); });
        connect(&walk, &SnmpTableWalk::timedOut, this, [this] { told << QStringLiteral("timeout"); });
        connect(&walk, &SnmpTableWalk::failed, this, [this](const QString &text) { told << "error " + text; });
    }
    // Serves the event loop until the walk has ended (or the time is up).
    bool waitEnd(const SnmpTableWalk &walk, int ms = 15000)
    {
        const auto over = [&] { return !walk.isRunning(); };
        if (!over())
            waitWithPump(ms, over);
        return over();
    }
    QStringList told;
};

class SessionCore : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder("[Trace]\nTraceLevel=0\n", dictionary());
        simImagePath = dir.write("core.img", image());
        startEngine();
    }

    // The text the session gives an error status.
    static QString statusText(SnmpSession &session, int status)
    {
        CSnmp_pdu pdu;
        pdu.SetErrors(status, 1, 0);
        QString text;
        session.GetSNMPErrMessage(pdu, text);
        return text;
    }

    // The PDU tag and binding count of every request the device was asked, in order.
    QStringList asked() const
    {
        QStringList out;
        for (const sessiontest::SeenRequest &r : relay->requests)
            out << QStringLiteral("%1/%2").arg(r.pduTag, 0, 16).arg(r.oids.size());
        return out;
    }
};

// Requests given to a busy session wait in order; each goes out only once the one before it was
// answered, a request without bindings goes nowhere, and the owner hears done once, at the end.
TEST_F(SessionCore, QueuedRequestsGoOneAfterAnotherAndDoneIsToldOnce)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().delay(50)));
    Probe probe(relay->target(), QStringLiteral("private"));
    probe.onTold = [&](const QString &what) { relay->log << what; };
    probe.request(SNMP_PDU_GET, {{"n1"}, {"n2"}});
    EXPECT_TRUE(probe.busy());
    probe.request(SNMP_PDU_GET, {{"Before", "10"}});
    probe.request(SNMP_PDU_SET, {{"first", "7"}});
    probe.request(SNMP_PDU_GET, {{"first"}});
    ASSERT_TRUE(probe.waitTold(1));
    waitWithPump(200); // nothing more comes

    EXPECT_EQ(relay->log, (QStringList{"ask 1", "answer 1", "ask 2", "answer 2", "ask 3", "answer 3", "done 160"}));
    EXPECT_EQ(asked(), (QStringList{"a0/2", "a3/1", "a0/1"}));
    ASSERT_EQ(probe.answers.size(), 3);
    EXPECT_EQ(probe.answers[0], Answer{numberedAnswers(1, 2)});
    EXPECT_EQ(probe.answers[1], Answer{{oid("1.0=7")}});
    EXPECT_EQ(probe.answers[2], Answer{{oid("1.0=7")}});
    EXPECT_EQ(probe.dropped, 0);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A request of more than ten bindings goes out in parts of ten, strictly one after another, and is
// handed over whole; a part that times out drops the rest of its request, and the queue moves on.
TEST_F(SessionCore, ARequestGoesInPartsOfTenAndAFailedPartDropsTheRest)
{
    struct Case
    {
        const char *name;
        int droppedRequest; // 0: none
        QStringList log;
        QStringList asked;
        QStringList told;
    };
    const std::vector<Case> cases = {
        {"answered", 0,
         {"ask 1", "answer 1", "ask 2", "answer 2", "ask 3", "answer 3", "ask 4", "answer 4"},
         {"a0/10", "a0/10", "a0/5", "a0/1"},
         {"done 160"}},
        // The second part is never answered: the third is never sent, nothing is handed over.
        {"second part times out", 2,
         {"ask 1", "answer 1", "ask 2", "timeout", "ask 3", "answer 3"},
         {"a0/10", "a0/10", "a0/1"},
         {"timeout", "done 160"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startSim());
        relay->drop = [&](int n) { return n == c.droppedRequest; };
        Probe probe(relay->target());
        probe.onTold = [&](const QString &what) { relay->log << what; };
        probe.request(SNMP_PDU_GET, numbered(25));
        probe.request(SNMP_PDU_GET, {{"second"}});
        ASSERT_TRUE(probe.waitTold(int(c.told.size())));
        waitWithPump(200);

        EXPECT_EQ(relay->log.filter(QRegularExpression("^(ask|answer|timeout)")), c.log);
        EXPECT_EQ(asked(), c.asked);
        EXPECT_EQ(probe.told, c.told);
        QList<Answer> answers;
        if (c.droppedRequest == 0)
            answers << Answer{numberedAnswers(1, 10), numberedAnswers(11, 20), numberedAnswers(21, 25)};
        answers << Answer{{oid("2.0=2")}};
        EXPECT_EQ(probe.answers, answers);
        EXPECT_EQ(probe.dropped, c.droppedRequest == 0 ? 0 : 1);
    }
}

// A walk reads its column row by row and ends, done, where the column ends or the agent's objects
// do; a refusal, a silence, an agent that does not move forward or a walk past its bounds fails it
// with the reason, and what it read so far stays as read.
TEST_F(SessionCore, AWalkEndsDoneOrFailsWithItsReason)
{
    const QString column = oid("6.1.1.2");
    auto rows = [&](int n) {
        QStringList out;
        for (int row = 1; row <= n; ++row)
            out << QStringLiteral("%1.%2=row%2").arg(column).arg(row);
        return out;
    };
    struct Case
    {
        const char *name;
        SimPeer::Options options;
        int dropRequest;
        const char *boundKey;
        const char *bound;
        QString walked;
        QStringList rows;
        int requests;
        QString told; // "genErr" stands for the device's refusal
    };
    const std::vector<Case> cases = {
        {"leaves its column", SimPeer::Options(), 0, nullptr, nullptr, column, rows(5), 6, "done 161"},
        {"runs off the agent's end", SimPeer::Options(), 0, nullptr, nullptr, oid("99.1.1.1"),
         {oid("99.1.1.1.1=tail1"), oid("99.1.1.1.2=tail2")}, 3, "done 161"},
        {"refused on the third row", SimPeer::Options().error(column + ".3", QStringLiteral("genErr")), 0, nullptr,
         nullptr, column, rows(2), 3, "genErr\n@" + column + ".2"},
        {"silent on the third row", SimPeer::Options(), 3, nullptr, nullptr, column, rows(2), 3, "timeout"},
        {"does not advance", SimPeer::Options().repeatGetNext(), 0, nullptr, nullptr, column, rows(1), 2,
         "error The device's answer does not advance the walk\n@" + column + ".1"},
        {"bounded in rows", SimPeer::Options(), 0, "MaxWalkRows", "3", column, rows(3), 4,
         "error The walk was stopped after 3 rows (MaxWalkRows)\n@" + column},
        // Each answer brings its 30-character name and a 4-byte value: the third passes 80 bytes.
        {"bounded in bytes", SimPeer::Options(), 0, "MaxWalkBytes", "80", column, rows(2), 3,
         "error The walk was stopped after 80 bytes (MaxWalkBytes)\n@" + column},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.boundKey) {
            ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", c.boundKey, QString::fromLatin1(c.bound)));
        }
        ASSERT_NO_FATAL_FAILURE(startSim(c.options));
        relay->drop = [&](int n) { return n == c.dropRequest; };
        Probe probe(relay->target());
        probe.walk(c.walked);
        ASSERT_TRUE(probe.waitTold(1));
        waitWithPump(200);

        QString told = c.told;
        if (told.startsWith("genErr"))
            told = "error " + statusText(*probe.session, SNMP_ERROR_GENERR) + told.mid(6);
        EXPECT_EQ(probe.told, QStringList{told});
        EXPECT_EQ(probe.rows, c.rows);
        EXPECT_EQ(relay->requests.size(), c.requests);
        for (const sessiontest::SeenRequest &r : relay->requests)
            EXPECT_EQ(r.pduTag, 0xA1);
        EXPECT_FALSE(probe.busy());
        if (c.boundKey) {
            ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", c.boundKey, std::nullopt));
        }
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// The answer a walk's receiver is handed leads straight to the request the receiver queues: it
// goes while the receiver still works on the answer. A request queued before it keeps its turn.
TEST_F(SessionCore, AnAnswerLeadsStraightToTheRequestItsReceiverQueues)
{
    const QString column = oid("6.1.1.2");
    struct Case
    {
        const char *name;
        bool getQueuedFirst;
        QList<bool> nextAtOnce;
        QStringList asked;
    };
    const QStringList sixSteps(6, QStringLiteral("a1/1"));
    const std::vector<Case> cases = {
        {"nothing else waits", false, {true, true, true, true, true}, sixSteps},
        {"a get waits", true, {false, true, true, true, true}, QStringList{"a1/1", "a0/1"} + sixSteps.mid(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startSim());
        Probe probe(relay->target());
        probe.walk(column);
        if (c.getQueuedFirst)
            probe.request(SNMP_PDU_GET, {{"first"}});
        ASSERT_TRUE(probe.waitTold(1));
        waitWithPump(200);

        EXPECT_EQ(probe.told, QStringList{"done 161"});
        EXPECT_EQ(probe.rows.size(), 5);
        EXPECT_EQ(probe.nextAtOnce, c.nextAtOnce);
        EXPECT_EQ(asked(), c.asked);
        EXPECT_EQ(probe.answers.size(), c.getQueuedFirst ? 1 : 0);
        EXPECT_FALSE(probe.busy());
    }
}

// Each failure reaches the owner of the request that failed, once, and no other owner; the other
// session's request beside it is answered as usual.
TEST_F(SessionCore, AFailureIsToldToTheOwnerWhoseRequestFailed)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().error(oid("2"), QStringLiteral("badValue"))));
    SimPeer silent(SimPeer::Options().drop());
    ASSERT_TRUE(silent.isReady()) << silent.error().toStdString();
    struct Case
    {
        const char *name;
        QString target;
        int type;
        QList<Binding> bindings;
        QString told; // "badValue" stands for the device's refusal; a "~" prefix: told text contains the rest
    };
    const std::vector<Case> cases = {
        {"time-out", silent.target(), SNMP_PDU_GET, {{"first"}}, "timeout"},
        {"error status on the second binding", relay->target(), SNMP_PDU_SET, {{"first", "5"}, {"second", "9"}},
         "badValue\n@" + oid("2.0")},
        {"send refused", QStringLiteral("999.1.1.1"), SNMP_PDU_GET, {{"first"}}, "~999.1.1.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Probe asker(c.target, QStringLiteral("private"));
        Probe bystander(relay->target());
        asker.request(c.type, c.bindings);
        bystander.request(SNMP_PDU_GET, {{"first"}});
        ASSERT_TRUE(asker.waitTold(1));
        ASSERT_TRUE(bystander.waitTold(1));
        waitWithPump(200);

        ASSERT_EQ(asker.told.size(), 1) << asker.told.join(u'|').toStdString();
        if (c.told.startsWith(u'~')) {
            EXPECT_TRUE(asker.told[0].startsWith("error ") && asker.told[0].contains(c.told.mid(1)))
                << asker.told[0].toStdString();
        } else {
            QString told = c.told;
            if (told.startsWith("badValue"))
                told = "error " + statusText(*asker.session, SNMP_ERROR_BADVALUE) + told.mid(8);
            EXPECT_EQ(asker.told[0], told);
        }
        EXPECT_TRUE(asker.answers.isEmpty());
        EXPECT_FALSE(asker.busy());
        EXPECT_EQ(bystander.told, QStringList{"done 160"});
        EXPECT_EQ(bystander.answers, QList<Answer>{Answer{{oid("1.0=1")}}});
    }
    // The refused set changed nothing, not even its first binding.
    Probe check(relay->target());
    check.request(SNMP_PDU_GET, {{"first"}});
    ASSERT_TRUE(check.waitTold(1));
    EXPECT_EQ(check.answers, QList<Answer>{Answer{{oid("1.0=1")}}});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A table walk reads one row per answer in every column, each request in parts of ten bindings,
// rows joined by their index whichever column lacks a cell, and tells each row and then how the
// walk ended: every column over, the agent's objects over, a silence or a refusal, the rows read
// before it staying told.
TEST_F(SessionCore, ATableWalkTellsItsRowsAndHowItEnded)
{
    QStringList twelve;
    for (int column = 1; column <= 12; ++column)
        twelve << oid(QStringLiteral("7.1.%1").arg(column));
    auto twelveRow = [](int row) {
        QStringList cells;
        for (int column = 1; column <= 12; ++column)
            cells << QString::number(column * 100 + row);
        return QStringLiteral("row %1 %2").arg(row).arg(cells.join(u','));
    };
    const QStringList sparse = {oid("8.1.1"), oid("8.1.2")};
    struct Case
    {
        const char *name;
        SimPeer::Options options;
        int dropRequest;
        QStringList columns;
        QStringList told; // "genErr" at the start of a line stands for the device's refusal
        QStringList asked;
    };
    const std::vector<Case> cases = {
        {"twelve columns", SimPeer::Options(), 0, twelve,
         {twelveRow(1), twelveRow(2), twelveRow(3), "complete 3"},
         {"a1/10", "a1/2", "a1/10", "a1/2", "a1/10", "a1/2", "a1/10", "a1/2"}},
        {"a column lacks a cell", SimPeer::Options(), 0, sparse,
         {"row 1 a1,b1", "row 2 a2,-", "row 3 a3,b3", "complete 3"},
         {"a1/2", "a1/2", "a1/2", "a1/2"}},
        {"the first column lacks cells", SimPeer::Options(), 0, {oid("8.1.3"), oid("8.1.1")},
         {"row 1 -,a1", "row 2 c2,a2", "row 3 -,a3", "complete 3"},
         {"a1/2", "a1/2", "a1/2", "a1/2"}},
        {"the agent's objects end", SimPeer::Options(), 0, {oid("99.1.1.1")},
         {"row 1 tail1", "row 2 tail2", "complete 2"},
         {"a1/1", "a1/1", "a1/1"}},
        {"silent on the second request", SimPeer::Options(), 2, sparse,
         {"row 1 a1,b1", "timeout"},
         {"a1/2", "a1/2"}},
        {"refused on the third row", SimPeer::Options().error(oid("8.1.1.3"), QStringLiteral("genErr")), 0, sparse,
         {"row 1 a1,b1", "row 2 a2,-", "genErr\n@" + oid("8.1.1.2")},
         {"a1/2", "a1/2", "a1/2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startSim(c.options));
        relay->drop = [&](int n) { return n == c.dropRequest; };
        Probe probe(relay->target());
        SnmpTableWalk walk(probe.session.get(), c.columns);
        WalkRecord record(walk);
        ASSERT_TRUE(walk.start());
        EXPECT_FALSE(walk.start()); // one walk at a time
        ASSERT_TRUE(record.waitEnd(walk));
        waitWithPump(200);

        QStringList told = c.told;
        if (told.last().startsWith("genErr"))
            told.last() = "error " + statusText(*probe.session, SNMP_ERROR_GENERR) + told.last().mid(6);
        EXPECT_EQ(record.told, told);
        EXPECT_EQ(asked(), c.asked);
        EXPECT_EQ(walk.rowCount(), int(c.told.size()) - 1);
        EXPECT_FALSE(probe.busy());
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A walk hears only of its own requests: another owner's failure on the same session leaves it
// going. A walk deleted while its request is on the wire leaves the session, which goes on with
// the next request; a walk that cannot start says so and sends nothing.
TEST_F(SessionCore, ATableWalkSharesItsSessionAndMayGoAway)
{
    const QStringList sparse = {oid("8.1.1"), oid("8.1.2")};
    {
        ASSERT_NO_FATAL_FAILURE(startSim());
        relay->drop = [](int n) { return n == 1; };
        Probe probe(relay->target());
        probe.request(SNMP_PDU_GET, {{"first"}});
        // A walk the agent ends is told by the session as a request let go, like a failure.
        SnmpTableWalk walk(probe.session.get(), {oid("99.1.1.1")});
        WalkRecord record(walk);
        ASSERT_TRUE(walk.start());
        ASSERT_TRUE(record.waitEnd(walk));
        EXPECT_EQ(record.told, (QStringList{"row 1 tail1", "row 2 tail2", "complete 2"}));
        EXPECT_EQ(probe.told.value(0), "timeout");
    }
    {
        // The walk's second request is never answered; the walk goes away meanwhile.
        ASSERT_NO_FATAL_FAILURE(startSim());
        relay->drop = [](int n) { return n == 2; };
        Probe probe(relay->target());
        auto *walk = new SnmpTableWalk(probe.session.get(), sparse);
        WalkRecord record(*walk);
        QObject::connect(walk, &SnmpTableWalk::rowRead, walk, [&] {
            probe.request(SNMP_PDU_GET, {{"first"}});
            walk->deleteLater();
        });
        ASSERT_TRUE(walk->start());
        ASSERT_TRUE(probe.waitTold(1));
        waitWithPump(200);
        EXPECT_EQ(record.told, QStringList{"row 1 a1,b1"});
        EXPECT_EQ(probe.told, QStringList{"done 160"});
        EXPECT_EQ(probe.answers, QList<Answer>{Answer{{oid("1.0=1")}}});
        EXPECT_EQ(asked(), (QStringList{"a1/2", "a1/2", "a0/1"}));
    }
    Probe probe(relay->target());
    struct Case
    {
        const char *name;
        QStringList columns;
    };
    for (const Case &c : std::vector<Case>{{"no column", {}}, {"no OID", {oid("8.1.1"), "ifTable"}}}) {
        SCOPED_TRACE(c.name);
        SnmpTableWalk walk(probe.session.get(), c.columns);
        EXPECT_FALSE(walk.start());
        EXPECT_FALSE(walk.isRunning());
        EXPECT_FALSE(probe.busy());
    }
    probe.session->close();
    SnmpTableWalk walk(probe.session.get(), sparse);
    EXPECT_FALSE(walk.start());
    EXPECT_FALSE(walk.isRunning());
}

} // namespace
