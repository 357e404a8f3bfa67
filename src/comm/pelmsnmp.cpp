#include "comm/pelmsnmp.h"

#include "comm/snmputility.h"
#include "platform/chartext.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unordered_map>

static_assert(SNMP_MAX_OID_LEN <= MAX_OID_LEN, "our OIDs must fit net-snmp's");

namespace {
bool loaded = false;
QString lastError;
QString injectedFailure;
int testTimeoutMs = 0;

// Outcomes read by nobody are not kept for ever: an owner that stops reading loses the oldest.
constexpr std::size_t kMaxUnreadOutcomes = 4096;
// UDP sockets of the whole program; the targets are spread over them, so that a burst of answers
// does not overrun one socket's receive buffer.
constexpr std::size_t kSharedSockets = 16;
// Requests on the wire per socket are paced so that their answers fit its receive buffer, however
// long the window is busy before it reads them: an answer may take this much of the buffer (a
// datagram of up to about 3,000 bytes with the kernel's overhead)...
constexpr int kAnswerBudget = 4096;
// ...and a socket has at most this many on the wire, which a device's own buffer also takes.
constexpr int kMaxOnWirePerSocket = 128;
// Datagrams read at one notification, so that a burst of answers costs few turns of the loop.
constexpr int kReadsPerWakeUp = 16;

QString errorStatusText(int status)
{
    switch (status) {
    case SNMP_ERROR_NOERROR: return QStringLiteral("noError: The request succeeded");
    case SNMP_ERROR_TOOBIG:
        return QStringLiteral("tooBig: The answer would be too large to transport");
    case SNMP_ERROR_NOSUCHNAME:
        return QStringLiteral("noSuchName: There is no such object on the device");
    case SNMP_ERROR_BADVALUE:
        return QStringLiteral("badValue: The value has the wrong type, length or range");
    case SNMP_ERROR_READONLY: return QStringLiteral("readOnly: The object cannot be set");
    case SNMP_ERROR_GENERR: return QStringLiteral("genErr: The device reported a general failure");
    default:
        return QStringLiteral("The device answered with the unknown error status %1").arg(status);
    }
}

// "a.b.c.d" or "a.b.c.d:port" (port 1..65535): the address by the console's one dotted-quad rule,
// the port decimal. Names are refused: resolving one would block. peer is the same without leading
// zeros, which net-snmp would read as octal.
bool canonicalTarget(const QString &target, QString &peer)
{
    const qsizetype colon = target.indexOf(u':');
    quint8 octets[4];
    if (!ParseDottedQuad(QStringView(target).left(colon < 0 ? target.size() : colon), octets))
        return false;
    peer =
        QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
    if (colon < 0)
        return true;
    const QStringView port = QStringView(target).mid(colon + 1);
    if (port.isEmpty() || port.size() > 5)
        return false;
    for (QChar c : port)
        if (!chartext::isDigit(c))
            return false;
    const int p = port.toInt();
    peer += u':' + QString::number(p);
    return p >= 1 && p <= 65535;
}

// The address and port (network order) of a target that canonicalTarget wrote.
bool peerOf(const QString &canonical, std::uint32_t &address, std::uint16_t &port)
{
    const qsizetype colon = canonical.indexOf(u':');
    quint8 octets[4];
    if (!ParseDottedQuad(QStringView(canonical).left(colon < 0 ? canonical.size() : colon), octets))
        return false;
    std::memcpy(&address, octets, 4);
    port = htons(colon < 0 ? 161 : std::uint16_t(QStringView(canonical).mid(colon + 1).toUInt()));
    return true;
}

// Request ids on the wire are drawn at random, so that nobody can guess the next one.
long randomRequestId()
{
    return long(QRandomGenerator::system()->bounded(1U, 0x7FFFFFFFU));
}

QByteArray hexText(const u_char *bytes, std::size_t length)
{
    return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length)).toHex().toUpper();
}

QByteArray fromHexText(const QByteArray &text)
{
    QByteArray digits;
    for (char c : text)
        if (c != ':')
            digits.append(c);
    if (digits.size() % 2)
        digits.prepend('0');
    return QByteArray::fromHex(digits);
}

QString oidText(const oid *name, std::size_t length)
{
    char buffer[SNMP_MAX_OID_LEN * 11 + 1];
    char *p = buffer;
    for (std::size_t i = 0; i < length && i < std::size_t(SNMP_MAX_OID_LEN); ++i) {
        if (i)
            *p++ = '.';
        char digits[10];
        int n = 0;
        unsigned long v = name[i] & 0xFFFFFFFFUL;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n)
            *p++ = digits[--n];
    }
    return QString::fromLatin1(buffer, p - buffer);
}

