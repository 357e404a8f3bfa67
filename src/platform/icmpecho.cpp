#include "platform/icmpecho.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <linux/filter.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint8 kEchoReply = 0;
constexpr quint8 kEchoRequest = 8;
constexpr int kIcmpHeader = 8;
constexpr int kReplyBuffer = 1024;
// One request is out at a time; late answers to earlier ones of the same run are all else that
// may wait in the queue. The kernel doubles what is asked for its own bookkeeping.
constexpr int kRepliesInFlight = 64;

// Raw sockets of one process all see every ICMP datagram: each gets its own identifier.
quint16 nextRawIdentifier()
{
    static std::atomic<unsigned> counter{0};
    return quint16((unsigned(getpid()) * 31u + counter.fetch_add(1)) & 0xffffu);
}

} // namespace

IcmpWakeUp::IcmpWakeUp() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

IcmpWakeUp::~IcmpWakeUp()
{
    if (m_fd >= 0)
        close(m_fd);
}

void IcmpWakeUp::Signal()
{
    if (m_fd < 0)
        return;
    const quint64 one = 1;
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

IcmpEcho::IcmpEcho()
{
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (m_fd >= 0) {
        // The kernel uses the bound port as the identifier and hands this socket only its replies.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t length = sizeof local;
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
            && getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) == 0) {
            m_kind = Kind::PingSocket;
            m_identifier = ntohs(local.sin_port);
            sizeQueue();
            return;
        }
        close(m_fd);
    }
    m_fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (m_fd < 0)
        return;
    m_kind = Kind::RawSocket;
    m_identifier = nextRawIdentifier();
    // Only echo replies reach the socket; the rest of the host's ICMP traffic is not ours to read.
    icmp_filter filter{};
    filter.data = ~(1u << kEchoReply);
    setsockopt(m_fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    // Every raw ICMP socket gets a copy of every echo reply the host receives: a flood of other
    // hosts' replies would fill the queue and push ours out. The kernel keeps only ours. Without
    // the filter the replies are still told apart below, just at the flood's cost.
    const sock_filter code[] = {
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),                  // X := IP header length
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),                   // ICMP type
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kEchoReply, 0, 3),   // an echo reply, else drop
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),                   // identifier
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, m_identifier, 0, 1), // ours, else drop
        BPF_STMT(BPF_RET | BPF_K, ~0u),                          // keep all of it
        BPF_STMT(BPF_RET | BPF_K, 0),                            // drop
    };
    const sock_fprog program{quint16(std::size(code)), const_cast<sock_filter *>(code)};
    setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
    sizeQueue();
    // What came in before the filter took hold (the kernel compiles it first) is not ours, since
    // nothing was sent yet, but may have filled the queue so that our first reply finds no room:
    // read it away. The count only bounds the loop; anything left is told apart as it is read.
    char discard[kReplyBuffer];
    for (int n = 0; n < 4096 && recv(m_fd, discard, sizeof discard, MSG_DONTWAIT) >= 0; ++n) {
    }
}

void IcmpEcho::sizeQueue()
{
    const int size = kRepliesInFlight * kReplyBuffer;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

IcmpEcho::~IcmpEcho()
{
    if (m_fd >= 0)
        close(m_fd);
}

quint16 IcmpEcho::Checksum(const QByteArray &bytes)
{
    quint32 sum = 0;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    qsizetype n = bytes.size();
    for (; n > 1; p += 2, n -= 2)
        sum += quint32(p[0]) << 8 | p[1];
    if (n == 1)
        sum += quint32(p[0]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

bool IcmpEcho::IsReplyTo(const QByteArray &datagram, Kind kind, quint32 from, quint32 address,
                         quint16 identifier, quint16 sequence)
{
    if (from != address)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(datagram.constData());
    qsizetype offset = 0;
    if (kind == Kind::RawSocket) {
        if (datagram.size() < 20 || (p[0] >> 4) != 4)
            return false;
        offset = qsizetype(p[0] & 0x0f) * 4;
        if (offset < 20 || p[9] != IPPROTO_ICMP || qFromBigEndian<quint32>(p + 12) != address)
            return false;
    } else if (kind != Kind::PingSocket) {
        return false;
    }
    if (datagram.size() - offset < kIcmpHeader)
        return false;
    const uchar *icmp = p + offset;
    return icmp[0] == kEchoReply && icmp[1] == 0 && qFromBigEndian<quint16>(icmp + 4) == identifier
           && qFromBigEndian<quint16>(icmp + 6) == sequence;
}

IcmpEcho::Result IcmpEcho::Echo(quint32 address, const QByteArray &payload, int timeoutMs,
                                const IcmpWakeUp *wake)
{
    if (m_fd < 0)
        return Result::NoReply;
    const quint16 sequence = ++m_sequence;
    QByteArray request(kIcmpHeader, '\0');
    request[0] = char(kEchoRequest);
    qToBigEndian<quint16>(m_identifier, request.data() + 4);
    qToBigEndian<quint16>(sequence, request.data() + 6);
    request += payload;
    if (m_kind == Kind::RawSocket) // the ping socket's kernel fills it in
        qToBigEndian<quint16>(Checksum(request), request.data() + 2);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    if (sendto(m_fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL,
               reinterpret_cast<sockaddr *>(&to), sizeof to)
        < 0)
        return Result::NoReply;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    QByteArray datagram(kReplyBuffer, '\0');
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Result::NoReply;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {wake ? wake->Fd() : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, int(qMin<qint64>(left, 1 << 30)));
        if (ready < 0 && errno != EINTR)
            return Result::NoReply;
        if (ready <= 0)
            continue;
        if (fds[1].revents & POLLIN)
            return Result::Woken;
        if (!(fds[0].revents & POLLIN)) {
            // A pending socket error would wake every poll at once: read it away.
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size);
            continue;
        }
        // One datagram per turn: under a flood of other hosts' replies the deadline and the
        // wake-up are looked at again before the next one.
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t got = recvfrom(m_fd, datagram.data(), size_t(datagram.size()), 0,
                                     reinterpret_cast<sockaddr *>(&sender), &length);
        if (got >= 0
            && IsReplyTo(datagram.left(got), m_kind, ntohl(sender.sin_addr.s_addr), address,
                         m_identifier, sequence))
            return Result::Reply;
    }
}
