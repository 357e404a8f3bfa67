// Peers for tests: net-snmp's snmpd, tftpd-hpa's in.tftpd and our simulated CTV, each started
// on a loopback address for one test, waited for until it answers, and stopped whatever happens
// (destructor; and the peer dies with the test process, even on a crash).
//
// As root a peer listens on its well-known port (161, 69) of a fresh 127.0.x.y, so many can run
// at once; otherwise on a free high port of 127.0.0.1. A peer given its address (a modem agent
// at the address the CTV's table names) listens there, on the well-known port as root, else on
// a free high port. Fresh addresses never lie in 127.0.1.0/24, which is left to modem agents.
// target() is net-snmp's "address:port".
// A peer that does not come up fails the current test with the reason and its log.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What a command-line tool did: exit code (-1 when it crashed or was killed), output and errors.
struct ToolResult
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString text() const { return QString::fromLocal8Bit(out + err); }
};

// Runs a tool (snmpget, snmpwalk, curl, ...) to its end; it is killed after timeoutMs.
// net-snmp's tools run without loading MIB files, so they print numeric OIDs.
ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs = 60000);

class Peer;
// Asks the agent for sysDescr.0 and runs the event loop until it has answered; false when no answer
// came within timeoutMs. The agent answers in the order it was asked, also when it answers late,
// so every request sent to it before has had its answer by then.
bool awaitEarlierAnswers(const Peer &agent, const QString &community, int timeoutMs = 30000);

class Peer
{
public:
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    virtual ~Peer();

    bool isReady() const { return m_ready; }
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }
    QString target() const { return QStringLiteral("%1:%2").arg(m_address).arg(m_port); }
    // The peer's private temporary folder (configuration, logs, served files).
    QString folder() const { return m_dir.path(); }
    // Why the peer did not come up, with what it logged.
    QString error() const { return m_error; }
    // What the peer wrote to its error output or log file so far.
    QString log() const;
    bool isRunning() const;
    // The peer's process id (0 before it starts), for tests that hold it with SIGSTOP.
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    // SIGTERM, then SIGKILL after 3 s; true when the peer had ended by itself on SIGTERM with status 0.
    bool stop();

protected:
    enum class Outcome { Ready, Retry, Failed };

    Peer(QString name, quint16 wellKnownPort);
    // Listen on this address instead of a fresh one (before start()).
    void setFixedAddress(const QString &address) { m_fixedAddress = address; }
    // Starts the peer, trying further addresses when one turns out taken; fails the test otherwise.
    void start();
    virtual QString program() const = 0;
    virtual QStringList arguments() const = 0;
    // Called before each attempt, with address() and port() set.
    virtual bool prepare(QString &error);
    // Waits (bounded) until the started process serves, or tells why not.
    virtual Outcome waitReady() = 0;
    virtual QString logFile() const;

    QProcess &process() { return *m_process; }
    bool exited() const;

    QTemporaryDir m_dir;

private:
    QString m_name;
    quint16 m_wellKnownPort;
    QString m_fixedAddress;
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    quint16 m_port = 0;
    bool m_ready = false;
    QString m_error;
};

// Debian's snmpd with a private configuration: the read community may read everything, the
// read-write community may also set (sysContact, sysName and sysLocation among others).
class SnmpdPeer : public Peer
{
public:
    explicit SnmpdPeer(QString readCommunity = QStringLiteral("public"),
                       QString writeCommunity = QStringLiteral("private"));
    ~SnmpdPeer() override;
    QString readCommunity() const { return m_read; }
    QString writeCommunity() const { return m_write; }

protected:
    QString program() const override;
    QStringList arguments() const override;
    bool prepare(QString &error) override;
    Outcome waitReady() override;
    QString logFile() const override;

private:
    QString m_read;
    QString m_write;
};

// Our simulated CTV (ctvsim) with an image, communities, generated modems and faults; or, from a
// modem image, the agent of one cable modem at the address the CTV's table gives it.
class SimPeer : public Peer
{
public:
    // The cable modems the simulator's images describe (sim/cm-*.img over sim/cm-common.img).
    enum class Modem { TwoWay, TelcoExternal, TelcoInternal };

