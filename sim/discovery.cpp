/*
 * Answers discovery datagrams from net-snmp's select loop: open binds a shared listening socket
 * and a reply socket and registers the listener, then onPacket hands each loopback datagram to
 * answer, whose reply leaves through the reply socket back to the sender. A reply is the request
 * copied with its request marker cleared, plus the MAC and value for a find.
 */
#include "discovery.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ctvsim {

namespace {

constexpr uint32_t kMagic = 0xDEADFACE;
constexpr uint16_t kFind = 1;
constexpr uint16_t kAssign = 2;
constexpr uint16_t kRequestMarker = 0xFFFF;

// Fields are big-endian: bytes 0x12 0x34 0x56 0x78 read as 0x12345678.
uint32_t get32(const std::string &d, size_t at)
{
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8
        | uint8_t(d[at + 3]);
}
uint16_t get16(const std::string &d, size_t at) { return uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1])); }
void put32(std::string &d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = char(v >> (24 - 8 * i));
}
void put16(std::string &d, size_t at, uint16_t v)
{
    d[at] = char(v >> 8);
    d[at + 1] = char(v);
}

bool parseIpv4(const std::string &text, in_addr &out) { return inet_pton(AF_INET, text.c_str(), &out) == 1; }

} // namespace

DiscoveryResponder::~DiscoveryResponder()
{
    if (m_listen >= 0) {
        unregister_readfd(m_listen);
        ::close(m_listen);
    }
    if (m_reply >= 0)
        ::close(m_reply);
}

bool DiscoveryResponder::open(const std::string &address, uint16_t port, const std::string &replyHost, std::string &error)
{
    in_addr listenAddress{}, replyAddress{};
    if (!parseIpv4(address, listenAddress) || !parseIpv4(replyHost, replyAddress)) {
        error = "--discovery needs an IPv4 address";
        return false;
    }
    m_listen = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // With its port left zero, the reply socket binds replyHost on a port the system picks, so
    // answers come from the device's own address.
    m_reply = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr = listenAddress;
    sockaddr_in r{};
    r.sin_family = AF_INET;
    r.sin_addr = replyAddress;
    // Several devices (and the console) share the port; each gets every broadcast.
    if (m_listen < 0 || m_reply < 0 || setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || bind(m_reply, reinterpret_cast<sockaddr *>(&r), sizeof r) != 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + " for discovery: " + std::strerror(errno);
        return false;
    }
    // Registration comes last, so a failed open never puts the listener in the select loop.
    register_readfd(m_listen, onPacket, this);
    return true;
}

std::optional<std::string> DiscoveryResponder::answer(const std::string &d) const
{
    // Only a 96-byte datagram with the magic at byte 0 and the request marker at byte 6 is a
    // request; a reply, its marker cleared, fails this check.
    if (d.size() != kSize || get32(d, 0) != kMagic || get16(d, 6) != kRequestMarker)
        return std::nullopt;
    const uint16_t type = get16(d, 4);
    std::string reply = d;
    put16(reply, 6, 0);
    if (type == kFind) {
        // The value goes at bytes 8 to 11 and the MAC at bytes 20 to 25.
        put32(reply, 8, m_value);
        std::memcpy(reply.data() + 20, m_mac.data(), m_mac.size());
        return reply;
    }
    if (type != kAssign || std::memcmp(d.data() + 20, m_mac.data(), m_mac.size()) != 0)
        return std::nullopt;
    // The assign carries the value the find reply gave, its four bytes in reverse order.
    const uint32_t echoed = get32(d, 8);
    // Example: with value 0x01020304 the find reply carries 01 02 03 04 at byte 8, so an assign
    // must carry 04 03 02 01, read as 0x04030201 and reversed back to 0x01020304.
    const uint32_t reversed = (echoed >> 24) | ((echoed >> 8) & 0xFF00) | ((echoed << 8) & 0xFF0000) | (echoed << 24);
    if (reversed != m_value)
        return std::nullopt;
    return reply;
}

void DiscoveryResponder::onPacket(int fd, void *self)
{
    auto *responder = static_cast<DiscoveryResponder *>(self);
    char buffer[512];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // A datagram over 512 bytes comes back truncated, and its size then fails answer's 96-byte
    // check.
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (n <= 0)
        return;
    // Answers go back only to loopback senders.
    if ((ntohl(from.sin_addr.s_addr) >> 24) != 127)
        return;
    if (const auto reply = responder->answer(std::string(buffer, size_t(n))))
        sendto(responder->m_reply, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
}

} // namespace ctvsim
