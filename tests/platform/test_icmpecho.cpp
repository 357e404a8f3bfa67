// ICMP echo: which received datagrams count as the reply to a request, the checksum of the
// requests a raw socket sends, and other hosts' echo replies on loopback while an echo waits.
#include "peers/peers.h"
#include "platform/icmpecho.h"
#include "support/rawicmp.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr quint32 kHost = 0x7f000002u; // 127.0.0.2
constexpr quint16 kId = 0x1234;
constexpr quint16 kSeq = 7;

QByteArray icmp(quint8 type, quint16 id, quint16 seq)
{
    QByteArray b(9, '\0');
    b[0] = char(type);
    qToBigEndian<quint16>(id, b.data() + 4);
    qToBigEndian<quint16>(seq, b.data() + 6);
    b[8] = 'h';
    return b;
}

// An IPv4 header of headerWords 32-bit words (options zero) from the source, before the payload.
QByteArray ip(const QByteArray &payload, quint32 source, int headerWords = 5, quint8 protocol = 1)
{
    QByteArray b(headerWords * 4, '\0');
    b[0] = char(0x40 | headerWords);
    b[9] = char(protocol);
    qToBigEndian<quint32>(source, b.data() + 12);
    qToBigEndian<quint32>(0x7f000001u, b.data() + 16);
    return b + payload;
}

TEST(IcmpEcho, OnlyTheMatchingEchoReplyCounts)
{
    using K = IcmpEcho::Kind;
    const struct
    {
        const char *name;
        QByteArray datagram;
        K kind;
        quint32 from;
        bool reply;
    } cases[] = {
        {"raw reply", ip(icmp(0, kId, kSeq), kHost), K::RawSocket, kHost, true},
        {"raw reply after IP options", ip(icmp(0, kId, kSeq), kHost, 7), K::RawSocket, kHost, true},
        {"our own request seen on loopback", ip(icmp(8, kId, kSeq), kHost), K::RawSocket, kHost, false},
        {"another identifier", ip(icmp(0, kId + 1, kSeq), kHost), K::RawSocket, kHost, false},
        {"an earlier sequence", ip(icmp(0, kId, kSeq - 1), kHost), K::RawSocket, kHost, false},
        {"another sender", ip(icmp(0, kId, kSeq), 0x7f000003u), K::RawSocket, 0x7f000003u, false},
        {"header source differs", ip(icmp(0, kId, kSeq), 0x7f000003u), K::RawSocket, kHost, false},
        {"not ICMP", ip(icmp(0, kId, kSeq), kHost, 5, 17), K::RawSocket, kHost, false},
        {"header longer than datagram", QByteArray(1, char(0x4f)) + ip(icmp(0, kId, kSeq), kHost).mid(1), K::RawSocket,
         kHost, false},
        {"ICMP part cut short", ip(icmp(0, kId, kSeq), kHost).left(26), K::RawSocket, kHost, false},
        {"IP header cut short", ip(icmp(0, kId, kSeq), kHost).left(12), K::RawSocket, kHost, false},
        {"not IPv4", QByteArray(1, char(0x65)) + ip(icmp(0, kId, kSeq), kHost).mid(1), K::RawSocket, kHost, false},
        {"ping socket reply", icmp(0, kId, kSeq), K::PingSocket, kHost, true},
        {"ping socket, another sequence", icmp(0, kId, kSeq + 1), K::PingSocket, kHost, false},
        {"ping socket, another sender", icmp(0, kId, kSeq), K::PingSocket, 0x7f000003u, false},
        {"ping socket, short", icmp(0, kId, kSeq).left(7), K::PingSocket, kHost, false},
        {"ping socket, unreachable message", icmp(3, kId, kSeq), K::PingSocket, kHost, false},
        {"empty", QByteArray(), K::PingSocket, kHost, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IcmpEcho::IsReplyTo(c.datagram, c.kind, c.from, kHost, kId, kSeq), c.reply) << c.name;
}

TEST(IcmpEcho, ChecksumIsTheInternetChecksum)
{
    // RFC 1071's example: the one's complement sum is 0xddf2.
    EXPECT_EQ(IcmpEcho::Checksum(QByteArray::fromHex("0001f203f4f5f6f7")), 0x220d);
    // An odd length pads with a zero byte; a packet with its checksum in place sums to zero.
    QByteArray request = icmp(8, kId, kSeq);
    qToBigEndian<quint16>(IcmpEcho::Checksum(request), request.data() + 2);
    EXPECT_EQ(IcmpEcho::Checksum(request), 0);
}

class IcmpEchoAmongForeignReplies : public ::testing::TestWithParam<SilentNetwork::Sockets>
{};

// Other hosts' echo replies, far more than a socket's queue holds, come in while the console's
// socket is open; then the host pinged answers. The echo still gets its reply, over either
// socket. With the host silent, replies that differ from the awaited one only in their identifier
// are not taken for it.
TEST_P(IcmpEchoAmongForeignReplies, GetsItsOwnReplyAndNoOther)
{
    RUN_IN_SILENT_NETWORK(GetParam());
    IcmpEcho echo;
    ASSERT_EQ(echo.SocketKind(), GetParam() == SilentNetwork::Sockets::Raw
                                     ? IcmpEcho::Kind::RawSocket
                                     : IcmpEcho::Kind::PingSocket);
    RawIcmp watcher = RawIcmp::Watcher();
    RawIcmp sender = RawIcmp::Sender(kHost);
    ASSERT_TRUE(watcher.IsOpen() && sender.IsOpen());

    ASSERT_EQ(echo.Echo(kHost, "h", 5000), IcmpEcho::Result::Reply);
    quint16 ours = 0, sequence = 0;
    ASSERT_TRUE(watcher.NextReplyFrom(kHost, ours, sequence));
    const quint16 foreign = ours ^ 0x8000;

    // What the next request will carry, from the host it goes to, in another identifier.
    constexpr int kBurst = 5000;
    ASSERT_EQ(sender.SendReplies(kBurst, foreign, quint16(sequence + 1)), kBurst);
    ASSERT_TRUE(watcher.Saw(kBurst, kHost, foreign));
    EXPECT_EQ(echo.Echo(kHost, "h", 5000), IcmpEcho::Result::Reply);

    QFile ignore(QStringLiteral("/proc/sys/net/ipv4/icmp_echo_ignore_all")); // this namespace's own
    if (!ignore.open(QIODevice::WriteOnly) || ignore.write("1\n") != 2 || !ignore.flush())
        GTEST_SKIP() << "the namespace's echo answers cannot be turned off";
    ASSERT_EQ(sender.SendReplies(16, foreign, quint16(sequence + 2)), 16);
    ASSERT_TRUE(watcher.Saw(16, kHost, foreign));
    EXPECT_EQ(echo.Echo(kHost, "h", 300), IcmpEcho::Result::NoReply);
}

INSTANTIATE_TEST_SUITE_P(Sockets, IcmpEchoAmongForeignReplies,
                         ::testing::Values(SilentNetwork::Sockets::Raw,
                                           SilentNetwork::Sockets::Ping),
                         [](const auto &info) {
                             return std::string(info.param == SilentNetwork::Sockets::Raw ? "Raw"
                                                                                          : "Ping");
                         });

} // namespace
