// Device discovery against simulated CTVs answering on the loopback broadcast: the request bytes,
// the devices listed once each, the assign that carries the chosen device's own value, the
// datagrams that are no device's answer, and the echo that only the device itself may send.
#include "comm/snmpsession.h"
#include "operations/autodiscovery.h"
#include "operations/discoveryanswers.h"
#include "support/snmptest.h"
#include "support/testports.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <vector>

using discoverytest::echoOf;
using discoverytest::findReply;
using sessiontest::waitFor;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The local addresses of this machine's UDP sockets on the port.
QStringList udpAddressesOn(quint16 port)
{
    QStringList out;
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return {QStringLiteral("no /proc/net/udp")};
    for (const QByteArray &line : table.readAll().split('\n').mid(1)) {
        const QList<QByteArray> local = line.simplified().split(' ').value(1).split(':');
        if (local.size() == 2 && local[1].toUInt(nullptr, 16) == port)
            out << QHostAddress(ntohl(local[0].toUInt(nullptr, 16))).toString();
    }
    return out;
}

// A host on the segment: all it sends comes from one address and port of its own.
class Host
{
public:
    explicit Host(const char *address)
    {
        m_socket.bind(QHostAddress(QString::fromLatin1(address)), 0);
    }
    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    void send(const QByteArray &datagram, quint16 port)
    {
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
    }

private:
    QUdpSocket m_socket;
};

// The lines written to the trace log while it lives.
struct TraceLog
{
    TraceLog()
    {
        SnmpSession::SetTraceLogWriter([this](const QString &line) { lines << line; });
    }
    ~TraceLog() { SnmpSession::SetTraceLogWriter({}); }
    QStringList lines;
};

struct Recorder : CDiscoveryObserver
{
    void OnDeviceFound(const QString &mac) override { found << mac; }
    void OnAssignConfirmed() override { ++confirmed; }
    void OnListFull() override { ++full; }
    QStringList found;
    int confirmed = 0;
    int full = 0;
};

class AutoDiscovery : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(QStringLiteral("[Discovery]\nPort=%1\n").arg(port).toLatin1());
    }
    // A simulated CTV answering discovery on the loopback broadcast of the test's port.
    std::unique_ptr<SimPeer> startDevice(const QString &mac, quint32 value)
    {
        auto peer = std::make_unique<SimPeer>(
            SimPeer::Options().discovery(QString::fromLatin1(kTestDiscoveryAddress), port).mac(mac).discoveryValue(value));
        EXPECT_TRUE(peer->isReady()) << peer->error().toStdString();
        return peer;
    }
    // Sends a datagram to the console's discovery socket, as the device answers.
    void answer(const QByteArray &datagram) { device.send(datagram, port); }

    // The devices' and the console's discovery port, which no other test program uses meanwhile.
    const ReservedPort reserved;
    const quint16 port = reserved.port();
    Host device{"127.0.4.39"};
};

TEST(DiscoveryBytes, FindAndAssignAreTheProtocolsNinetySixBytes)
{
    const QByteArray find = hex("DEADFACE 0001 FFFF 00000000 00000000 00000000 202020202020 2020") + QByteArray(68, '\0');
    EXPECT_EQ(discovery::FindRequest().toHex(' '), find.toHex(' '));
    // The value goes back little-endian; the community is padded with zero bytes.
    const QByteArray assign = discovery::AssignRequest(0xA1B2C3D4, 0x0A010105, 0xFFFFFF00,
                                                       {0x02, 0x00, 0x5E, 0x10, 0x20, 0xFF}, "private");
    QByteArray expected = hex("DEADFACE 0002 FFFF D4C3B2A1 0A010105 FFFFFF00 02005E1020FF 2020") + "private";
    expected += QByteArray(96 - expected.size(), '\0');
    EXPECT_EQ(assign.toHex(' '), expected.toHex(' '));
}

