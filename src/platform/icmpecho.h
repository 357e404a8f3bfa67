// ICMP echo over Linux's unprivileged ping socket where the system allows it
// (net.ipv4.ping_group_range), else over a raw socket (root or CAP_NET_RAW). One object is one
// socket, used by one thread; a wake-up from another thread ends a wait early. Only echo replies
// carrying the socket's identifier are queued to it: the ping socket's kernel hands it no others,
// and the raw socket carries a kernel filter that drops the rest, so a flood of other hosts'
// replies cannot push ours out of the queue.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// An eventfd that another thread signals to end a wait of IcmpEcho::Echo.
class IcmpWakeUp
{
public:
    IcmpWakeUp();
    ~IcmpWakeUp();
    IcmpWakeUp(const IcmpWakeUp &) = delete;
    IcmpWakeUp &operator=(const IcmpWakeUp &) = delete;

    // Safe from any thread; the event stays signalled.
    void Signal();
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

class IcmpEcho
{
public:
    enum class Kind { None, PingSocket, RawSocket };
    enum class Result { Reply, NoReply, Woken };

    // Opens the socket: the ping socket when allowed, else a raw one; IsOpen() says whether either worked.
    IcmpEcho();
    ~IcmpEcho();
    IcmpEcho(const IcmpEcho &) = delete;
    IcmpEcho &operator=(const IcmpEcho &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    Kind SocketKind() const { return m_kind; }

    // Sends one echo request to the address (host byte order) and waits at most timeoutMs for its
    // reply, or until wake (when given) is signalled. A request that cannot be sent has no reply.
    Result Echo(quint32 address, const QByteArray &payload, int timeoutMs,
                const IcmpWakeUp *wake = nullptr);

    // Whether a received datagram is the echo reply to the request (identifier, sequence) sent to
    // the address. A raw socket's datagram starts with the IP header, a ping socket's with ICMP.
    static bool IsReplyTo(const QByteArray &datagram, Kind kind, quint32 from, quint32 address,
                          quint16 identifier, quint16 sequence);
    // The Internet checksum (RFC 1071) of the bytes.
    static quint16 Checksum(const QByteArray &bytes);

private:
    // Room in the receive queue for the replies that may be in flight.
    void sizeQueue();

    int m_fd = -1;
    Kind m_kind = Kind::None;
    quint16 m_identifier = 0;
    quint16 m_sequence = 0;
};
