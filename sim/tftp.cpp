/*
 * Runs a TFTP server inside net-snmp's select loop, using registered descriptors and alarms. A
 * request arriving on the listening socket is checked by admit; each accepted transfer gets its
 * own socket on a kernel-chosen port and a Session in m_sessions, keyed by that socket's
 * descriptor. Session packets go through packet(), and a per-session alarm resends the last packet
 * until kMaxResends is reached. Reads load the whole file into memory, and writes collect the
 * whole upload before store renames it into place. Every refused or finished transfer is reported
 * to the device through transferred().
 */
#include "tftp.h"

#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/fd_event_manager.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ctvsim {

namespace {

enum Opcode : uint16_t { kRrq = 1, kWrq = 2, kData = 3, kAck = 4, kError = 5 };
enum ErrorCode { kUndefined = 0, kNotFound = 1, kAccess = 2, kDiskFull = 3, kIllegal = 4, kUnknownTid = 5 };

// Reads a big-endian 16-bit field; the caller must ensure that at + 1 is inside p.
uint16_t word(const std::string &p, size_t at)
{
    return static_cast<uint16_t>((static_cast<unsigned char>(p[at]) << 8) | static_cast<unsigned char>(p[at + 1]));
}

// For example, header(kAck, 258) gives the bytes 0, 4, 1, 2.
std::string header(uint16_t opcode, uint16_t number)
{
    return {static_cast<char>(opcode >> 8), static_cast<char>(opcode & 0xff), static_cast<char>(number >> 8),
            static_cast<char>(number & 0xff)};
}

// Builds opcode 5, the error code, the text, then a terminating NUL.
std::string errorPacket(int code, const std::string &text)
{
    return header(kError, static_cast<uint16_t>(code)) + text + '\0';
}

// A name the device stores as one file of its folder: no path, no way up, nothing unprintable.
bool plainName(const std::string &name)
{
    // Any name containing "..", even "v1..2", is refused, and so is any name with a slash, a
    // backslash or a control character. The limit is 255 bytes.
    return !name.empty() && name.size() <= 255 && name != "." && name.find("..") == std::string::npos
        && std::none_of(name.begin(), name.end(), [](char c) {
               return c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ' || c == 0x7f;
           });
}

// Netascii as in.tftpd translates it: LF in the file is CR LF on the wire, a lone CR is CR NUL.
std::string toNetascii(const std::string &file)
{
    // For example, "a\nb\r" becomes "a\r\nb\r\0". The reserve leaves room for some growth.
    std::string wire;
    wire.reserve(file.size() + file.size() / 16);
    for (char c : file) {
        if (c == '\n')
            wire += "\r\n";
        else if (c == '\r')
            wire += std::string("\r\0", 2);
        else
            wire += c;
    }
    return wire;
}

// Reverses toNetascii: CR LF becomes LF and CR NUL becomes CR. A CR followed by anything else, or
// a CR at the very end, is kept as it is.
std::string fromNetascii(const std::string &wire)
{
    std::string file;
    file.reserve(wire.size());
    for (size_t i = 0; i < wire.size(); ++i) {
        const char c = wire[i];
        if (c == '\r' && i + 1 < wire.size() && (wire[i + 1] == '\n' || wire[i + 1] == '\0')) {
            file += wire[i + 1] == '\n' ? '\n' : '\r';
            ++i;
        } else {
            file += c;
        }
    }
    return file;
}

// A TFTP peer is identified by address and port together; a new port from the same host counts as
// a different transfer.
bool samePeer(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// 64 KiB holds any UDP datagram. Returns false when nothing is waiting, because the sockets are
// nonblocking, and also for non-IPv4 senders.
bool receive(int fd, std::string &packet, sockaddr_in &from)
{
    char buffer[65536];
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
    if (n < 0 || length != sizeof from || from.sin_family != AF_INET)
        return false;
    packet.assign(buffer, static_cast<size_t>(n));
    return true;
}

int udpSocket(const sockaddr_in &address)
{
    // Nonblocking, so the read loops stop at EAGAIN instead of stalling the agent loop.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

struct TftpServer::Session
{
    TftpServer *server = nullptr;
    int fd = -1;
    sockaddr_in peer{};
    Transfer transfer;
    bool netascii = false;
    std::string wire;     // rrq: the bytes to send; wrq: the bytes received
    // Size of the file itself, before netascii conversion: the content read for an RRQ, or the
    // stored file for a WRQ.
    uint64_t fileBytes = 0;
    // Compared through a cast to uint16_t against the 16-bit block number on the wire, so
    // transfers longer than 65535 blocks wrap there.
    uint64_t block = 0;   // rrq: the block last sent; wrq: the block last acknowledged (not wrapped)
    std::string last;     // the packet to send again when the client is silent
    // Counts consecutive resends; it is reset whenever the peer makes progress.
    int resends = 0;
    // Zero means no alarm is armed.
    unsigned alarm = 0;
    bool ended = false;   // logged; a stored file lingers to acknowledge its last block again
};

TftpServer::TftpServer(Device &device) : m_device(device) {}

// close erases the session from the map, so the loop ends once every session is gone; the
// listening socket and folder are released after that.
TftpServer::~TftpServer()
{
    while (!m_sessions.empty())
        close(*m_sessions.begin()->second);
    if (m_listen >= 0) {
        unregister_readfd(m_listen);
        ::close(m_listen);
    }
    if (m_dir >= 0)
        ::close(m_dir);
}

// The folder descriptor anchors openat, fstatat and renameat, while m_dirPath names the temporary
// file. If a later step fails, what is already open stays open until the destructor closes it.
bool TftpServer::open(const std::string &address, uint16_t port, const std::string &dir, std::string &error)
{
    m_dir = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0) {
        error = "--files " + dir + ": " + std::strerror(errno);
        return false;
    }
    m_dirPath = dir;
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &m_address.sin_addr) != 1) {
        error = "bad TFTP address " + address;
        return false;
    }
    m_listen = udpSocket(m_address);
    if (m_listen < 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + " (TFTP): " + std::strerror(errno);
        return false;
    }
    register_readfd(m_listen, &TftpServer::onRequest, this);
    return true;
}