// One binding of an answer in the console's wire form; false when it cannot be held.
bool readVarbind(const netsnmp_variable_list *v, CSnmp_pdu::Varbind &out)
{
    if (!v->name || v->name_length > MAX_OID_LEN || v->name_length > std::size_t(SNMP_MAX_OID_LEN))
        return false;
    if (v->val_len > std::size_t(SNMP_MAX_VALUE_LEN))
        return false;
    out.oid = oidText(v->name, v->name_length);
    out.syntax = v->type;
    out.value.clear();
    switch (v->type) {
    case ASN_INTEGER:
        if (v->val.integer && v->val_len >= sizeof(long))
            out.value = QByteArray::number(
                static_cast<qlonglong>(static_cast<std::int32_t>(*v->val.integer)));
        break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
        if (v->val.integer && v->val_len >= sizeof(long))
            out.value = QByteArray::number(static_cast<qulonglong>(
                static_cast<unsigned long>(*v->val.integer) & 0xFFFFFFFFUL));
        break;
    case ASN_COUNTER64:
        if (v->val.counter64 && v->val_len >= sizeof(struct counter64)) {
            const qulonglong value = (qulonglong(v->val.counter64->high & 0xFFFFFFFFUL) << 32)
                                     | qulonglong(v->val.counter64->low & 0xFFFFFFFFUL);
            out.value = QByteArray::number(value);
        }
        break;
    case ASN_OCTET_STR:
    case ASN_OPAQUE:
        if (v->val.string && v->val_len)
            out.value =
                QByteArray(reinterpret_cast<const char *>(v->val.string), qsizetype(v->val_len));
        break;
    case ASN_IPADDRESS:
        if (v->val.string) {
            QStringList parts;
            for (std::size_t i = 0; i < v->val_len; ++i)
                parts << QString::number(v->val.string[i]);
            out.value = parts.join(u'.').toLatin1();
        }
        break;
    case ASN_OBJECT_ID:
        if (v->val.objid) {
            const std::size_t count = v->val_len / sizeof(oid);
            if (count > std::size_t(SNMP_MAX_OID_LEN))
                return false;
            out.value = oidText(v->val.objid, count).toLatin1();
        }
        break;
    case ASN_BIT_STR:
    case ASN_NSAP:
        if (v->val.bitstring)
            out.value = hexText(v->val.bitstring, v->val_len);
        break;
    case SNMP_NOSUCHOBJECT:
    case SNMP_NOSUCHINSTANCE:
    case SNMP_ENDOFMIBVIEW:
        return false; // no SNMPv1 value: taken as one, a missing object would read as empty
    default:          // NULL carries no value
        break;
    }
    return true;
}

// Puts one binding of ours into a net-snmp PDU; false when it cannot be encoded.
bool addVarbind(netsnmp_pdu *pdu, const CSnmp_pdu::Varbind &vb)
{
    std::uint32_t ids[SNMP_MAX_OID_LEN];
    const int count = CSnmp_pdu::ParseOid(QStringView(vb.oid), ids);
    if (count < 0)
        return false;
    oid name[MAX_OID_LEN];
    for (int i = 0; i < count; ++i)
        name[i] = ids[i];
    const std::size_t nameLength = std::size_t(count);
    const QByteArray text = vb.value.trimmed();
    switch (vb.syntax) {
    case SNMP_SYNTAX_NULL: return snmp_add_null_var(pdu, name, nameLength) != nullptr;
    case SNMP_SYNTAX_INT: {
        long value = text.toLong();
        return snmp_pdu_add_variable(pdu, name, nameLength, ASN_INTEGER, &value, sizeof value)
               != nullptr;
    }
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: {
        unsigned long value = text.toULong();
        return snmp_pdu_add_variable(pdu, name, nameLength, u_char(vb.syntax), &value, sizeof value)
               != nullptr;
    }
    case SNMP_SYNTAX_CNTR64: {
        const qulonglong value = text.toULongLong();
        struct counter64 c64;
        c64.high = (value >> 32) & 0xFFFFFFFFUL;
        c64.low = value & 0xFFFFFFFFUL;
        return snmp_pdu_add_variable(pdu, name, nameLength, ASN_COUNTER64, &c64, sizeof c64)
               != nullptr;
    }
    case SNMP_SYNTAX_IPADDR: {
        quint8 address[4];
        if (!ParseDottedQuad(QString::fromLatin1(text), address))
            return false;
        return snmp_pdu_add_variable(pdu, name, nameLength, ASN_IPADDRESS, address, 4) != nullptr;
    }
    case SNMP_SYNTAX_OID: {
        std::uint32_t valueIds[SNMP_MAX_OID_LEN];
        const int valueCount = CSnmp_pdu::ParseOid(QString::fromLatin1(text), valueIds);
        if (valueCount < 0)
            return false;
        oid value[MAX_OID_LEN];
        for (int i = 0; i < valueCount; ++i)
            value[i] = valueIds[i];
        return snmp_pdu_add_variable(pdu, name, nameLength, ASN_OBJECT_ID, value,
                                     std::size_t(valueCount) * sizeof(oid))
               != nullptr;
    }
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
        return snmp_pdu_add_variable(pdu, name, nameLength, u_char(vb.syntax), vb.value.constData(),
                                     std::size_t(vb.value.size()))
               != nullptr;
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_NSAPADDR: {
        const QByteArray bytes = fromHexText(vb.value);
        return snmp_pdu_add_variable(pdu, name, nameLength, u_char(vb.syntax), bytes.constData(),
                                     std::size_t(bytes.size()))
               != nullptr;
    }
    default: return false;
    }
}

