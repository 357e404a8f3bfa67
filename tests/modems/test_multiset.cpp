// The SET object against modem agents of the simulator: every owner is told each outcome once, in
// the texts of its kind; the agent takes the bindings with their types and the write community.
#include "modems/cmmultisetobj.h"

#include "comm/pelmsnmp.h"
#include "comm/sessionfixture.h"
#include "comm/snmpwire.h"
#include "peers/peers.h"
#include "platform/winmsg.h"
#include "device/cmentry.h"
#include "support/programfolder.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A page of the operations on many modems, recording what it is told.
class Page : public QWidget, public CCmMultiSetOwner
{
public:
    explicit Page(Operation operation) : m_operation(operation) {}
    Operation MultiSetOperation() const override { return m_operation; }
    void OnOperationResult(const QString &address, const QString &status) override
    {
        told << QStringLiteral("row %1: %2").arg(address, status);
    }
    void AddMessage(const QString &text) override { told << QStringLiteral("message: ") + text; }
    QStringList told;

private:
    Operation m_operation;
};

// Any other window: it is posted messages.
class Window : public QWidget, public MessageTarget
{
public:
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        told << QStringLiteral("%1 %2 %3")
                    .arg(msg == WM_MULTISET_DONE ? QStringLiteral("WM_MULTISET_DONE")
                                                 : msg == WM_COLLECTION_TIMEOUT ? QStringLiteral("WM_COLLECTION_TIMEOUT")
                                                                                : QString::number(msg))
                    .arg(wParam)
                    .arg(lParam);
        return 0;
    }
    QStringList told;
};

const QStringList kDownload = {QStringLiteral("docsDevSwServer"), QStringLiteral("docsDevSwFilename"),
                               QStringLiteral("docsDevSwAdminStatus")};

class MultiSet : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        CPelmSNMP::LoadWinSNMPDLL();
        useProgramFolder("[SNMP]\n", dataFile("OID.INI"));
        base = SimPeer::freeModemAddresses(3);
        ASSERT_FALSE(base.isEmpty());
        // The modems' communities as shipped: qorvex to read, mintark to write.
        const auto modem = [&](int n) {
            return SimPeer::Options()
                .modem(SimPeer::Modem::TwoWay, SimPeer::nextAddress(base, n))
                .readCommunity(QStringLiteral("qorvex"))
                .writeCommunity(QStringLiteral("mintark"));
        };
        answering = std::make_unique<SimPeer>(modem(0).events());
        refusing = std::make_unique<SimPeer>(modem(1).error(QStringLiteral("1.3.6.1.2.1.69.1"), QStringLiteral("badValue")));
        silent = std::make_unique<SimPeer>(modem(2).drop());
        for (const SimPeer *agent : {answering.get(), refusing.get(), silent.get()})
            ASSERT_TRUE(agent->isReady()) << agent->error().toStdString();
    }

    // A modem that answers has all the time a loaded machine needs; one whose silence is tested
    // gives up soon.
    static constexpr int kAnswers = 10000;
    static constexpr int kSilent = 150;

    // The modem entry of an agent: its address, and its port as [SNMP] CmPort of a settings file of
    // its own (161 as root needs none); the time-out of a try, and no retry.
    CCmEntry entryFor(const QString &address, quint16 port, int timeoutMs, int retries = 0)
    {
        const QString folder = QStringLiteral("%1-%2").arg(address).arg(port);
        dir.write(folder + QStringLiteral("/OID.INI"), dataFile("OID.INI"));
        appState().profilePath = dir.write(folder + QStringLiteral("/TOVAPP.INI"),
                                           port == 161 ? QByteArray("[SNMP]\n")
                                                       : QByteArray("[SNMP]\nCmPort=") + QByteArray::number(port) + "\n");
        CCmEntry modem(address, QStringLiteral("02:00:00:00:00:01"));
        modem.SetTimeout(timeoutMs);
        modem.SetRetries(retries);
        return modem;
    }
    CCmEntry entryFor(const SimPeer &agent)
    {
        return entryFor(agent.address(), agent.port(), &agent == silent.get() ? kSilent : kAnswers);
    }

    // Waits for the first thing told (an answer's time-out is told by then), then a while longer
    // for anything told twice.
    static void settle(const QStringList &told)
    {
        const QDeadlineTimer deadline(kAnswers + 20000);
        while (told.isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        QTest::qWait(500);
    }

    QString base;
    std::unique_ptr<SimPeer> answering;
    std::unique_ptr<SimPeer> refusing;
    std::unique_ptr<SimPeer> silent;
};