void TftpServer::onRequest(int fd, void *self)
{
    auto *server = static_cast<TftpServer *>(self);
    // A client's last acknowledgement and its next request can both wait when the loop wakes; the
    // acknowledgement goes first, so the event log keeps the order in which the client worked.
    server->takeWaitingSessionPackets();
    std::string packet;
    sockaddr_in from{};
    if (receive(fd, packet, from))
        server->request(packet, from);
}

// The descriptors are collected first because packet() may close a session and erase it; the map
// is searched again before each receive. Each socket is read until it is empty or its session
// ends.
void TftpServer::takeWaitingSessionPackets()
{
    std::vector<int> running;
    for (const auto &[fd, s] : m_sessions)
        if (!s->ended)
            running.push_back(fd);
    for (const int fd : running) {
        // A packet may end its session, which then is gone from the map.
        for (auto it = m_sessions.find(fd); it != m_sessions.end() && !it->second->ended; it = m_sessions.find(fd)) {
            std::string data;
            sockaddr_in from{};
            if (!receive(fd, data, from))
                break;
            packet(*it->second, data, from);
        }
    }
}

// Sent from the listening socket, because a refused request has no session socket.
void TftpServer::refuse(const sockaddr_in &to, int code, const std::string &text)
{
    const std::string p = errorPacket(code, text);
    sendto(m_listen, p.data(), p.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

void TftpServer::request(const std::string &packet, const sockaddr_in &from)
{
    if (packet.size() < 2)
        return;
    const uint16_t opcode = word(packet, 0);
    if (opcode == kError)
        return; // never answer an error with an error
    const size_t nameEnd = packet.find('\0', 2);
    const size_t modeEnd = nameEnd == std::string::npos ? nameEnd : packet.find('\0', nameEnd + 1);
    if ((opcode != kRrq && opcode != kWrq) || modeEnd == std::string::npos) {
        refuse(from, kIllegal, "Illegal TFTP operation");
        return;
    }
    // The client sent its request again before the first answer reached it: that transfer answers.
    size_t active = 0;
    // The iterator is advanced before close(s) erases the entry. An ended session from the same
    // peer, one lingering after a write, is closed so the new request starts fresh. active counts
    // only the other running sessions, for the kMaxTransfers limit.
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session &s = *it++->second;
        if (samePeer(s.peer, from)) {
            if (!s.ended)
                return;
            close(s);
        } else if (!s.ended) {
            ++active;
        }
    }

    Transfer t;
    t.write = opcode == kWrq;
    t.name = packet.substr(2, nameEnd - 2);
    t.mode = packet.substr(nameEnd + 1, modeEnd - nameEnd - 1);
    std::transform(t.mode.begin(), t.mode.end(), t.mode.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int code = kUndefined;
    std::string text;
    std::string content;
    if (admit(t, active, content, code, text)) {
        sockaddr_in local = m_address;
        // Port 0 lets the kernel choose the new transfer ID.
        local.sin_port = 0;
        const int fd = udpSocket(local);
        if (fd >= 0) {
            auto session = std::make_unique<Session>();
            Session &s = *session;
            s.server = this;
            s.fd = fd;
            s.peer = from;
            s.netascii = t.mode == "netascii";
            s.transfer = std::move(t);
            m_sessions.emplace(fd, std::move(session));
            // The Session's address is handed to the callback; it stays valid because the map
            // holds it through a unique_ptr.
            register_readfd(fd, &TftpServer::onSessionPacket, &s);
            if (s.transfer.write) {
                // A write is answered with ACK 0, and block 1 is awaited.
                send(s, header(kAck, 0));
                arm(s, kResendMs);
            } else {
                s.fileBytes = content.size();
                s.wire = s.netascii ? toNetascii(content) : std::move(content);
                // A read sends block 1 straight away.
                s.block = 1;
                sendData(s);
            }
            return;
        }
        // Only a failed socket lands here; errno from udpSocket explains it.
        code = kUndefined;
        text = std::string("no transfer port: ") + std::strerror(errno);
    }
    // A refused transfer is still reported to the device, with t as it was filled above.
    refuse(from, code, text);
    m_device.transferred(t);
}

bool TftpServer::admit(const Transfer &t, size_t active, std::string &content, int &code, std::string &text) const
{
    // Access violation is the default reply; only the mode check and the busy check choose
    // another.
    code = kAccess;
    text = "Access violation";
    if (t.mode != "octet" && t.mode != "netascii") {
        code = kIllegal;
        text = "Unknown mode";
        return false;
    }
    if (!plainName(t.name))
        return false;
    if (active >= kMaxTransfers) {
        code = kUndefined;
        text = "Server busy";
        return false;
    }
    if (!t.write)
        return openForRead(t.name, content, code, text);
    // A file is stored by renaming over its name: never over a folder or a link.
    struct stat st{};
    // When fstatat fails, for example because the file does not exist yet, the write is admitted.
    return fstatat(m_dir, t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode);
}

bool TftpServer::openForRead(const std::string &name, std::string &content, int &code, std::string &text) const
{
    // No link is followed, and nothing that is not a plain file (a FIFO would block) is read.
    const int fd = openat(m_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        code = errno == ENOENT ? kNotFound : kAccess;
        text = code == kNotFound ? "File not found" : "Access violation";
        return false;
    }
    struct stat st{};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    code = kAccess;
    text = "Access violation";
    if (ok && static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        ok = false;
        code = kDiskFull;
        text = "Disk full or allocation exceeded";
    }
    if (ok) {
        // A short or failed read ends the loop, and content is cut to the bytes actually read.
        content.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        content.resize(done);
    }
    ::close(fd);
    return ok;
}

bool TftpServer::store(const std::string &name, const std::string &content, int &code, std::string &text) const
{
    // Written beside its place and renamed over it: a failed store leaves the old file whole.
    std::string temporary = m_dirPath + "/.ctvsim-XXXXXX";
    // mkostemp creates the file with mode 0600, so fchmod widens it for readers.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    bool ok = fd >= 0 && fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && renameat(AT_FDCWD, temporary.c_str(), m_dir, name.c_str()) == 0;
    if (!ok) {
        // errno comes from whichever step failed first. A temporary file exists to be removed only
        // when mkostemp succeeded.
        const bool full = errno == ENOSPC || errno == EDQUOT;
        code = full ? kDiskFull : kAccess;
        text = full ? "Disk full or allocation exceeded" : "Access violation";
        if (fd >= 0)
            unlink(temporary.c_str());
    }
    return ok;
}

void TftpServer::onSessionPacket(int fd, void *session)
{
    auto &s = *static_cast<Session *>(session);
    std::string packet;
    sockaddr_in from{};
    if (receive(fd, packet, from))
        s.server->packet(s, packet, from);
}

void TftpServer::packet(Session &s, const std::string &p, const sockaddr_in &from)
{
    // A stranger gets error 5 from the session socket, and the session goes on.
    if (!samePeer(from, s.peer)) {
        const std::string e = errorPacket(kUnknownTid, "Unknown transfer ID");
        sendto(s.fd, e.data(), e.size(), 0, reinterpret_cast<const sockaddr *>(&from), sizeof from);
        return;
    }
    if (p.size() < 4)
        return;
    const uint16_t opcode = word(p, 0);
    const uint16_t number = word(p, 2);
    // An ended session only repeats its last ACK when the final DATA block is sent again.
    if (s.ended) {
        if (opcode == kData && number == static_cast<uint16_t>(s.block))
            send(s, s.last);
        return;
    }
    // An error from the client ends the transfer as failed, without a reply.
    if (opcode == kError) {
        end(s, false);
        return;
    }
    if (!s.transfer.write && opcode == kAck) {
        if (number != static_cast<uint16_t>(s.block))
            return; // a repeated ACK: answering it would send every block twice from then on
        // A transfer ends once the acknowledged block reached the end of wire. With wire exactly 2
        // blocks long, the ACK of block 2 gives B + B, which is not greater than 2B, so an empty
        // block 3 is sent; its ACK gives 2B + B > 2B and ends the transfer.
        if ((s.block - 1) * kBlockSize + kBlockSize > s.wire.size()) {
            end(s, true);
            return;
        }
        ++s.block;
        s.resends = 0;
        sendData(s);
        return;
    }
    if (s.transfer.write && opcode == kData) {
        const size_t payload = p.size() - 4;
        if (number == static_cast<uint16_t>(s.block)) {
            send(s, s.last); // our ACK was lost
            return;
        }
        // Any other block number, older or further ahead, is ignored.
        if (number != static_cast<uint16_t>(s.block + 1))
            return;
        int code = kIllegal;
        std::string text = "Illegal TFTP operation";
        bool ok = payload <= kBlockSize;
        if (ok && s.wire.size() + payload > kMaxFileBytes) {
            ok = false;
            code = kDiskFull;
            text = "Disk full or allocation exceeded";
        }
        if (ok) {
            s.wire.append(p, 4, payload);
            ++s.block;
            s.resends = 0;
        }
        // A full block means more data follows; a shorter one, even an empty one, is the last.
        if (ok && payload == kBlockSize) {
            send(s, header(kAck, static_cast<uint16_t>(s.block)));
            arm(s, kResendMs);
            return;
        }
        if (ok) {
            const std::string file = s.netascii ? fromNetascii(s.wire) : s.wire;
            ok = store(s.transfer.name, file, code, text);
            s.fileBytes = file.size();
        }
        send(s, ok ? header(kAck, static_cast<uint16_t>(s.block)) : errorPacket(code, text));
        end(s, ok);
        return;
    }
    // Here land ACK during a write, DATA during a read and any other opcode.
    send(s, errorPacket(kIllegal, "Illegal TFTP operation"));
    end(s, false);
}

void TftpServer::sendData(Session &s)
{
    // substr stops at the end of wire, so the final block may be short or empty.
    const size_t offset = (s.block - 1) * kBlockSize;
    send(s, header(kData, static_cast<uint16_t>(s.block)) + s.wire.substr(offset, kBlockSize));
    arm(s, kResendMs);
}

void TftpServer::send(Session &s, const std::string &packet)
{
    s.last = packet;
    sendto(s.fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&s.peer), sizeof s.peer);
}

void TftpServer::arm(Session &s, unsigned ms)
{
    // Only one alarm per session is armed; the earlier one is dropped first.
    if (s.alarm)
        snmp_alarm_unregister(s.alarm);
    timeval when{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    s.alarm = snmp_alarm_register_hr(when, 0, &TftpServer::onSessionTimer, &s);
}

void TftpServer::onSessionTimer(unsigned int, void *session)
{
    auto &s = *static_cast<Session *>(session);
    s.alarm = 0; // a one-shot alarm: it is gone once this returns
    s.server->timer(s);
}

void TftpServer::timer(Session &s)
{
    // Closes a session whose linger time ran out, or one whose resends are used up, which is first
    // logged as failed.
    if (s.ended || s.resends >= kMaxResends) {
        if (!s.ended)
            end(s, false);
        close(s);
        return;
    }
    ++s.resends;
    send(s, s.last);
    arm(s, kResendMs);
}

void TftpServer::end(Session &s, bool ok)
{
    s.ended = true;
    s.transfer.ok = ok;
    // A failed write counts the bytes received; a failed read counts the blocks before the current
    // one, capped at the wire size.
    if (ok)
        s.transfer.bytes = s.fileBytes;
    else if (s.transfer.write)
        s.transfer.bytes = s.wire.size();
    else
        s.transfer.bytes = std::min<uint64_t>((s.block - 1) * kBlockSize, s.wire.size());
    m_device.transferred(s.transfer);
    // A stored file lingers for kLingerMs so that a repeated final DATA block gets its ACK again.
    if (ok && s.transfer.write)
        arm(s, kLingerMs);
    else
        close(s);
}

// Afterwards s is destroyed, so callers must not touch it.
void TftpServer::close(Session &s)
{
    if (s.alarm)
        snmp_alarm_unregister(s.alarm);
    unregister_readfd(s.fd);
    const int fd = s.fd;
    ::close(fd);
    m_sessions.erase(fd); // s is gone
}

} // namespace ctvsim
