// The CTV's TFTP server (RFC 1350, octet and netascii): serves and stores plain file names inside
// one folder, in lock step, each transfer from a port of its own. It runs from the agent's select
// loop: its sockets are net-snmp external read descriptors, its resend timers net-snmp alarms.
#pragma once

#include "device.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ctvsim {

class TftpServer
{
public:
    static constexpr size_t kBlockSize = 512;
    static constexpr size_t kMaxFileBytes = 32u << 20;
    static constexpr unsigned kResendMs = 1000;
    static constexpr int kMaxResends = 5;
    // A stored file is acknowledged again this long, for a client whose last ACK was lost.
    static constexpr unsigned kLingerMs = 3000;
    static constexpr size_t kMaxTransfers = 32;

    explicit TftpServer(Device &device);
    ~TftpServer();
    TftpServer(const TftpServer &) = delete;
    TftpServer &operator=(const TftpServer &) = delete;

    // Serves dir on address:port (the device's own address); false with a reason.
    bool open(const std::string &address, uint16_t port, const std::string &dir, std::string &error);

private:
    struct Session;

    static void onRequest(int fd, void *self);
    static void onSessionPacket(int fd, void *session);
    static void onSessionTimer(unsigned int, void *session);

    void request(const std::string &packet, const sockaddr_in &from);
    void takeWaitingSessionPackets();
    void refuse(const sockaddr_in &to, int code, const std::string &text);
    // Whether a request is served (a read's file content read); an error code and text if not.
    bool admit(const Transfer &t, size_t active, std::string &content, int &code, std::string &text) const;
    bool openForRead(const std::string &name, std::string &content, int &code, std::string &text) const;
    bool store(const std::string &name, const std::string &content, int &code, std::string &text) const;
    void packet(Session &s, const std::string &data, const sockaddr_in &from);
    void timer(Session &s);
    void sendData(Session &s);
    void send(Session &s, const std::string &packet);
    void arm(Session &s, unsigned ms);
    void end(Session &s, bool ok);
    void close(Session &s);

    Device &m_device;
    int m_listen = -1;
    int m_dir = -1;
    std::string m_dirPath;
    sockaddr_in m_address{};
    std::map<int, std::unique_ptr<Session>> m_sessions; // by socket
};

} // namespace ctvsim
