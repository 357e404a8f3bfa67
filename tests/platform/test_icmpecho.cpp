// ICMP echo: which received datagrams count as the reply to a request, and the checksum of the
// requests a raw socket sends.
#include "platform/icmpecho.h"

#include <QtEndian>
#include <gtest/gtest.h>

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

} // namespace
