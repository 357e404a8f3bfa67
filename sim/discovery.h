// The CTV's discovery responder (UDP, 96-byte datagrams): a find gets the device's MAC and its
// discovery value, an assign for that MAC and value gets its echo. Both answers go by unicast to
// the sender. It runs from the agent's select loop (a net-snmp external read descriptor).
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ctvsim {

class DiscoveryResponder
{
public:
    static constexpr size_t kSize = 96;
    using Mac = std::array<uint8_t, 6>;

    DiscoveryResponder(const Mac &mac, uint32_t value) : m_mac(mac), m_value(value) {}
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder &) = delete;
    DiscoveryResponder &operator=(const DiscoveryResponder &) = delete;

    // Receives on address:port (a loopback broadcast address, shared with other devices) and
    // answers from replyHost (the device's own address); false with a reason.
    bool open(const std::string &address, uint16_t port, const std::string &replyHost, std::string &error);

    // The answer to one datagram, or none.
    std::optional<std::string> answer(const std::string &datagram) const;

private:
    static void onPacket(int fd, void *self);

    Mac m_mac;
    uint32_t m_value;
    int m_listen = -1;
    int m_reply = -1;
};

} // namespace ctvsim