    class Options
    {
    public:
        // The device image file; the sources' ctv-default.img when not given.
        Options &image(const QString &path) { m_images = QStringList{path}; return *this; }
        // A cable modem's agent instead of a CTV: its kind's image, listening at address (a
        // loopback address the CTV's table names; see modemIp and freeModemAddresses).
        Options &modem(Modem kind, const QString &address);
        // The CTV's modem rows carry the addresses base, base + 1, ... (ctvsim --modem-ip).
        Options &modemIp(const QString &base) { m_modemIp = base; return *this; }
        Options &readCommunity(const QString &c) { m_read = c; return *this; }
        Options &writeCommunity(const QString &c) { m_write = c; return *this; }
        // Replaces the image's cable modems by n generated ones.
        Options &modems(int n) { m_modems = n; return *this; }
        // Replaces the image's cards by a master card and k upstream cards (their channels
        // carry the generated modems).
        Options &cards(int k) { m_cards = k; return *this; }
        // With cards: slot 0 is empty instead of holding the master card.
        Options &noMaster(bool on = true) { m_noMaster = on; return *this; }
        // The device's TFTP server serves and stores the files of dir; on port 69 of the peer's
        // address as root, otherwise on a free high port (tftpPort() tells), unless given here.
        Options &files(const QString &dir) { m_files = dir; return *this; }
        Options &tftpPort(quint16 port) { m_tftpPort = port; return *this; }
        // Logs every set and transfer, one line each (events() reads them); to the peer's own
        // folder when no file is given.
        Options &events(const QString &file = QString()) { m_events = true; m_eventsFile = file; return *this; }
        // Faults: never answer; answer late; answer objects under prefix with an error status
        // (number or name, e.g. "genErr"); answer get-next of an object with that same object.
        Options &drop(bool on = true) { m_drop = on; return *this; }
        Options &delay(int ms) { m_delayMs = ms; return *this; }
        Options &error(const QString &prefix, const QString &status) { m_errors.append({prefix, status}); return *this; }
        Options &repeatGetNext(bool on = true) { m_repeat = on; return *this; }
        // The table whose entry is this OID never ends: each get-next in a column gives another row.
        Options &endless(const QString &entry) { m_endless.append(entry); return *this; }
        // Serves no object oid: a table with a missing cell.
        Options &without(const QString &oid) { m_without.append(oid); return *this; }
        // A set that gives object the INTEGER value is dropped (fault "drop") or answered with the
        // error status fault; other values of object are taken.
        Options &setFault(const QString &object, int value, const QString &fault)
        {
            m_setFaults.append(QStringLiteral("%1=%2:%3").arg(object).arg(value).arg(fault));
            return *this;
        }
        // Software download: readiness after n reads of "triggerDownLoad", or never; the status
        // "downloadToLQB" leaves.
        Options &readyAfter(int n) { m_readyAfter = n; return *this; }
        Options &neverReady(bool on = true) { m_neverReady = on; return *this; }
        Options &lqbStatus(int code) { m_lqbStatus = code; return *this; }
        // Answers discovery datagrams received on address:port (a loopback broadcast address)
        // as the device with this MAC ("02:00:00:00:00:01") and discovery value.
        Options &discovery(const QString &address, quint16 port) { m_discovery = QStringLiteral("%1:%2").arg(address).arg(port); return *this; }
        Options &mac(const QString &mac) { m_mac = mac; return *this; }
        Options &discoveryValue(quint32 value) { m_discoveryValue = value; m_hasDiscoveryValue = true; return *this; }
        Options &sysObjectId(const QString &oid) { m_sysObjectId = oid; return *this; }

        QString read() const { return m_read; }
        QString write() const { return m_write; }
        QString filesDir() const { return m_files; }
        quint16 givenTftpPort() const { return m_tftpPort; }
        bool logsEvents() const { return m_events; }
        QString eventsFile() const { return m_eventsFile; }
        QString fixedAddress() const { return m_address; }
        // ctvsim's command line for these options, less --listen.
        QStringList arguments() const;

