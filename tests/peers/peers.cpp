#include "peers/peers.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace {

// A bound that tells a peer that never comes up from one started on a loaded machine (a
// sanitizer build beside parallel test programs).
constexpr int kReadyWaitMs = 60000;
constexpr int kAttempts = 8;

// Child processes die with the test process, whatever ends it, and lead their own process group
// so that stopping a peer also ends what it forked (in.tftpd forks per transfer).
void prepareChild(QProcess &p)
{
    p.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setpgid(0, 0);
    });
}

QProcessEnvironment toolEnvironment(const QString &mibDir = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No MIB files: faster starts, numeric output, no complaints about missing modules.
    env.insert(QStringLiteral("MIBS"), QString());
    if (!mibDir.isEmpty())
        env.insert(QStringLiteral("MIBDIRS"), mibDir);
    return env;
}

sockaddr_in socketAddress(const QString &address, quint16 port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr);
    return sa;
}

// Whether a UDP socket can bind address:port now; with port 0, the port the system chose.
bool udpFree(const QString &address, quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa = socketAddress(address, port);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    socklen_t len = sizeof sa;
    if (ok && port == 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    ::close(fd);
    return ok;
}

// Whether some process has a UDP socket bound to address:port (read from /proc, so the check
// never takes the port away from the peer that is about to bind it).
bool udpBound(const QString &address, quint16 port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const sockaddr_in sa = socketAddress(address, port);
    const QString local = QStringLiteral("%1:%2")
                              .arg(sa.sin_addr.s_addr, 8, 16, QLatin1Char('0'))
                              .arg(port, 4, 16, QLatin1Char('0'))
                              .toUpper();
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && QString::fromLatin1(fields[1]).toUpper() == local)
            return true;
    }
    return false;
}

// A fresh 127.0.b.c per peer when root may bind well-known ports: b follows the process id so
// that test programs running side by side rarely meet, c counts the peers of this process.
// b is never 1: 127.0.1.0/24 is where modem agents sit.
bool nextEndpoint(quint16 wellKnownPort, QString &address, quint16 &port)
{
    static std::atomic<int> next{0};
    if (::geteuid() == 0) {
        for (int tries = 0; tries < 64; ++tries) {
            const int n = next++;
            const int b = 2 + static_cast<int>((::getpid() + n / 250) % 253);
            address = QStringLiteral("127.0.%1.%2").arg(b).arg(2 + n % 250);
            port = wellKnownPort;
            if (udpFree(address, port))
                return true;
        }
    }
    address = QStringLiteral("127.0.0.1");
    port = 0;
    return udpFree(address, port);
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace

ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ToolResult r;
    QProcess p;
    prepareChild(p);
    p.setProcessEnvironment(toolEnvironment());
    p.start(program, arguments);
    if (!p.waitForStarted(5000)) {
        r.err = (program + QStringLiteral(": ") + p.errorString()).toLocal8Bit();
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError() + "\n(killed after " + QByteArray::number(timeoutMs) + " ms)";
        return r;
    }
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.finished ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

bool awaitEarlierAnswers(const Peer &agent, const QString &community, int timeoutMs)
{
    QProcess p;
    prepareChild(p);
    p.setProcessEnvironment(toolEnvironment());
    p.start(QStringLiteral("snmpget"), {QStringLiteral("-v1"), QStringLiteral("-c"), community, QStringLiteral("-t"),
                                        QString::number(std::max(1, timeoutMs / 1000)), QStringLiteral("-r"),
                                        QStringLiteral("0"), agent.target(), QStringLiteral("1.3.6.1.2.1.1.1.0")});
    // The event loop runs meanwhile, so answers to the program's own earlier requests are taken
    // as they arrive.
    const bool ended = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs + 5000);
    if (!ended)
        p.kill();
    p.waitForFinished(5000);
    QCoreApplication::processEvents();
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

Peer::Peer(QString name, quint16 wellKnownPort) : m_name(std::move(name)), m_wellKnownPort(wellKnownPort) {}

Peer::~Peer()
{
    stop();
}

QString Peer::logFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("stderr.log"));
}

QString Peer::log() const
{
    QString text = readFile(QDir(m_dir.path()).filePath(QStringLiteral("stderr.log")));
    if (logFile() != QDir(m_dir.path()).filePath(QStringLiteral("stderr.log")))
        text += readFile(logFile());
    return text;
}