// Whether the answer's bindings name the objects of the request, in the order asked.
bool namesAsAsked(const CSnmp_pdu &sent, const netsnmp_variable_list *v)
{
    for (const CSnmp_pdu::Varbind &asked : sent.Varbinds()) {
        std::uint32_t ids[SNMP_MAX_OID_LEN];
        const int count = CSnmp_pdu::ParseOid(QStringView(asked.oid), ids);
        if (!v || count < 0 || v->name_length != std::size_t(count))
            return false;
        for (int i = 0; i < count; ++i)
            if (v->name[i] != ids[i])
                return false;
        v = v->next_variable;
    }
    return v == nullptr;
}

// The name of a PDU type as the operator reads it, else its number.
QString pduTypeName(int command)
{
    switch (command) {
    case SNMP_MSG_GET: return QStringLiteral("Get");
    case SNMP_MSG_GETNEXT: return QStringLiteral("GetNext");
    case SNMP_MSG_RESPONSE: return QStringLiteral("Response");
    case SNMP_MSG_SET: return QStringLiteral("Set");
    case SNMP_MSG_TRAP: return QStringLiteral("Trap");
    case SNMP_MSG_GETBULK: return QStringLiteral("GetBulk");
    case SNMP_MSG_INFORM: return QStringLiteral("Inform");
    case SNMP_MSG_TRAP2: return QStringLiteral("TrapV2");
    case SNMP_MSG_REPORT: return QStringLiteral("Report");
    default: return QString::number(command);
    }
}

void setLastError(QString &own, const QString &text)
{
    own = text;
    lastError = text;
}

// The UDP sockets of the whole program, one net-snmp session each: every engine object sends
// through them, however many windows and devices there are, so that a chassis view of a thousand
// CTVs stays far below the usual limit of open files. A target always goes through the same
// socket; an answer finds its request by the request id, unique among all requests on the wire.
struct SharedSockets
{
    struct Socket
    {
        void *sessp = nullptr;
        std::unique_ptr<QSocketNotifier> notifier;
        // The transport's own send, which sendUnlessForgotten stands in front of.
        int (*send)(netsnmp_transport *, const void *, int, void **, int *) = nullptr;
        // Requests sent and not yet answered or timed out, at most `window`; the others wait
        // in `queue` (by request id) in the order they were asked for.
        int onWire = 0;
        int window = 1;
        std::deque<long> queue;
    };
    // A request queued or on the wire: the engine waiting for it (null once it forgot it), and
    // where its answer must come from (in network order) with the community it must carry.
    struct Waiting
    {
        CPelmSNMP::Impl *engine = nullptr;
        std::uint32_t peerAddress = 0;
        std::uint16_t peerPort = 0;
        QByteArray community;
        // Where net-snmp sends the request again; it lives as long as the request does.
        netsnmp_indexed_addr_pair *destination = nullptr;
        std::size_t socket = 0;
        // The request while it waits in its socket's queue (then ours), with its timing.
        netsnmp_pdu *unsent = nullptr;
        long perTryUs = 0;
        int retries = 0;
        bool inWindow = false;
    };

    std::array<Socket, kSharedSockets> sockets;
    std::unordered_map<long, Waiting> waiting;
    QTimer timer;
    // When the timer runs out; a send that needs it earlier restarts it.
    QDeadlineTimer timerDue;
    netsnmp_large_fd_set selectSet;