enum class Outcome { Answer, BadValue, TimeOut, CannotSend };

TEST_F(MultiSet, EveryOwnerIsToldEachOutcomeOnceInItsTexts)
{
    using Op = CCmMultiSetOwner::Operation;
    struct Case
    {
        const char *title;
        std::function<std::unique_ptr<QWidget>()> owner;
        Outcome outcome;
        QStringList expected; // %1 stands for the modem's address
    };
    const auto page = [](Op op) { return [op] { return std::unique_ptr<QWidget>(std::make_unique<Page>(op)); }; };
    const auto window = [] { return std::unique_ptr<QWidget>(std::make_unique<Window>()); };
    // The agent refuses the first binding: the line names its object.
    const QString badValueText = QStringLiteral(
        "message: SNMP Error occured while setting docsDevSwServer ,Error Status 3 , Error index 1 for CM : %1 ");
    const QStringList downloadTimedOut = {QStringLiteral("message: SNMP operation to CM : %1 timed out."),
                                          QStringLiteral("row %1: Unable to reach CM")};
    const QString badServer = QStringLiteral("docsDevSwServer: '10.1.0.300' is not an IP address");
    const QStringList notSent = {QStringLiteral("message: SNMP request to CM : %1 could not be sent: ") + badServer,
                                 QStringLiteral("row %1: Request not sent")};
    const std::vector<Case> cases = {
        {"download page, answer", page(Op::Download), Outcome::Answer,
         {"row %1: Download Started", "message: SNMP command message sent successfully to %1"}},
        {"download page, badValue", page(Op::Download), Outcome::BadValue, {"row %1: SNMP Error occurred ", badValueText}},
        {"download page, time-out", page(Op::Download), Outcome::TimeOut, downloadTimedOut},
        {"download page, cannot send", page(Op::Download), Outcome::CannotSend, notSent},
        {"reboot page, answer", page(Op::Reboot), Outcome::Answer,
         {"row %1: Reboot Message Sent", "message: SNMP command message sent successfully to %1"}},
        {"reboot page, badValue", page(Op::Reboot), Outcome::BadValue, {"row %1: SNMP Error occurred ", badValueText}},
        {"reboot page, time-out", page(Op::Reboot), Outcome::TimeOut, downloadTimedOut},
        {"reboot page, cannot send", page(Op::Reboot), Outcome::CannotSend, notSent},
        {"other page, answer", page(Op::Other), Outcome::Answer,
         {"row %1: ", "message: SNMP command message sent successfully to %1"}},
        {"other page, time-out", page(Op::Other), Outcome::TimeOut, downloadTimedOut},
        {"UCC page, answer", page(Op::Ucc), Outcome::Answer, {"message: UCC Message Sent to CTV"}},
        {"UCC page, badValue", page(Op::Ucc), Outcome::BadValue,
         {"message: SNMP Error occured while setting docsDevSwServer ,Error Status 3 , Error index 1 for CTV : %1 "}},
        {"UCC page, time-out", page(Op::Ucc), Outcome::TimeOut, {"message: UCC operation to CTV : %1 timed out."}},
        {"UCC page, cannot send", page(Op::Ucc), Outcome::CannotSend,
         {"message: UCC request to CTV : %1 could not be sent: " + badServer}},
        {"window, answer", window, Outcome::Answer, {"WM_MULTISET_DONE 0 0"}},
        {"window, badValue", window, Outcome::BadValue, {"WM_MULTISET_DONE 1 0"}},
        {"window, time-out", window, Outcome::TimeOut, {"WM_COLLECTION_TIMEOUT 0 0"}},
        {"window, cannot send", window, Outcome::CannotSend, {"WM_COLLECTION_TIMEOUT 0 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const SimPeer &agent = c.outcome == Outcome::Answer ? *answering : c.outcome == Outcome::BadValue ? *refusing : *silent;
        std::unique_ptr<QWidget> owner = c.owner();
        CCmMultiSetObj set(owner.get());
        set.SetTarget(entryFor(agent));
        ASSERT_TRUE(set.SetObjects(kDownload));
        // A server that is no address cannot travel in an IpAddress binding.
        set.SetDownloadValues(c.outcome == Outcome::CannotSend ? QStringLiteral("10.1.0.300") : QStringLiteral("10.1.0.251"),
                              QStringLiteral("image-2.1.8.bin"));
        const int status = set.Send();
        EXPECT_EQ(status == SNMP_CLASS_SUCCESS, c.outcome != Outcome::CannotSend) << status;
        QStringList expected;
        for (const QString &text : c.expected)
            expected << QString(text).replace(QLatin1String("%1"), agent.address());
        auto *asPage = dynamic_cast<Page *>(owner.get());
        auto *asWindow = dynamic_cast<Window *>(owner.get());
        const QStringList &told = asPage ? asPage->told : asWindow->told;
        EXPECT_TRUE(told.isEmpty()) << "told before the event loop ran";
        settle(told);
        EXPECT_EQ(told, expected);
        EXPECT_EQ(set.GetAnsweredAddress(), agent.address());
    }
}

// The error line names the object the answer's error index points at, or gives the index when it
// points at none (0: the request as a whole; the engine reads an index past the bindings as 0).
TEST_F(MultiSet, TheErrorLineNamesTheObjectAtTheErrorIndex)
{
    sessiontest::Relay relay(answering->address(), answering->port());
    int index = 0;
    relay.answer = [&](const snmpwire::Request &r) {
        QList<QByteArray> bindings;
        for (const QByteArray &oid : r.oids)
            bindings << snmpwire::varbind(oid, snmpwire::null());
        return QList<QByteArray>{snmpwire::message(r.community, 0xA2, r.requestId, 5, index, bindings)};
    };
    const std::vector<std::pair<int, QString>> cases = {
        {1, QStringLiteral("docsDevSwServer")}, {2, QStringLiteral("docsDevSwFilename")},
        {3, QStringLiteral("docsDevSwAdminStatus")}, {0, QStringLiteral("Index : 0")},
    };
    for (const auto &[errorIndex, named] : cases) {
        SCOPED_TRACE(errorIndex);
        index = errorIndex;
        Page page(CCmMultiSetOwner::Operation::Download);
        CCmMultiSetObj set(&page);
        const QStringList target = relay.target().split(u':');
        set.SetTarget(entryFor(target[0], target[1].toUShort(), kAnswers));
        ASSERT_TRUE(set.SetObjects(kDownload));
        set.SetDownloadValues(QStringLiteral("10.1.0.251"), QStringLiteral("image-2.1.8.bin"));
        ASSERT_EQ(set.Send(), SNMP_CLASS_SUCCESS);
        settle(page.told);
        EXPECT_EQ(page.told.value(1),
                  QStringLiteral("message: SNMP Error occured while setting %1 ,Error Status 5 , Error index %2 for CM : %3 ")
                      .arg(named)
                      .arg(errorIndex)
                      .arg(target[0]));
    }
}

// A SET that cannot go out tells the page so, with the reason, and reaches no agent.
TEST_F(MultiSet, ASetThatCannotGoOutSaysWhy)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("10.1.0"), QStringLiteral("'10.1.0' is not an IP address")},
        {QStringLiteral("cm.example"), QStringLiteral("'cm.example' is not an IP address")},
        {QString(), QStringLiteral("no address is known")},
        {QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0 is the address of no device")},
    };
    for (const auto &[address, why] : cases) {
        SCOPED_TRACE(address.toStdString());
        Page page(CCmMultiSetOwner::Operation::Reboot);
        CCmMultiSetObj set(&page);
        CCmEntry modem = entryFor(*answering);
        modem.SetIPAddress(address);
        set.SetTarget(modem);
        ASSERT_TRUE(set.SetObjects({QStringLiteral("docsDevResetNow")}));
        set.SetResetValue();
        EXPECT_NE(set.Send(), SNMP_CLASS_SUCCESS);
        EXPECT_EQ(set.GetNotSentReason(), why);
        settle(page.told);
        ASSERT_EQ(page.told.size(), 2) << page.told.join('\n').toStdString();
        EXPECT_EQ(page.told[0], QStringLiteral("message: SNMP request to CM : %1 could not be sent: %2").arg(address, why));
        EXPECT_TRUE(page.told[1].endsWith(": Request not sent")) << page.told[1].toStdString();
    }
    EXPECT_TRUE(answering->events().isEmpty());
}

