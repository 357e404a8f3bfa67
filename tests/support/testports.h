// Where the console's listening sockets (syslog, discovery) go in tests: loopback only, and never
// the same place for two test programs that run side by side.
#pragma once

#include <QByteArray>
#include <QString>

// A UDP port reserved while the object lives: no socket of this machine used it when it was chosen,
// and no other reservation (of this or another test program) chooses it meanwhile. It is held on
// the loopback broadcast address, shared, so that simulated CTVs may listen for discovery there too.
class ReservedPort
{
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    // 0 when no port could be reserved (the test then fails on its own bind).
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A loopback address of this test program's own (it follows the process id): the console's syslog
// socket listens there, on kTestSyslogPort.
QString testLoopbackAddress();
constexpr quint16 kTestSyslogPort = 5514;

// What every console of a test starts with: settings whose [Syslog] Address and Port are this
// program's own where they give none, and whose discovery goes to the loopback broadcast
// (withLoopbackDiscovery).
QByteArray withLoopbackSockets(const QByteArray &settings);