    SharedSockets()
    {
        netsnmp_large_fd_set_init(&selectSet, FD_SETSIZE);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { expire(); });
    }
    // Requests still on the wire are dropped with their sockets, unheard.
    ~SharedSockets()
    {
        for (auto &[reqid, w] : waiting)
            if (w.unsent)
                snmp_free_pdu(w.unsent);
        waiting.clear();
        timer.stop();
        for (Socket &s : sockets) {
            s.notifier.reset();
            if (s.sessp)
                snmp_sess_close(s.sessp);
        }
        netsnmp_large_fd_set_cleanup(&selectSet);
    }
    SharedSockets(const SharedSockets &) = delete;
    SharedSockets &operator=(const SharedSockets &) = delete;

    // Made with the first request, deleted when the library stops.
    static SharedSockets *&instance()
    {
        static SharedSockets *shared = nullptr;
        return shared;
    }

    // The socket of a target (address and port in network order), opened when first needed; null
    // when it cannot be opened (error then holds why).
    Socket *socketFor(std::uint32_t address, std::uint16_t port, const QString &target,
                      QString &error)
    {
        Socket &s = sockets[(std::size_t(ntohl(address)) * 31 + ntohs(port)) % kSharedSockets];
        if (s.sessp)
            return &s;
        netsnmp_session settings;
        snmp_sess_init(&settings);
        settings.version = SNMP_VERSION_1;
        // Each request names its own destination and community; this one is never used alone.
        QByteArray peer = "udp:" + target.toLatin1();
        settings.peername = peer.data();
        settings.callback = &SharedSockets::dropUnsolicited;
        netsnmp_transport *transport = netsnmp_tdomain_transport(peer.constData(), 0, "udp");
        // Answers are checked after parsing, before any request sees them.
        void *sessp = transport
                          ? snmp_sess_add(&settings, transport, nullptr, &SharedSockets::fromPeer)
                          : nullptr;
        if (!sessp) {
            char *text = nullptr;
            int libError = 0;
            int sysError = 0;
            snmp_error(&settings, &sysError, &libError, &text);
            error = QStringLiteral("Can't open an SNMP session to %1: %2")
                        .arg(target, QString::fromLocal8Bit(text ? text : ""));
            free(text);
            return nullptr;
        }
        s.sessp = sessp;
        transport = snmp_sess_transport(sessp);
        if (transport) {
            s.send = transport->f_send;
            transport->f_send = &SharedSockets::sendUnlessForgotten;
        }
        if (transport && transport->sock >= 0) {
            s.window = paceSocket(transport->sock);
            s.notifier = std::make_unique<QSocketNotifier>(transport->sock, QSocketNotifier::Read);
            QObject::connect(s.notifier.get(), &QSocketNotifier::activated, s.notifier.get(),
                             [this, &s] { readable(s); });
        }
        return &s;
    }

    // Asks for a receive buffer that holds the answers of a full window (the kernel may give
    // less), and returns the window that what it gave holds.
    static int paceSocket(int sock)
    {
        int size =
            kMaxOnWirePerSocket * kAnswerBudget / 2; // the kernel doubles it for its overhead
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        int granted = 0;
        socklen_t length = sizeof granted;
        if (getsockopt(sock, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0)
            granted = 0;
        return std::clamp(granted / kAnswerBudget, 1, kMaxOnWirePerSocket);
    }

    // Sends queued requests while the socket's window has room.
    void pump(Socket &s);
    // A request leaves the window when it ends, or when it is sent again: a device silent for a
    // whole try is most likely gone, and must not hold back the answers of those that live.
    void leaveWindow(Waiting &w)
    {
        if (!w.inWindow)
            return;
        w.inWindow = false;
        Socket &s = sockets[w.socket];
        s.onWire = std::max(0, s.onWire - 1);
    }
    // Sends one request with its timing; false with the reason when the transport refused it
    // (the request is then still the caller's).
    bool transmit(Socket &s, netsnmp_pdu *out, long perTryUs, int retries, QString &error);

    // An engine that goes hears nothing more of its requests, and they are not sent again: a
    // destination without a port marks a forgotten request, whose further tries the socket takes
    // without sending them, so that net-snmp lets it run out as a time-out nobody hears. (A try
    // that failed instead would end it at once, but net-snmp then loses the request's memory.)
    // A forgotten request still on the wire keeps its place in the window until it ends, as its
    // answer may still come; one still queued goes at once.
    void forget(const CPelmSNMP::Impl *engine)
    {
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->second.engine != engine) {
                ++it;
                continue;
            }
            if (it->second.unsent) {
                snmp_free_pdu(it->second.unsent);
                it = waiting.erase(it);
                continue;
            }
            if (it->second.destination)
                it->second.destination->remote_addr.sin.sin_port = 0;
            it->second.engine = nullptr;
            ++it;
        }
    }

    static int sendUnlessForgotten(netsnmp_transport *transport, const void *data, int size,
                                   void **opaque, int *opaqueLength)
    {
        const SharedSockets *shared = instance();
        if (opaque && *opaque && opaqueLength
            && *opaqueLength >= int(sizeof(netsnmp_indexed_addr_pair))
            && static_cast<const netsnmp_indexed_addr_pair *>(*opaque)->remote_addr.sin.sin_port
                   == 0)
            return size;
        if (shared)
            for (const Socket &s : shared->sockets)
                if (s.sessp && s.send && snmp_sess_transport(s.sessp) == transport)
                    return s.send(transport, data, size, opaque, opaqueLength);
        return -1;
    }

    void readable(Socket &s)
    {
        netsnmp_transport *transport = snmp_sess_transport(s.sessp);
        if (!transport || transport->sock < 0)
            return;
        netsnmp_large_fd_set fds;
        netsnmp_large_fd_set_init(&fds, transport->sock + 1);
        for (int i = 0; i < kReadsPerWakeUp; ++i) {
            NETSNMP_LARGE_FD_SET(transport->sock, &fds);
            snmp_sess_read2(s.sessp, &fds);
            int queued = 0;
            if (ioctl(transport->sock, FIONREAD, &queued) != 0 || queued <= 0)
                break;
        }
        netsnmp_large_fd_set_cleanup(&fds);
        pump(s);
    }

    void expire()
    {
        for (Socket &s : sockets)
            if (s.sessp)
                snmp_sess_timeout(s.sessp);
        for (Socket &s : sockets)
            if (s.sessp)
                pump(s);
        rearm();
    }

    // A request just sent needs the timer within ms; asking net-snmp instead would walk every
    // request on the wire at every send.
    void armWithin(long ms)
    {
        const QDeadlineTimer due(ms, Qt::PreciseTimer);
        if (timer.isActive() && timerDue <= due)
            return;
        timer.start(int(std::min(ms, 60000L)));
        timerDue = due;
    }

    // The timer waits for the earliest retransmission or time-out of any socket.
    void rearm()
    {
        long best = -1;
        for (Socket &s : sockets) {
            if (!s.sessp)
                continue;
            int numfds = 0;
            int block = 1;
            struct timeval tv = {0, 0};
            snmp_sess_select_info2(s.sessp, &numfds, &selectSet, &tv, &block);
            if (!block) {
                const long ms = long(tv.tv_sec) * 1000 + (long(tv.tv_usec) + 999) / 1000;
                best = best < 0 ? ms : std::min(best, ms);
            }
        }
        if (best < 0) {
            timer.stop();
        } else {
            timer.start(int(std::min(best, 60000L)));
            timerDue = QDeadlineTimer(std::min(best, 60000L), Qt::PreciseTimer);
        }
    }

    // PDUs net-snmp takes for no answer (requests, traps, informs): those that match no request
    // of ours are dropped; one that fromPeer let through answers its request, as what it is.
    static int dropUnsolicited(int op, netsnmp_session *, int, netsnmp_pdu *pdu, void *);

    // Only a datagram from the address and port its request went to, with the request's community,
    // may answer it; anything else is dropped unseen, and the request goes on waiting for its
    // real answer.
    static int fromPeer(netsnmp_session *, netsnmp_pdu *pdu, int parsed)
    {
        const SharedSockets *shared = instance();
        if (parsed != 0 || !shared || !pdu)
            return 0;
        const auto w = shared->waiting.find(pdu->reqid);
        if (w == shared->waiting.end())
            return 0;
        if (!pdu->transport_data
            || pdu->transport_data_length < int(sizeof(netsnmp_indexed_addr_pair)))
            return 0;
        const auto *from = static_cast<const netsnmp_indexed_addr_pair *>(pdu->transport_data);
        if (from->remote_addr.sa.sa_family != AF_INET
            || from->remote_addr.sin.sin_addr.s_addr != w->second.peerAddress
            || from->remote_addr.sin.sin_port != w->second.peerPort)
            return 0;
        const QByteArray community(reinterpret_cast<const char *>(pdu->community),
                                   qsizetype(pdu->community ? pdu->community_len : 0));
        return community == w->second.community ? 1 : 0;
    }
};