// The agent takes the three download objects with their types (a binding of another type than the
// object's is refused whole), set with the write community.
TEST_F(MultiSet, TheAgentTakesTheDownloadObjectsWithTheirTypes)
{
    Page page(CCmMultiSetOwner::Operation::Download);
    CCmMultiSetObj set(&page);
    set.SetTarget(entryFor(*answering));
    ASSERT_TRUE(set.SetObjects(kDownload));
    set.SetDownloadValues(QStringLiteral("10.1.0.251"), QStringLiteral("image-2.1.8.bin"));
    ASSERT_EQ(set.Send(), SNMP_CLASS_SUCCESS);
    settle(page.told);
    ASSERT_EQ(page.told.value(0), QStringLiteral("row %1: Download Started").arg(answering->address()));
    EXPECT_EQ(answering->events(), (QStringList{"set 1.3.6.1.2.1.69.1.3.1.0 10.1.0.251",
                                                "set 1.3.6.1.2.1.69.1.3.2.0 image-2.1.8.bin",
                                                "set 1.3.6.1.2.1.69.1.3.3.0 1"}));
    const ToolResult got = runTool(QStringLiteral("snmpget"),
                                   {QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("qorvex"),
                                    QStringLiteral("-On"), answering->target(), QStringLiteral("1.3.6.1.2.1.69.1.3.1.0"),
                                    QStringLiteral("1.3.6.1.2.1.69.1.3.2.0"), QStringLiteral("1.3.6.1.2.1.69.1.3.3.0")});
    EXPECT_EQ(got.text().split(u'\n', Qt::SkipEmptyParts),
              (QStringList{".1.3.6.1.2.1.69.1.3.1.0 = IpAddress: 10.1.0.251",
                           ".1.3.6.1.2.1.69.1.3.2.0 = STRING: \"image-2.1.8.bin\"",
                           ".1.3.6.1.2.1.69.1.3.3.0 = INTEGER: 1"}))
        << got.text().toStdString();

    // The reset and a plain integer go as INTEGER too.
    page.told.clear();
    ASSERT_TRUE(set.SetObjects({QStringLiteral("docsDevResetNow")}));
    set.SetResetValue();
    ASSERT_EQ(set.Send(), SNMP_CLASS_SUCCESS);
    settle(page.told);
    EXPECT_EQ(answering->events().value(3), QStringLiteral("set 1.3.6.1.2.1.69.1.1.3.0 1"));
}