bool Peer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool Peer::exited() const
{
    return !m_process || m_process->state() == QProcess::NotRunning;
}

bool Peer::prepare(QString &)
{
    return true;
}

bool Peer::stop()
{
    if (!m_process)
        return false;
    if (m_process->state() != QProcess::NotRunning) {
        const pid_t pid = static_cast<pid_t>(m_process->processId());
        // The peer leads its own process group: SIGTERM reaches it and anything it forked.
        if (pid <= 0 || ::kill(-pid, SIGTERM) != 0)
            m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            if (pid <= 0 || ::kill(-pid, SIGKILL) != 0)
                m_process->kill();
            m_process->waitForFinished(3000);
            return false;
        }
        // Children still finishing a transfer would otherwise outlive the test.
        if (pid > 0)
            ::kill(-pid, SIGKILL);
    }
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

void Peer::start()
{
    QString why;
    if (!m_dir.isValid()) {
        why = QStringLiteral("no temporary folder: ") + m_dir.errorString();
    } else {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            stop();
            if (!m_fixedAddress.isEmpty()) {
                m_address = m_fixedAddress;
                m_port = ::geteuid() == 0 ? m_wellKnownPort : 0;
                if (m_port == 0 && !udpFree(m_address, m_port)) {
                    why = QStringLiteral("no free UDP port on ") + m_address;
                    break;
                }
            } else if (!nextEndpoint(m_wellKnownPort, m_address, m_port)) {
                why = QStringLiteral("no free UDP port on loopback");
                break;
            }
            if (!prepare(why))
                break;
            m_process = std::make_unique<QProcess>();
            prepareChild(*m_process);
            m_process->setProcessEnvironment(toolEnvironment(m_dir.path()));
            m_process->setWorkingDirectory(m_dir.path());
            m_process->setStandardErrorFile(QDir(m_dir.path()).filePath(QStringLiteral("stderr.log")),
                                            QIODevice::Append);
            m_process->start(program(), arguments());
            if (!m_process->waitForStarted(5000)) {
                why = program() + QStringLiteral(" did not start: ") + m_process->errorString();
                break;
            }
            const Outcome outcome = waitReady();
            if (outcome == Outcome::Ready) {
                m_ready = true;
                return;
            }
            why = QStringLiteral("it did not answer on %1 within %2 ms").arg(target()).arg(kReadyWaitMs);
            if (outcome == Outcome::Failed)
                break;
        }
    }
    stop();
    m_error = QStringLiteral("%1 did not come up: %2\n--- its log ---\n%3").arg(m_name, why, log());
    ADD_FAILURE() << m_error.toStdString();
}

// ---- snmpd

SnmpdPeer::SnmpdPeer(QString readCommunity, QString writeCommunity)
    : Peer(QStringLiteral("snmpd"), 161), m_read(std::move(readCommunity)), m_write(std::move(writeCommunity))
{
    start();
}

SnmpdPeer::~SnmpdPeer()
{
    stop();
}

QString SnmpdPeer::program() const
{
    return QStringLiteral("/usr/sbin/snmpd");
}

QString SnmpdPeer::logFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("snmpd.log"));
}

