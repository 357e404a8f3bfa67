#include "support/testports.h"

#include "support/tempdir.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int udpSocket(const char *address, quint16 port, bool share)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    if ((share && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        || ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 localPort(int fd)
{
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    return ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length) == 0 ? ntohs(sa.sin_port) : 0;
}

} // namespace

ReservedPort::ReservedPort()
{
    // Bound alone on every address, the system gives a port nobody uses; shared from then on, the
    // loopback broadcast takes it over. Another reservation, bound alone on every address at first,
    // is never given a port bound anywhere, so never this one.
    const int any = udpSocket("0.0.0.0", 0, false);
    if (any < 0)
        return;
    const int on = 1;
    const quint16 port = localPort(any);
    if (port != 0 && ::setsockopt(any, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0)
        m_fd = udpSocket("127.255.255.255", port, true);
    ::close(any);
    if (m_fd >= 0)
        m_port = port;
}

ReservedPort::~ReservedPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString testLoopbackAddress()
{
    // Process ids stay below 2^22: 127.1.0.0 to 127.64.255.255, apart from the peers' 127.0.0.0/16.
    const quint32 pid = quint32(::getpid());
    return QStringLiteral("127.%1.%2.%3").arg(1 + ((pid >> 16) & 0x3f)).arg((pid >> 8) & 0xff).arg(pid & 0xff);
}

namespace {

QByteArray withTestSyslog(const QByteArray &settings)
{
    // The console reads the first [Syslog] section and the first of a key in it.
    QList<QByteArray> lines = settings.split('\n');
    qsizetype header = -1;
    bool address = false;
    bool port = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed().toLower();
        if (line.startsWith('[')) {
            if (header >= 0)
                break;
            if (line.mid(1, line.indexOf(']') - 1).trimmed() == "syslog")
                header = i;
            continue;
        }
        const QByteArray key = line.left(line.indexOf('=')).trimmed();
        if (header >= 0 && line.contains('=')) {
            address = address || key == "address";
            port = port || key == "port";
        }
    }
    QList<QByteArray> added;
    if (!address)
        added << "Address=" + testLoopbackAddress().toLatin1();
    if (!port)
        added << "Port=" + QByteArray::number(kTestSyslogPort);
    if (header < 0)
        return "[Syslog]\n" + added.join('\n') + "\n\n" + settings;
    for (qsizetype i = 0; i < added.size(); ++i)
        lines.insert(header + 1 + i, added[i]);
    return lines.join('\n');
}

} // namespace

QByteArray withLoopbackSockets(const QByteArray &settings)
{
    return withTestSyslog(withLoopbackDiscovery(settings));
}