TEST(DiscoveryBytes, OnlyADevicesNinetySixByteAnswerIsRead)
{
    QByteArray reply = discovery::FindRequest();
    qToBigEndian<quint16>(0, reply.data() + 6);
    qToBigEndian<quint32>(0x01020304, reply.data() + 8);
    const auto parsed = discovery::ParseReply(reply.constData(), reply.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->value, 0x01020304u);
    struct Case
    {
        const char *what;
        QByteArray datagram;
    } cases[] = {
        {"empty", QByteArray()},
        {"short", reply.left(95)},
        {"long", reply + '\0'},
        {"a request (marker 0xFFFF)", discovery::FindRequest()},
        {"wrong magic", QByteArray(reply).replace(0, 4, hex("DEADFACF"))},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(discovery::ParseReply(c.datagram.constData(), c.datagram.size())) << c.what;
    EXPECT_EQ(discovery::MacText({0x02, 0x0a, 0, 0xff, 0x10, 1}), "02 0A 00 FF 10 01");
}

TEST_F(AutoDiscovery, TwoDevicesAreListedAndEachAssignCarriesTheChosenDevicesOwnValue)
{
    auto first = startDevice("02:00:00:00:00:01", 0x11223344);
    auto second = startDevice("02:00:00:00:00:02", 0xA1B2C3D4);
    ASSERT_TRUE(first->isReady() && second->isReady());
    Recorder seen;
    CAutoDiscovery d(&seen);
    ASSERT_EQ(d.Find(), 1);
    // Asking by the loopback broadcast, the console listens on loopback only.
    const QStringList listening = udpAddressesOn(port);
    EXPECT_TRUE(listening.contains("127.0.0.1")) << listening.join(' ').toStdString();
    EXPECT_EQ(listening.filter(QRegularExpression("^127\\.")), listening);
    ASSERT_TRUE(waitFor([&] { return seen.found.size() == 2; })) << seen.found.join(", ").toStdString();
    EXPECT_EQ(d.GetState(), CAutoDiscovery::FindSent);
    EXPECT_EQ(QSet<QString>(seen.found.begin(), seen.found.end()),
              (QSet<QString>{"02 00 00 00 00 01", "02 00 00 00 00 02"}));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    // Each device echoes only an assign with its own value: both are confirmed, whichever answered last.
    for (const auto &[mac, address] : {std::pair{"02 00 00 00 00 01", "127.0.0.2"}, std::pair{"02 00 00 00 00 02", "127.0.0.3"}}) {
        SCOPED_TRACE(mac);
        const int before = seen.confirmed;
        ASSERT_EQ(d.Assign(QString::fromLatin1(mac), QString::fromLatin1(address), "255.0.0.0", "private"), 1);
        EXPECT_EQ(d.GetState(), CAutoDiscovery::AssignSent);
        ASSERT_TRUE(waitFor([&] { return seen.confirmed == before + 1; }));
        EXPECT_EQ(d.GetState(), CAutoDiscovery::Confirmed);
        EXPECT_EQ(appState().currentDeviceIp, address);
        EXPECT_EQ(appState().currentCommunity, "private");
    }
    // A second find goes out on the same socket and lists nobody twice.
    const quint16 local = d.LocalPort();
    ASSERT_EQ(d.Find(), 1);
    EXPECT_EQ(d.LocalPort(), local);
    QTest::qWait(300);
    EXPECT_EQ(seen.found.size(), 2);
}

TEST_F(AutoDiscovery, AnEchoThatDiffersInAnyFieldConfirmsNothing)
{
    Recorder seen;
    CAutoDiscovery d(&seen);
    ASSERT_EQ(d.Find(), 1);
    answer(findReply({2, 0, 0, 0, 0, 5}, 7));
    ASSERT_TRUE(waitFor([&] { return seen.found.size() == 1; }));
    appState().currentDeviceIp = "unchanged";
    ASSERT_EQ(d.Assign("02 00 00 00 00 05", "127.0.0.2", "255.0.0.0", "private"), 1);
    const QByteArray sent = discovery::AssignRequest(7, 0x7F000002, 0xFF000000, {2, 0, 0, 0, 0, 5}, "private");
    auto echo = [&](int offset, char byte) {
        QByteArray e = echoOf(sent);
        if (offset >= 0)
            e[offset] = byte;
        return e;
    };
    // Wrong address, netmask, MAC, community; a find reply; then the true echo.
    for (const QByteArray &wrong : {echo(15, 3), echo(19, 1), echo(25, 6), echo(28, 'P'), echo(5, 1)})
        answer(wrong);
    QTest::qWait(200);
    EXPECT_EQ(seen.confirmed, 0);
    EXPECT_EQ(appState().currentDeviceIp, "unchanged");
    answer(echo(-1, 0));
    EXPECT_TRUE(waitFor([&] { return seen.confirmed == 1; }));
}

// The echo carries nothing another host on the segment could not copy: only the host and port that
// answered the find confirm. Others are traced, and the wait goes on.
TEST_F(AutoDiscovery, OnlyTheDevicesOwnEchoConfirms)
{
    ASSERT_TRUE(device.isBound());
    Recorder seen;
    CAutoDiscovery d(&seen);
    ASSERT_EQ(d.Find(), 1);
    const discovery::Mac mac{2, 0, 0, 0, 0, 6};
    answer(findReply(mac, 9));
    ASSERT_TRUE(waitFor([&] { return seen.found.size() == 1; }));
    appState().currentDeviceIp = "unchanged";
    appState().currentCommunity = "unchanged";
    TraceLog trace;
    ASSERT_EQ(d.Assign("02 00 00 00 00 06", "127.0.0.2", "255.0.0.0", "private"), 1);
    const QByteArray echo =
        echoOf(discovery::AssignRequest(9, 0x7F000002, 0xFF000000, mac, "private"));
    struct Forger
    {
        const char *what;
        Host host;
    } forgers[] = {
        {"another host", Host("127.0.4.40")},
        {"another port of the device's address", Host("127.0.4.39")},
    };
    for (Forger &f : forgers) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(f.host.isBound());
        const qsizetype before = trace.lines.size();
        f.host.send(echo, port);
        ASSERT_TRUE(waitFor([&] { return trace.lines.size() == before + 1 || seen.confirmed; }));
        EXPECT_EQ(seen.confirmed, 0);
        EXPECT_EQ(d.GetState(), CAutoDiscovery::AssignSent);
        EXPECT_EQ(appState().currentDeviceIp, "unchanged");
        EXPECT_EQ(appState().currentCommunity, "unchanged");
    }
    ASSERT_EQ(trace.lines.size(), 2) << trace.lines.join("").toStdString();
    EXPECT_TRUE(trace.lines[0].startsWith(
        "Discovery: the confirmation for 02 00 00 00 00 06 from 127.0.4.40:"))
        << trace.lines[0].toStdString();
    EXPECT_TRUE(trace.lines[0].contains(QStringLiteral("device answered from 127.0.4.39:")))
        << trace.lines[0].toStdString();
    EXPECT_FALSE(trace.lines.join("").contains("private"));
    answer(echo);
    ASSERT_TRUE(waitFor([&] { return seen.confirmed == 1; }));
    EXPECT_EQ(d.GetState(), CAutoDiscovery::Confirmed);
    EXPECT_EQ(appState().currentDeviceIp, "127.0.0.2");
    EXPECT_EQ(appState().currentCommunity, "private");
}