bool SnmpdPeer::prepare(QString &error)
{
    // sysContact, sysName and sysLocation stay writable because the configuration does not set them.
    QFile conf(QDir(m_dir.path()).filePath(QStringLiteral("snmpd.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write snmpd.conf: ") + conf.errorString();
        return false;
    }
    conf.write(QStringLiteral("rocommunity %1 127.0.0.0/8\nrwcommunity %2 127.0.0.0/8\n").arg(m_read, m_write).toLocal8Bit());
    return true;
}

QStringList SnmpdPeer::arguments() const
{
    const QDir dir(m_dir.path());
    return {QStringLiteral("-f"),        // stay in the foreground
            QStringLiteral("-C"),        // no system configuration files
            QStringLiteral("-c"), dir.filePath(QStringLiteral("snmpd.conf")),
            QStringLiteral("-I"), QStringLiteral("-smux"), // no SMUX listener on every interface
            QStringLiteral("-Lf"), logFile(),
            QStringLiteral("-p"), dir.filePath(QStringLiteral("snmpd.pid")),
            QStringLiteral("--persistentDir=") + dir.filePath(QStringLiteral("persist")),
            QStringLiteral("udp:%1").arg(target())};
}

Peer::Outcome SnmpdPeer::waitReady()
{
    const QDeadlineTimer deadline(kReadyWaitMs);
    while (!deadline.hasExpired()) {
        if (exited())
            return log().contains(QStringLiteral("Error opening specified endpoint")) ? Outcome::Retry : Outcome::Failed;
        const ToolResult r = runTool(QStringLiteral("snmpget"),
                                     {QStringLiteral("-v1"), QStringLiteral("-c"), m_read, QStringLiteral("-t"),
                                      QStringLiteral("0.5"), QStringLiteral("-r"), QStringLiteral("0"),
                                      QStringLiteral("-On"), target(), QStringLiteral("1.3.6.1.2.1.1.1.0")},
                                     5000);
        if (r.exitCode == 0 && r.out.contains(".1.3.6.1.2.1.1.1.0 = "))
            return Outcome::Ready;
        QThread::msleep(100);
    }
    return Outcome::Failed;
}

// ---- ctvsim

SimPeer::Options &SimPeer::Options::modem(Modem kind, const QString &address)
{
    static const char *const kImages[] = {"cm-twoway.img", "cm-telco-ext.img", "cm-telco-int.img"};
    const QDir sources(QStringLiteral(HEADEND_SIM_DIR));
    m_images = QStringList{sources.filePath(QStringLiteral("cm-common.img")),
                           sources.filePath(QLatin1String(kImages[static_cast<int>(kind)]))};
    m_address = address;
    return *this;
}

QStringList SimPeer::Options::arguments() const
{
    QStringList args;
    for (const QString &image : m_images)
        args << QStringLiteral("--image") << image;
    if (!m_modemIp.isEmpty())
        args << QStringLiteral("--modem-ip") << m_modemIp;
    args << QStringLiteral("--read-community") << m_read << QStringLiteral("--write-community") << m_write;
    if (m_modems >= 0)
        args << QStringLiteral("--modems") << QString::number(m_modems);
    if (m_cards >= 0)
        args << QStringLiteral("--cards") << QString::number(m_cards);
    if (m_noMaster)
        args << QStringLiteral("--no-master");
    if (!m_files.isEmpty())
        args << QStringLiteral("--files") << m_files;
    if (m_drop)
        args << QStringLiteral("--drop");
    if (m_delayMs > 0)
        args << QStringLiteral("--delay") << QString::number(m_delayMs);
    for (const auto &[prefix, status] : m_errors)
        args << QStringLiteral("--error") << prefix + QLatin1Char('=') + status;
    for (const QString &oid : m_without)
        args << QStringLiteral("--without") << oid;
    for (const QString &fault : m_setFaults)
        args << QStringLiteral("--set-fault") << fault;
    if (m_repeat)
        args << QStringLiteral("--repeat-getnext");
    for (const QString &entry : m_endless)
        args << QStringLiteral("--endless") << entry;
    if (m_readyAfter >= 0)
        args << QStringLiteral("--ready-after") << QString::number(m_readyAfter);
    if (m_neverReady)
        args << QStringLiteral("--never-ready");
    if (m_lqbStatus >= 0)
        args << QStringLiteral("--lqb-status") << QString::number(m_lqbStatus);
    if (!m_discovery.isEmpty())
        args << QStringLiteral("--discovery") << m_discovery;
    if (!m_mac.isEmpty())
        args << QStringLiteral("--mac") << m_mac;
    if (m_hasDiscoveryValue)
        args << QStringLiteral("--discovery-value") << QString::number(m_discoveryValue);
    if (!m_sysObjectId.isEmpty())
        args << QStringLiteral("--sys-object-id") << m_sysObjectId;
    return args;
}

SimPeer::SimPeer() : SimPeer(Options()) {}

SimPeer::SimPeer(Options options) : Peer(QStringLiteral("ctvsim"), 161), m_options(std::move(options))
{
    setFixedAddress(m_options.fixedAddress());
    start();
}

SimPeer::~SimPeer()
{
    stop();
}

QString SimPeer::binary()
{
    return QStringLiteral(HEADEND_SIM_BINARY);
}

QString SimPeer::nextAddress(const QString &address, int n)
{
    in_addr a{};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &a) != 1)
        return QString();
    const quint32 host = ntohl(a.s_addr) + quint32(n);
    return QStringLiteral("%1.%2.%3.%4").arg(host >> 24).arg((host >> 16) & 0xff).arg((host >> 8) & 0xff).arg(host & 0xff);
}