SharedSockets &sharedSockets()
{
    SharedSockets *&shared = SharedSockets::instance();
    if (!shared)
        shared = new SharedSockets;
    return *shared;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct CPelmSNMP::Impl
{
    // A request on the wire, by net-snmp's request id.
    struct InFlight
    {
        CSnmp_pdu sent;
    };

    // An outcome told and waiting for ReceivePDU.
    struct Outcome
    {
        int code = 0;
        CSnmp_pdu pdu;
        QString error;
    };

    CPelmSNMP *q = nullptr;
    int timeoutMs = 5000;
    int sends = 3;
    QString lastError;
    std::unordered_map<long, InFlight> inFlight;
    std::map<qint64, Outcome> outcomes;
    qint64 nextOutcome = 1;

    explicit Impl(CPelmSNMP *self) : q(self) { liveEngines().insert(this); }
    ~Impl()
    {
        liveEngines().erase(this);
        closeAll();
    }

    // Engines alive, so that stopping the library first closes their sessions.
    static std::set<Impl *> &liveEngines()
    {
        static std::set<Impl *> engines;
        return engines;
    }
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;

    // Requests in flight are forgotten without a notification; their answers are dropped.
    void closeAll()
    {
        if (SharedSockets *shared = SharedSockets::instance())
            shared->forget(this);
        inFlight.clear();
    }

    int effectiveTimeoutMs() const { return testTimeoutMs > 0 ? testTimeoutMs : timeoutMs; }

    // The outcome is told from the event loop: net-snmp is still reading the socket here.
    void post(int code, Outcome outcome)
    {
        while (outcomes.size() >= kMaxUnreadOutcomes)
            outcomes.erase(outcomes.begin());
        const qint64 key = nextOutcome++;
        if (nextOutcome <= 0)
            nextOutcome = 1;
        outcome.code = code;
        outcomes.emplace(key, std::move(outcome));
        CPelmSNMP *self = q;
        QMetaObject::invokeMethod(
            self, [self, code, key] { emit self->outcome(code, key); }, Qt::QueuedConnection);
    }

    void answered(InFlight &request, const netsnmp_pdu *answer)
    {
        Outcome outcome;
        CSnmp_pdu &pdu = outcome.pdu;
        pdu.SetPduType(SNMP_PDU_RESPONSE);
        pdu.SetIPAddress(request.sent.GetIPAddress());
        pdu.SetCommunity(request.sent.GetCommunity());
        pdu.SetRequestId(request.sent.GetRequestId());

        bool wellFormed = true;
        int count = 0;
        pdu.ReserveVarbinds(request.sent.GetVarbindCount());
        for (const netsnmp_variable_list *v = answer->variables; v; v = v->next_variable) {
            CSnmp_pdu::Varbind vb;
            if (++count > SNMP_MAX_VARBINDS || !readVarbind(v, vb)) {
                wellFormed = false;
                break;
            }
            pdu.AppendReceived(vb);
        }
        const long status = answer->errstat;
        // An answer without error carries exactly the bindings asked for; that of a get or a set
        // names the objects asked for, in order (values taken by position would land in the
        // wrong controls).
        if (wellFormed && status == SNMP_ERR_NOERROR
            && pdu.GetVarbindCount() != request.sent.GetVarbindCount())
            wellFormed = false;
        if (wellFormed && status == SNMP_ERR_NOERROR
            && request.sent.GetPduType() != SNMP_PDU_GETNEXT
            && !namesAsAsked(request.sent, answer->variables))
            wellFormed = false;
        if (!wellFormed) {
            Outcome failure;
            failure.pdu = request.sent;
            failure.pdu.SetErrors(0, 0, int(SNMP_NOTIFY_BAD_ANSWER));
            failure.error = QStringLiteral("The answer of %1 does not match its request")
                                .arg(request.sent.GetIPAddress());
            post(SNMP_NOTIFY_BAD_ANSWER, std::move(failure));
            return;
        }
        const int clampedStatus = int(std::clamp<long>(status, -1, 0x7FFF));
        long index = answer->errindex;
        if (index < 0 || index > pdu.GetVarbindCount())
            index = 0;
        pdu.SetErrors(clampedStatus, int(index), 0);
        post(0, std::move(outcome));
    }

    void failed(InFlight &request, int code, const QString &text)
    {
        Outcome outcome;
        outcome.pdu = request.sent;
        outcome.pdu.SetErrors(0, 0, int(code));
        outcome.error = text;
        post(code, std::move(outcome));
    }

    // An answer of another PDU type than a response ends its request with what came instead.
    void unexpected(InFlight &request, int command)
    {
        failed(request, SNMP_NOTIFY_BAD_ANSWER,
               QStringLiteral(
                   "The SNMP request to %1 was answered with a PDU the console did not expect (%2)")
                   .arg(request.sent.GetIPAddress(), pduTypeName(command)));
    }

    static int onEvent(int op, netsnmp_session *, int reqid, netsnmp_pdu *pdu, void *)
    {
        if (op == NETSNMP_CALLBACK_OP_CONNECT)
            return 1; // the request is still waiting
        SharedSockets *shared = SharedSockets::instance();
        if (!shared)
            return 1;
        const auto waiting = shared->waiting.find(reqid);
        if (waiting == shared->waiting.end())
            return 1;
        shared->leaveWindow(waiting->second);
        if (op == NETSNMP_CALLBACK_OP_RESEND)
            return 1;
        Impl *self = waiting->second.engine;
        shared->waiting.erase(waiting);
        if (!self)
            return 1; // its engine is gone
        auto it = self->inFlight.find(reqid);
        if (it == self->inFlight.end())
            return 1; // not ours any more: late, repeated or never sent
        InFlight request = std::move(it->second);
        self->inFlight.erase(it);
        // A Report comes as a security error, though SNMPv1 has no security to fail.
        if (pdu && pdu->command != SNMP_MSG_RESPONSE
            && (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE
                || op == NETSNMP_CALLBACK_OP_SEC_ERROR)) {
            self->unexpected(request, pdu->command);
            return 1;
        }
        switch (op) {
        case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE:
            if (pdu)
                self->answered(request, pdu);
            else
                self->unexpected(request, 0);
            break;
        case NETSNMP_CALLBACK_OP_TIMED_OUT:
            self->failed(
                request, SNMP_NOTIFY_TIMEOUT,
                QStringLiteral("%1 did not answer in time").arg(request.sent.GetIPAddress()));
            break;
        default:
            self->failed(request, SNMP_NOTIFY_SEND_FAILED,
                         QStringLiteral("The SNMP request to %1 could not be sent")
                             .arg(request.sent.GetIPAddress()));
            break;
        }
        return 1;
    }
};

// ---------------------------------------------------------------------------------------------

namespace {

bool SharedSockets::transmit(Socket &s, netsnmp_pdu *out, long perTryUs, int retries,
                             QString &error)
{
    netsnmp_session *settings = snmp_sess_session(s.sessp);
    settings->timeout = perTryUs;
    settings->retries = retries;
    if (snmp_sess_async_send(s.sessp, out, &CPelmSNMP::Impl::onEvent, nullptr) == 0) {
        int libError = 0;
        int sysError = 0;
        char *text = nullptr;
        snmp_sess_error(s.sessp, &sysError, &libError, &text);
        error = QString::fromLocal8Bit(text ? text : "");
        free(text);
        return false;
    }
    ++s.onWire;
    armWithin(perTryUs / 1000 + 1);
    return true;
}

int SharedSockets::dropUnsolicited(int op, netsnmp_session *, int, netsnmp_pdu *pdu, void *)
{
    SharedSockets *shared = instance();
    if (op != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || !pdu || !shared)
        return 1;
    const auto w = shared->waiting.find(pdu->reqid);
    if (w == shared->waiting.end() || w->second.unsent || !w->second.engine)
        return 1;
    CPelmSNMP::Impl *engine = w->second.engine;
    const auto it = engine->inFlight.find(pdu->reqid);
    if (it == engine->inFlight.end())
        return 1;
    CPelmSNMP::Impl::InFlight request = std::move(it->second);
    engine->inFlight.erase(it);
    // net-snmp still holds the request: it runs out unsent and unheard, as a forgotten one does.
    w->second.engine = nullptr;
    if (w->second.destination)
        w->second.destination->remote_addr.sin.sin_port = 0;
    engine->unexpected(request, pdu->command);
    return 1;
}

void SharedSockets::pump(Socket &s)
{
    while (s.onWire < s.window && !s.queue.empty()) {
        const long reqid = s.queue.front();
        s.queue.pop_front();
        const auto w = waiting.find(reqid);
        if (w == waiting.end() || !w->second.unsent)
            continue; // its engine went meanwhile
        netsnmp_pdu *out = std::exchange(w->second.unsent, nullptr);
        QString error;
        if (transmit(s, out, w->second.perTryUs, w->second.retries, error)) {
            w->second.inWindow = true;
            continue;
        }
        snmp_free_pdu(out);
        CPelmSNMP::Impl *engine = w->second.engine;
        waiting.erase(w);
        if (!engine)
            continue;
        const auto it = engine->inFlight.find(reqid);
        if (it == engine->inFlight.end())
            continue;
        CPelmSNMP::Impl::InFlight request = std::move(it->second);
        engine->inFlight.erase(it);
        engine->failed(request, SNMP_NOTIFY_SEND_FAILED,
                       QStringLiteral("The SNMP request to %1 could not be sent: %2")
                           .arg(request.sent.GetIPAddress(), error));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

int CPelmSNMP::LoadWinSNMPDLL()
{
    if (!injectedFailure.isEmpty()) {
        lastError = injectedFailure;
        return 0;
    }
    if (loaded)
        return 1;
    // The console reads no MIB files and no snmp.conf of the machine: names come from OID.INI.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    // Packet dumps would carry the community in clear.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DUMP_PACKET, 0);
    setenv("MIBS", "", 1);
    netsnmp_set_mib_directory("");
    init_snmp("tovapp");
    loaded = true;
    lastError.clear();
    return 1;
}

void CPelmSNMP::UnLoadWinSNMPDLL()
{
    if (!loaded)
        return;
    // Sessions that outlive the library (the device model is released after it) must not
    // reach into it afterwards.
    for (Impl *engine : Impl::liveEngines())
        engine->closeAll();
    delete SharedSockets::instance();
    SharedSockets::instance() = nullptr;
    snmp_shutdown("tovapp");
    loaded = false;
}

bool CPelmSNMP::IsLoaded()
{
    return loaded;
}

QString CPelmSNMP::LastApiError()
{
    return lastError;
}

void CPelmSNMP::SetLoadFailureForTesting(const QString &text)
{
    injectedFailure = text;
}

void CPelmSNMP::SetTimeoutForTesting(int milliseconds)
{
    testTimeoutMs = std::max(0, milliseconds);
}

CPelmSNMP::CPelmSNMP(unsigned timeoutSeconds, unsigned sends, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this))
{
    d->timeoutMs = int(std::clamp(timeoutSeconds, 1U, 60U)) * 1000;
    d->sends = int(std::clamp(sends, 1U, 10U));
}

CPelmSNMP::~CPelmSNMP() = default;

void CPelmSNMP::SetTiming(int timeoutMs, int sends)
{
    d->timeoutMs = std::clamp(timeoutMs, 10, 60000);
    d->sends = std::clamp(sends, 1, 10);
}

int CPelmSNMP::SendPDU(CSnmp_pdu &pdu)
{
    if (!loaded) {
        setLastError(d->lastError, QStringLiteral("The SNMP engine is not started"));
        return 0;
    }
    const int type = pdu.GetPduType();
    if (type != SNMP_PDU_GET && type != SNMP_PDU_GETNEXT && type != SNMP_PDU_SET) {
        setLastError(d->lastError, QStringLiteral("The PDU type %1 can't be sent").arg(type));
        return 0;
    }
    const QString target = pdu.GetIPAddress().trimmed();
    QString peer;
    if (!canonicalTarget(target, peer)) {
        setLastError(d->lastError, QStringLiteral("'%1' is no valid SNMP address").arg(target));
        return 0;
    }
    // Syntaxes that SNMPv1 lacks: a v1 agent drops such a request or refuses it whole, and the
    // operator would read a time-out or "no such object". They are refused here, before anything
    // is sent.
    for (const CSnmp_pdu::Varbind &vb : pdu.Varbinds()) {
        const char *name = nullptr;
        switch (vb.syntax) {
        case SNMP_SYNTAX_CNTR64: name = "Counter64"; break;
        case SNMP_SYNTAX_BITS: name = "BITS"; break;
        case SNMP_SYNTAX_NSAPADDR: name = "NetworkAddress"; break;
        case SNMP_SYNTAX_UINT32: name = "UInteger32"; break;
        default: continue;
        }
        setLastError(
            d->lastError,
            QStringLiteral("%1 is a %2 value, which SNMPv1 cannot carry: the request was not sent")
                .arg(vb.oid, QLatin1String(name)));
        return 0;
    }
    SharedSockets::Waiting waiting;
    waiting.engine = d.get();
    waiting.community = pdu.GetCommunity().toUtf8();
    if (!peerOf(peer, waiting.peerAddress, waiting.peerPort)) {
        setLastError(d->lastError, QStringLiteral("'%1' is no valid SNMP address").arg(target));
        return 0;
    }
    SharedSockets &shared = sharedSockets();
    QString openError;
    SharedSockets::Socket *socket =
        shared.socketFor(waiting.peerAddress, waiting.peerPort, peer, openError);
    if (!socket) {
        setLastError(d->lastError, openError);
        return 0;
    }

    netsnmp_pdu *out = snmp_pdu_create(type);
    do {
        out->reqid = randomRequestId();
    } while (shared.waiting.count(out->reqid));
    out->msgid = out->reqid;
    // The request carries its destination and community: the socket is everybody's.
    if (!waiting.community.isEmpty()) {
        out->community = static_cast<u_char *>(malloc(std::size_t(waiting.community.size())));
        std::memcpy(out->community, waiting.community.constData(),
                    std::size_t(waiting.community.size()));
        out->community_len = std::size_t(waiting.community.size());
    }
    auto *to =
        static_cast<netsnmp_indexed_addr_pair *>(calloc(1, sizeof(netsnmp_indexed_addr_pair)));
    to->remote_addr.sin.sin_family = AF_INET;
    to->remote_addr.sin.sin_addr.s_addr = waiting.peerAddress;
    to->remote_addr.sin.sin_port = waiting.peerPort;
    out->transport_data = to;
    out->transport_data_length = int(sizeof(netsnmp_indexed_addr_pair));
    waiting.destination = to;
    for (const CSnmp_pdu::Varbind &vb : pdu.Varbinds()) {
        if (!addVarbind(out, vb)) {
            snmp_free_pdu(out);
            setLastError(d->lastError,
                         QStringLiteral("The binding of %1 can't be encoded").arg(vb.oid));
            return 0;
        }
    }
    // Each try waits its share of the whole time-out; the last one ends in the time-out report.
    const int perTryMs = std::max(1, d->effectiveTimeoutMs() / d->sends);
    waiting.perTryUs = long(perTryMs) * 1000L;
    waiting.retries = d->sends - 1;
    waiting.socket = std::size_t(socket - shared.sockets.data());
    const long reqid = out->reqid;
    if (socket->queue.empty() && socket->onWire < socket->window) {
        QString error;
        if (!shared.transmit(*socket, out, waiting.perTryUs, waiting.retries, error)) {
            setLastError(
                d->lastError,
                QStringLiteral("The SNMP request to %1 could not be sent: %2").arg(target, error));
            snmp_free_pdu(out);
            return 0;
        }
        waiting.inWindow = true;
    } else {
        // Sent once answers have made room; its time-out counts from then.
        waiting.unsent = out;
        socket->queue.push_back(reqid);
    }
    Impl::InFlight request;
    request.sent = pdu;
    request.sent.SetIPAddress(target);
    d->inFlight[reqid] = std::move(request);
    shared.waiting[reqid] = std::move(waiting);
    return 1;
}

int CPelmSNMP::ReceivePDU(CSnmp_pdu &pdu, int, qint64 key)
{
    auto it = d->outcomes.find(key);
    if (it == d->outcomes.end()) {
        setLastError(d->lastError, QStringLiteral("No SNMP answer is waiting to be read"));
        return 0;
    }
    pdu = it->second.pdu;
    if (it->second.code != 0)
        setLastError(d->lastError, it->second.error);
    d->outcomes.erase(it);
    return 1;
}

void CPelmSNMP::GetSNMPErrMessage(const CSnmp_pdu &pdu, QString &text, int size)
{
    text = errorStatusText(pdu.GetErrStat()).left(std::max(0, size - 1));
}

void CPelmSNMP::GetSNMPApiErrMessage(QString &text, int size)
{
    QString current = d->lastError;
    for (const auto &[key, outcome] : d->outcomes) {
        if (outcome.code != 0) {
            current = outcome.error;
            break;
        }
    }
    text = current.left(std::max(0, size - 1));
}

int CPelmSNMP::PendingRequests() const
{
    return int(d->inFlight.size());
}