// The device's MAC is seen in its own broadcasts, so another host may answer a find for it too.
// Whichever answered first, neither takes the other's place: the assignment is refused, naming
// both, and no echo confirms it. The device itself may answer again, from another port too.
TEST_F(AutoDiscovery, AMacAnsweredByTwoHostsIsNotAssigned)
{
    ASSERT_TRUE(device.isBound());
    Host devicesOtherPort{"127.0.4.39"}, other{"127.0.4.40"};
    ASSERT_TRUE(devicesOtherPort.isBound() && other.isBound());
    Host *const hosts[] = {&device, &devicesOtherPort, &other};
    enum { Device, DevicesOtherPort, Other, Nobody = -1 };
    struct Answer
    {
        int host;
        quint32 value;
    };
    struct Case
    {
        const char *what;
        std::vector<Answer> answers; // to the find, in order
        int confirmedBy;             // the host whose echo confirms
        const char *refusedNaming; // the addresses the refusal names; none when it confirms
    } cases[] = {
        {"the device alone", {{Device, 9}}, Device, nullptr},
        {"the device, again from another port", {{Device, 9}, {DevicesOtherPort, 10}}, DevicesOtherPort, nullptr},
        {"the device, then another host", {{Device, 9}, {Other, 10}}, Nobody, "127.0.4.39 and 127.0.4.40"},
        {"another host, then the device", {{Other, 10}, {Device, 9}}, Nobody, "127.0.4.40 and 127.0.4.39"},
    };
    const QString refusal = QStringLiteral(
        "Two hosts answered for the MAC address 02 00 00 00 00 07: %1. No address is assigned, because the Cable "
        "Tovrinhubline cannot be told apart from the other host. Make sure only the device answers, then click Back "
        "to search again.");
    const discovery::Mac mac{2, 0, 0, 0, 0, 7};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Recorder seen;
        CAutoDiscovery d(&seen);
        ASSERT_EQ(d.Find(), 1);
        for (const Answer &a : c.answers)
            hosts[a.host]->send(findReply(mac, a.value), port);
        // Datagrams to one socket are read in the order they were sent: once a later one is listed
        // (or an echo confirmed), the earlier ones have been read.
        const auto readAll = [&](Host *from, quint8 marker) {
            from->send(findReply({4, 0, 0, 0, 0, marker}, 0), port);
            return waitFor([&] {
                return seen.found.contains(discovery::MacText({4, 0, 0, 0, 0, marker})) || seen.confirmed;
            });
        };
        ASSERT_TRUE(readAll(hosts[c.answers.back().host], 1));
        EXPECT_EQ(seen.found.count("02 00 00 00 00 07"), 1);
        clearRecordedMessageBoxes();
        appState().currentDeviceIp = "unchanged";
        const int sent = d.Assign("02 00 00 00 00 07", "127.0.0.2", "255.0.0.0", "private");
        const QList<MessageBoxCall> boxes = recordedMessageBoxes();
        if (c.refusedNaming) {
            EXPECT_EQ(sent, 0);
            EXPECT_EQ(boxTexts(), QStringList{refusal.arg(QLatin1String(c.refusedNaming))});
            EXPECT_EQ(boxes.value(0).style & 0xF0, MB_ICONEXCLAMATION);
        } else {
            EXPECT_EQ(sent, 1);
            EXPECT_TRUE(boxes.isEmpty()) << boxTexts().join('\n').toStdString();
        }
        if (c.confirmedBy == Nobody) {
            // Each host echoes the assign with its own value.
            for (const Answer &a : c.answers)
                hosts[a.host]->send(
                    echoOf(discovery::AssignRequest(a.value, 0x7F000002, 0xFF000000, mac, "private")), port);
            EXPECT_TRUE(readAll(&other, 2));
            EXPECT_EQ(seen.confirmed, 0);
            EXPECT_NE(d.GetState(), CAutoDiscovery::Confirmed);
            EXPECT_EQ(appState().currentDeviceIp, "unchanged");
            continue;
        }
        const quint32 value = d.GetDeviceValue("02 00 00 00 00 07").value_or(0);
        EXPECT_EQ(value, c.answers.back().value);
        hosts[c.confirmedBy]->send(echoOf(discovery::AssignRequest(value, 0x7F000002, 0xFF000000, mac, "private")),
                                   port);
        ASSERT_TRUE(waitFor([&] { return seen.confirmed == 1; }));
        EXPECT_EQ(d.GetState(), CAutoDiscovery::Confirmed);
        EXPECT_EQ(appState().currentDeviceIp, "127.0.0.2");
    }
}