// More than ten names are refused and nothing reaches the agent, yet the owner hears once that the
// SET was not sent, and why; a SET with no binding likewise.
TEST_F(MultiSet, AtMostTenBindingsAndStillOneOutcome)
{
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("docsDevResetNow");
    const std::vector<std::pair<QStringList, QString>> cases = {
        {eleven, QStringLiteral("a SET carries at most 10 objects, not 11")},
        {QStringList(), QStringLiteral("it names no object")},
    };
    for (const auto &[names, why] : cases) {
        SCOPED_TRACE(names.size());
        Page page(CCmMultiSetOwner::Operation::Reboot);
        CCmMultiSetObj set(&page);
        set.SetTarget(entryFor(*answering));
        EXPECT_EQ(set.SetObjects(names), names.size() <= CCmMultiSetObj::kMaxBindings);
        EXPECT_EQ(set.GetBindingCount(), 0);
        set.SetResetValue();
        EXPECT_NE(set.Send(), SNMP_CLASS_SUCCESS);
        settle(page.told);
        EXPECT_EQ(page.told, (QStringList{QStringLiteral("message: SNMP request to CM : %1 could not be sent: %2")
                                              .arg(answering->address(), why),
                                          QStringLiteral("row %1: Request not sent").arg(answering->address())}));
    }
    EXPECT_TRUE(answering->events().isEmpty());

    // Ten go, all in one datagram: a modem played by the test counts them.
    QUdpSocket modem;
    ASSERT_TRUE(modem.bind(QHostAddress(SimPeer::nextAddress(base, 2)), 0)) << modem.errorString().toStdString();
    for (const bool played : {true, false}) {
        SCOPED_TRACE(played ? "played modem" : "agent");
        Page page(CCmMultiSetOwner::Operation::Reboot);
        CCmMultiSetObj set(&page);
        set.SetTarget(played ? entryFor(modem.localAddress().toString(), modem.localPort(), kSilent)
                             : entryFor(*answering));
        ASSERT_TRUE(set.SetObjects(eleven.mid(1)));
        set.SetResetValue();
        ASSERT_EQ(set.Send(), SNMP_CLASS_SUCCESS);
        settle(page.told);
        if (played) {
            ASSERT_TRUE(modem.hasPendingDatagrams());
            EXPECT_EQ(snmpwire::parse(modem.receiveDatagram().data()).oids.size(), 10);
            continue;
        }
        // Only binding 0 has a value; the agent refuses the second, which carries none. Its answer
        // is told once.
        const QString address = answering->address();
        EXPECT_EQ(page.told, (QStringList{QStringLiteral("row %1: SNMP Error occurred ").arg(address),
                                          QStringLiteral("message: SNMP Error occured while setting docsDevResetNow "
                                                         ",Error Status 3 , Error index 2 for CM : %1 ")
                                              .arg(address)}));
    }
    EXPECT_TRUE(answering->events().isEmpty());
}

