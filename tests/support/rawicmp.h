// A raw ICMP socket of a test's own, on loopback only: a sender of crafted echo replies from a
// loopback address (it takes no copy of what reaches the host), or a watcher with room for every
// echo reply the host receives. Needs root or CAP_NET_RAW; IsOpen() says whether it got them.
#pragma once

#include "platform/icmpecho.h"

#include <QByteArray>
#include <QDir>
#include <QtEndian>

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

class RawIcmp
{
public:
    static RawIcmp Sender(quint32 from) { return RawIcmp(from); }
    static RawIcmp Watcher() { return RawIcmp(0); }
    RawIcmp(RawIcmp &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    RawIcmp(const RawIcmp &) = delete;
    RawIcmp &operator=(const RawIcmp &) = delete;
    ~RawIcmp()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }

    // The raw ICMP sockets this process has open.
    static std::set<int> OpenSockets()
    {
        std::set<int> out;
        for (const QString &name :
             QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
            const int fd = name.toInt();
            int type = 0, protocol = 0;
            socklen_t size = sizeof type;
            if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_RAW)
                continue;
            size = sizeof protocol;
            if (::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) == 0
                && protocol == IPPROTO_ICMP)
                out.insert(fd);
        }
        return out;
    }

    // Echo replies to 127.0.0.1 with the identifier and sequence; how many went out.
    int SendReplies(int count, quint16 identifier, quint16 sequence)
    {
        QByteArray reply(9, '\0');
        qToBigEndian<quint16>(identifier, reply.data() + 4);
        qToBigEndian<quint16>(sequence, reply.data() + 6);
        reply[8] = 'h';
        qToBigEndian<quint16>(IcmpEcho::Checksum(reply), reply.data() + 2);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int sent = 0;
        for (int i = 0; i < count; ++i)
            if (::sendto(m_fd, reply.constData(), size_t(reply.size()), 0,
                         reinterpret_cast<sockaddr *>(&to), sizeof to)
                > 0)
                ++sent;
        return sent;
    }

    // The next echo reply from the host, as its identifier and sequence; false when none came
    // within the wait.
    bool NextReplyFrom(quint32 host, quint16 &identifier, quint16 &sequence, int waitMs = 30000)
    {
        char buffer[1024];
        for (;;) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, waitMs) <= 0)
                return false;
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            const ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, 0,
                                           reinterpret_cast<sockaddr *>(&sender), &length);
            if (got < 28 || ntohl(sender.sin_addr.s_addr) != host)
                continue;
            const auto *icmp = reinterpret_cast<const uchar *>(buffer) + (buffer[0] & 0x0f) * 4;
            if (icmp + 8 > reinterpret_cast<const uchar *>(buffer) + got)
                continue;
            identifier = qFromBigEndian<quint16>(icmp + 4);
            sequence = qFromBigEndian<quint16>(icmp + 6);
            return true;
        }
    }

    // Waits until count replies from the host with the identifier have come in: by then every raw
    // socket of the host has been offered each of them.
    bool Saw(int count, quint32 host, quint16 identifier)
    {
        quint16 id = 0, sequence = 0;
        while (count > 0 && NextReplyFrom(host, id, sequence))
            count -= id == identifier ? 1 : 0;
        return count == 0;
    }

private:
    explicit RawIcmp(quint32 from) : m_fd(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP))
    {
        icmp_filter filter{};
        filter.data = from ? ~0u : ~1u; // a sender takes nothing, a watcher echo replies alone
        const int room = 64 * 1024 * 1024;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from);
        if (m_fd >= 0
            && (::setsockopt(m_fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0
                || (from && ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
                || (!from
                    && ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int m_fd = -1;
};