namespace {

// Modem agents listen on the addresses the CTV's table names, chosen before they start, so an agent
// cannot move elsewhere when another test program took its address meanwhile. Programs that ctest
// runs side by side therefore reserve each address with a lock file, held while the address is in use.
// The files lie in the build folder, which only this build's programs share, and each is removed by
// its holder while still locked.
std::string modemAddressLock(int octet)
{
    return HEADEND_BUILD_DIR "/test-modem-addresses/" + std::to_string(octet);
}

struct HeldModemAddresses
{
    std::map<int, int> files; // last octet -> the locked file
    ~HeldModemAddresses()
    {
        for (const auto &[octet, fd] : files) {
            ::unlink(modemAddressLock(octet).c_str());
            ::close(fd);
        }
    }
};

std::map<int, int> &heldModemAddresses()
{
    static HeldModemAddresses held;
    return held.files;
}

QString modemAddress(int octet)
{
    return QStringLiteral("127.0.1.%1").arg(octet);
}

bool modemAddressFree(int octet)
{
    quint16 port = ::geteuid() == 0 ? 161 : 0;
    return udpFree(modemAddress(octet), port);
}

bool reserveModemAddress(int octet)
{
    const std::string path = modemAddressLock(octet);
    ::mkdir(HEADEND_BUILD_DIR "/test-modem-addresses", 0700);
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A file its holder removed between our open and our lock is no lock any more.
    struct stat locked{};
    struct stat named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &locked) != 0 || ::stat(path.c_str(), &named) != 0
        || locked.st_ino != named.st_ino || locked.st_dev != named.st_dev) {
        ::close(fd);
        return false;
    }
    heldModemAddresses()[octet] = fd;
    return true;
}

void releaseModemAddress(int octet)
{
    auto &held = heldModemAddresses();
    if (const auto it = held.find(octet); it != held.end()) {
        ::unlink(modemAddressLock(octet).c_str());
        ::close(it->second);
        held.erase(it);
    }
}

} // namespace

QString SimPeer::freeModemAddresses(int count)
{
    if (count < 1 || count > 254)
        return QString();
    // What this program reserved and no agent listens on any more is given back first.
    std::vector<int> unused;
    for (const auto &[octet, fd] : heldModemAddresses())
        if (modemAddressFree(octet))
            unused.push_back(octet);
    for (const int octet : unused)
        releaseModemAddress(octet);
    // Test programs that ctest starts together have consecutive ids: their runs start 37 apart.
    const int start = static_cast<int>((static_cast<long long>(::getpid()) * 37) % 254);
    for (int offset = 0; offset < 254; ++offset) {
        const int first = 1 + (start + offset) % 254;
        if (first + count - 1 > 254)
            continue;
        std::vector<int> taken;
        bool free = true;
        for (int i = 0; i < count && free; ++i) {
            const int octet = first + i;
            free = !heldModemAddresses().count(octet) && reserveModemAddress(octet);
            if (free)
                taken.push_back(octet);
            free = free && modemAddressFree(octet);
        }
        if (free)
            return modemAddress(first);
        for (const int octet : taken)
            releaseModemAddress(octet);
    }
    return QString();
}

QString SimPeer::program() const
{
    return binary();
}

QStringList SimPeer::arguments() const
{
    QStringList args{QStringLiteral("--listen"), target()};
    if (m_tftpPort)
        args << QStringLiteral("--tftp-port") << QString::number(m_tftpPort);
    if (m_options.logsEvents())
        args << QStringLiteral("--events") << eventsFile();
    return args + m_options.arguments();
}

bool SimPeer::prepare(QString &error)
{
    if (m_options.filesDir().isEmpty())
        return true;
    m_tftpPort = m_options.givenTftpPort();
    if (m_tftpPort == 0 && ::geteuid() == 0)
        m_tftpPort = 69;
    if (m_tftpPort == 0 && !udpFree(address(), m_tftpPort)) {
        error = QStringLiteral("no free UDP port for TFTP on ") + address();
        return false;
    }
    return true;
}

QString SimPeer::eventsFile() const
{
    return m_options.eventsFile().isEmpty() ? QDir(m_dir.path()).filePath(QStringLiteral("events.log"))
                                            : m_options.eventsFile();
}