// The target's time-out and retries are the modem entry's: with two retries a silent modem gets the
// SET three times, then the owner hears the time-out once. The modem is asked on [SNMP] CmPort.
TEST_F(MultiSet, ASilentModemIsAskedAsOftenAsItsRetriesSay)
{
    QUdpSocket modem;
    ASSERT_TRUE(modem.bind(QHostAddress(SimPeer::nextAddress(base, 2)), 0)) << modem.errorString().toStdString();
    Page page(CCmMultiSetOwner::Operation::Reboot);
    CCmMultiSetObj set(&page);
    set.SetTarget(entryFor(modem.localAddress().toString(), modem.localPort(), kSilent, 2));
    ASSERT_TRUE(set.SetObjects({QStringLiteral("docsDevResetNow")}));
    set.SetResetValue();
    ASSERT_EQ(set.Send(), SNMP_CLASS_SUCCESS);
    settle(page.told);
    EXPECT_EQ(page.told.value(1), QStringLiteral("row %1: Unable to reach CM").arg(modem.localAddress().toString()));
    int datagrams = 0;
    while (modem.hasPendingDatagrams()) {
        modem.receiveDatagram();
        ++datagrams;
    }
    EXPECT_EQ(datagrams, 3);
    EXPECT_EQ(page.told.size(), 2);
}

// Nothing reaches an owner that is gone, nor anyone after the object is deleted.
TEST_F(MultiSet, NothingReachesAGoneOwnerOrComesFromADeletedObject)
{
    auto window = std::make_unique<Window>();
    {
        CCmMultiSetObj set(window.get());
        set.SetTarget(entryFor(*answering));
        ASSERT_TRUE(set.SetObjects({QStringLiteral("docsDevResetNow")}));
        set.SetResetValue();
        ASSERT_EQ(set.Send(), SNMP_CLASS_SUCCESS);
        CCmMultiSetObj unsent(window.get());
        unsent.Send(); // no binding: its outcome is queued, and dies with the object
    }
    // Until the agent has answered whatever reached it before.
    ASSERT_TRUE(awaitEarlierAnswers(*answering, QStringLiteral("qorvex")));
    EXPECT_TRUE(window->told.isEmpty()) << window->told.join('\n').toStdString();

    auto page = std::make_unique<Page>(CCmMultiSetOwner::Operation::Reboot);
    CCmMultiSetObj set(page.get());
    set.SetTarget(entryFor(*answering));
    ASSERT_TRUE(set.SetObjects({QStringLiteral("docsDevResetNow")}));
    set.SetResetValue();
    const qsizetype taken = answering->events().size();
    ASSERT_EQ(set.Send(), SNMP_CLASS_SUCCESS);
    page.reset();
    // The answer arrives for nobody: the agent took the SET, and a later request's answer came back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answering->events().size() == taken + 1; }, 10000));
    ASSERT_TRUE(awaitEarlierAnswers(*answering, QStringLiteral("qorvex")));
    EXPECT_EQ(set.GetAnsweredAddress(), QString());
}

} // namespace