TEST_F(AutoDiscovery, DuplicatesAndDatagramsThatAreNoAnswerAreIgnoredAndTheListEndsAt256)
{
    Recorder seen;
    CAutoDiscovery d(&seen);
    ASSERT_EQ(d.Find(), 1);
    const QByteArray one = findReply({2, 0, 0, 0, 1, 1}, 1);
    const QByteArray again = findReply({2, 0, 0, 0, 1, 1}, 2);
    for (const QByteArray &datagram : {one, again, QByteArray(), one.left(95), one + "x", QByteArray(1000, 'x'),
                                       discovery::FindRequest()})
        answer(datagram);
    answer(findReply({2, 0, 0, 0, 1, 2}, 3));
    ASSERT_TRUE(waitFor([&] { return seen.found.size() == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(seen.found, (QStringList{"02 00 00 00 01 01", "02 00 00 00 01 02"}));
    // A device that answers again keeps its place with the value it answered last.
    EXPECT_EQ(d.GetDeviceValue("02 00 00 00 01 01"), 2u);
    EXPECT_TRUE(boxTexts().isEmpty());
    for (int i = 0; i < 300; ++i) {
        d.OnDatagram(findReply({4, 0, 0, 0, quint8(i >> 8), quint8(i)}, 0).constData(), 96,
                     QHostAddress::LocalHost, 6667);
        EXPECT_EQ(seen.full, i < discovery::kMaxDevices - 2 ? 0 : 1) << i;
    }
    EXPECT_EQ(d.GetDeviceCount(), discovery::kMaxDevices);
    EXPECT_EQ(seen.found.size(), discovery::kMaxDevices);
    // A listed device answering again is no overflow; the next find that overflows is told again.
    d.OnDatagram(one.constData(), 96, QHostAddress::LocalHost, 6667);
    ASSERT_EQ(d.Find(), 1);
    d.OnDatagram(one.constData(), 96, QHostAddress::LocalHost, 6667);
    EXPECT_EQ(seen.full, 1);
    d.OnDatagram(findReply({5, 0, 0, 0, 0, 1}, 0).constData(), 96, QHostAddress::LocalHost, 6667);
    d.OnDatagram(findReply({5, 0, 0, 0, 0, 2}, 0).constData(), 96, QHostAddress::LocalHost, 6667);
    EXPECT_EQ(seen.full, 2);
}

TEST_F(AutoDiscovery, ABadDiscoverySettingIsToldAndNothingIsSent)
{
    for (const char *settings : {"[Discovery]\nPort=70000\n", "[Discovery]\nAddress=127.255.255.255\nPort=x\n"}) {
        SCOPED_TRACE(settings);
        useProgramFolder(settings);
        CAutoDiscovery d;
        EXPECT_EQ(d.Find(), 0);
        EXPECT_FALSE(d.HasSocket());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith("[Discovery] Port")) << boxTexts()[0].toStdString();
    }
}

} // namespace