QStringList SimPeer::events() const
{
    QFile f(eventsFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    lines.removeLast(); // empty, or a line still being written
    return lines;
}

Peer::Outcome SimPeer::waitReady()
{
    // ctvsim prints "ready" once it serves; a peer that drops every request can only say so.
    const QDeadlineTimer deadline(kReadyWaitMs);
    QByteArray out;
    while (!deadline.hasExpired()) {
        process().waitForReadyRead(100);
        out += process().readAllStandardOutput();
        if (out.contains("ready\n"))
            return Outcome::Ready;
        if (exited())
            return log().contains(QStringLiteral("cannot listen")) ? Outcome::Retry : Outcome::Failed;
    }
    return Outcome::Failed;
}

// ---- in.tftpd

TftpdPeer::TftpdPeer() : Peer(QStringLiteral("in.tftpd"), 69)
{
    start();
}

TftpdPeer::~TftpdPeer()
{
    stop();
}

QString TftpdPeer::root() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("files"));
}

QString TftpdPeer::program() const
{
    return QStringLiteral("/usr/sbin/in.tftpd");
}

bool TftpdPeer::prepare(QString &error)
{
    if (::geteuid() != 0) {
        error = QStringLiteral("in.tftpd changes root into the served folder, which needs root privileges");
        return false;
    }
    if (!QDir().mkpath(root())) {
        error = QStringLiteral("cannot create ") + root();
        return false;
    }
    return true;
}

QStringList TftpdPeer::arguments() const
{
    const passwd *pw = ::getpwuid(::geteuid());
    return {QStringLiteral("-L"),                                   // standalone, in the foreground
            QStringLiteral("-a"), target(),
            QStringLiteral("-s"), root(),                           // chroot into the served folder
            QStringLiteral("-c"),                                   // accept new files
            QStringLiteral("-p"), QStringLiteral("-U"), QStringLiteral("022"),
            QStringLiteral("-u"), QString::fromLocal8Bit(pw ? pw->pw_name : "root")};
}

Peer::Outcome TftpdPeer::waitReady()
{
    const QDeadlineTimer deadline(kReadyWaitMs);
    while (!deadline.hasExpired()) {
        if (exited())
            return Outcome::Retry; // it logs to syslog only; a taken port is the likely reason
        if (udpBound(address(), port()))
            return Outcome::Ready;
        QThread::msleep(50);
    }
    return Outcome::Failed;
}

// ---- silent network

bool SilentNetwork::IsInside()
{
    return qEnvironmentVariableIsSet("HEADEND_SILENT_NETWORK");
}

SilentNetwork::Where SilentNetwork::Run(Sockets sockets)
{
    if (IsInside())
        return Where::Inside;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QString script = QStringLiteral("ip link set lo up && ip route add 192.0.2.0/24 dev lo");
    if (sockets == Sockets::Ping)
        // The child's own group (0: root, or the user mapped to root in a user namespace, where
        // a range beyond the mapped groups is refused).
        script += QStringLiteral(" && echo '0 0' > /proc/sys/net/ipv4/ping_group_range");
    script += QStringLiteral(" && HEADEND_SILENT_NETWORK=1 exec ");
    if (sockets == Sockets::None)
        script += QStringLiteral("setpriv --bounding-set -net_raw --inh-caps -net_raw ");
    script += QStringLiteral("\"$0\" \"$@\"");
    // As root a network namespace alone; otherwise inside a user namespace of our own, if allowed.
    for (const QStringList &unshare : {QStringList{QStringLiteral("-n")}, QStringList{QStringLiteral("-r"), QStringLiteral("-n")}}) {
        if (runTool(QStringLiteral("unshare"), unshare + QStringList{QStringLiteral("true")}, 10000).exitCode != 0)
            continue;
        const ToolResult r = runTool(
            QStringLiteral("unshare"),
            unshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script,
                                  QCoreApplication::applicationFilePath(), filter},
            240000);
        const QString out = r.text();
        if (r.exitCode == kSomeTestsSkippedExitCode && out.contains(QLatin1String("[  SKIPPED ] 1 test")))
            return Where::Unavailable;
        EXPECT_TRUE(r.exitCode == 0 && out.contains(QLatin1String("[  PASSED  ] 1 test")))
            << "in the namespace's child:\n" << out.toStdString();
        return Where::Parent;
    }
    return Where::Unavailable;
}