    private:
        QStringList m_images;
        QString m_address;
        QString m_modemIp;
        QString m_read = QStringLiteral("public");
        QString m_write = QStringLiteral("private");
        int m_modems = -1;
        int m_cards = -1;
        bool m_noMaster = false;
        QString m_files;
        quint16 m_tftpPort = 0;
        bool m_events = false;
        QString m_eventsFile;
        bool m_drop = false;
        int m_delayMs = 0;
        QList<QPair<QString, QString>> m_errors;
        QStringList m_setFaults;
        bool m_repeat = false;
        QStringList m_endless;
        QStringList m_without;
        int m_readyAfter = -1;
        bool m_neverReady = false;
        int m_lqbStatus = -1;
        QString m_discovery;
        QString m_mac;
        quint32 m_discoveryValue = 0;
        bool m_hasDiscoveryValue = false;
        QString m_sysObjectId;
    };

    SimPeer();
    explicit SimPeer(Options options);
    ~SimPeer() override;
    QString readCommunity() const { return m_options.read(); }
    QString writeCommunity() const { return m_options.write(); }
    // The TFTP server's port (0 without files).
    quint16 tftpPort() const { return m_tftpPort; }
    QString eventsFile() const;
    // The lines of the event log so far ("set OID VALUE", "tftp rrq|wrq NAME MODE BYTES ok|err").
    QStringList events() const;
    static QString binary();
    // The first of count consecutive addresses of 127.0.1.0/24 where modem agents can listen now
    // (their SNMP port free), starting at a place that follows the process id so that test
    // programs running side by side rarely meet; empty when there is no such run.
    static QString freeModemAddresses(int count);
    // address + n, dotted.
    static QString nextAddress(const QString &address, int n);

protected:
    QString program() const override;
    QStringList arguments() const override;
    bool prepare(QString &error) override;
    Outcome waitReady() override;

private:
    Options m_options;
    quint16 m_tftpPort = 0;
};

// tftpd-hpa's in.tftpd, standalone, serving (and accepting new files into) root().
// It changes root into that folder, which needs root privileges.
class TftpdPeer : public Peer
{
public:
    TftpdPeer();
    ~TftpdPeer() override;
    QString root() const;

protected:
    QString program() const override;
    QStringList arguments() const override;
    bool prepare(QString &error) override;
    Outcome waitReady() override;
};

// A private network namespace (`unshare -n`) in which the current test runs again as a child
// process: lo up and TEST-NET-1 (192.0.2.0/24) routed to lo, so every 127.x address answers echo
// requests and kSilentHost never does. No packet leaves the namespace; the host's sysctls and
// routes stay as they are (the namespace has its own).
class SilentNetwork
{
public:
    static constexpr const char *kSilentHost = "192.0.2.1";
    // The ICMP sockets the child may open: raw only (the namespace's ping_group_range stays
    // closed), the unprivileged ping socket too, or none (CAP_NET_RAW dropped as well).
    enum class Sockets { Raw, Ping, None };
    enum class Where { Inside, Parent, Unavailable };
    // Inside the child: Inside. In the test process: runs the current test in the child, fails it
    // with the child's output unless the child passed, and says Parent; Unavailable without the
    // privilege to make the namespace.
    static Where Run(Sockets sockets);
    static bool IsInside();
};

// Runs the rest of the test body in the namespace's child; skips without the privilege.
#define RUN_IN_SILENT_NETWORK(sockets)                                                                                 \
    do {                                                                                                               \
        const SilentNetwork::Where where_ = SilentNetwork::Run(sockets);                                               \
        if (where_ == SilentNetwork::Where::Unavailable)                                                               \
            GTEST_SKIP() << "no network namespace (or no ICMP socket in it)";                                        \
        if (where_ == SilentNetwork::Where::Parent)                                                                    \
            return;                                                                                                    \
    } while (0)
