// A loopback relay between the SNMP engine and an agent that records every request and can leave
// chosen ones unanswered, and a hostile agent whose tables never end.
#pragma once

#include "comm/snmpwire.h"
#include "platform/msgpump.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSet>
#include <QStringList>
#include <QUdpSocket>
#include <functional>
#include <memory>

namespace sessiontest {

// Waits (serving the event loop) until cond holds or the time is up.
inline bool waitFor(const std::function<bool()> &cond, int ms = 8000)
{
    if (cond())
        return true;
    waitWithPump(ms, cond);
    return cond();
}

// Dotted text of an encoded OBJECT IDENTIFIER (tag, length, content).
inline QString oidText(const QByteArray &encoded)
{
    if (encoded.size() < 3)
        return QString();
    const int lengthBytes = (static_cast<unsigned char>(encoded[1]) & 0x80) ? (encoded[1] & 0x7F) : 0;
    const QByteArray body = encoded.mid(2 + lengthBytes);
    if (body.isEmpty())
        return QString();
    const auto first = static_cast<unsigned char>(body[0]);
    QStringList parts{QString::number(first / 40), QString::number(first % 40)};
    quint64 v = 0;
    for (qsizetype i = 1; i < body.size(); ++i) {
        const auto b = static_cast<unsigned char>(body[i]);
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            parts << QString::number(v);
            v = 0;
        }
    }
    return parts.join(u'.');
}

struct SeenRequest
{
    int pduTag = 0; // 0xA0 get, 0xA1 get-next, 0xA3 set
    QStringList oids;
    bool dropped = false;
};

// Forwards the session's datagrams to the agent and the answers back. Requests are counted by
// request id, so a retransmission is the same request.
class Relay : public QObject
{
public:
    Relay(const QString &agentAddress, quint16 agentPort)
        : m_agent(agentAddress), m_agentPort(agentPort)
    {
        m_front.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        m_back.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(&m_front, &QUdpSocket::readyRead, this, [this] { fromSession(); });
        connect(&m_back, &QUdpSocket::readyRead, this, [this] { fromAgent(); });
    }

    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(m_front.localPort()); }

    // Requests (1-based, in the order first seen) for which drop(n) is true are never forwarded.
    std::function<bool(int)> drop;
    // A hand-made agent: the datagrams it gives for a request are sent back instead of the
    // agent's answer; when it gives none, the request is forwarded.
    std::function<QList<QByteArray>(const snmpwire::Request &)> answer;
    QList<SeenRequest> requests;
    // "ask N" when request N is first seen and "answer N" when the first answer to it goes back, in
    // order (a retransmission's second answer is the same answer); onAnswer hears N as it goes.
    QStringList log;
    std::function<void(int)> onAnswer;

private:
    void fromSession()
    {
        while (m_front.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 port = 0;
            QByteArray data(int(m_front.pendingDatagramSize()), Qt::Uninitialized);
            data.resize(int(m_front.readDatagram(data.data(), data.size(), &from, &port)));
            m_client = from;
            m_clientPort = port;
            const snmpwire::Request r = snmpwire::parse(data);
            int ordinal = int(m_ids.indexOf(r.requestId)) + 1;
            if (ordinal == 0) {
                m_ids.append(r.requestId);
                ordinal = int(m_ids.size());
                SeenRequest seen;
                seen.pduTag = r.pduTag;
                for (const QByteArray &o : r.oids)
                    seen.oids << oidText(o);
                seen.dropped = drop && drop(ordinal);
                requests.append(seen);
                log << QStringLiteral("ask %1").arg(ordinal);
            }
            if (requests[ordinal - 1].dropped)
                continue;
            const QList<QByteArray> own = answer ? answer(r) : QList<QByteArray>();
            for (const QByteArray &datagram : own)
                passBack(datagram, from, port);
            if (own.isEmpty())
                m_back.writeDatagram(data, m_agent, m_agentPort);
        }
    }
    void fromAgent()
    {
        while (m_back.hasPendingDatagrams()) {
            QByteArray data(int(m_back.pendingDatagramSize()), Qt::Uninitialized);
            data.resize(int(m_back.readDatagram(data.data(), data.size())));
            passBack(data, m_client, m_clientPort);
        }
    }
    void passBack(const QByteArray &datagram, const QHostAddress &to, quint16 port)
    {
        m_front.writeDatagram(datagram, to, port);
        const int ordinal = int(m_ids.indexOf(snmpwire::parse(datagram).requestId)) + 1;
        if (ordinal == 0 || m_answered.contains(ordinal))
            return;
        m_answered.insert(ordinal);
        log << QStringLiteral("answer %1").arg(ordinal);
        if (onAnswer)
            onAnswer(ordinal);
    }

    QUdpSocket m_front;
    QUdpSocket m_back;
    QHostAddress m_agent;
    quint16 m_agentPort = 0;
    QHostAddress m_client;
    quint16 m_clientPort = 0;
    QList<long long> m_ids;
    QSet<int> m_answered;
};

// A hostile agent on 127.0.0.1 whose tables never end: a get-next of an OID longer than `depth`
// sub-identifiers answers the OID with its last sub-identifier one higher, a shorter one the OID
// with ".1" appended; every value is `value` as an OCTET STRING.
class EndlessAgent : public QObject
{
public:
    EndlessAgent(int depth, QByteArray value) : m_depth(depth), m_value(std::move(value))
    {
        m_socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { answer(); });
    }
    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(m_socket.localPort()); }
    int answered = 0;

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            const snmpwire::Request r = snmpwire::parse(datagram.data());
            if (!r.ok || r.pduTag != 0xA1)
                continue;
            QList<QByteArray> bindings;
            for (const QByteArray &asked : r.oids) {
                QList<std::uint32_t> ids;
                for (const QString &n : oidText(asked).split(u'.'))
                    ids << n.toUInt();
                if (ids.size() > m_depth)
                    ++ids.last();
                else
                    ids << 1;
                bindings << snmpwire::varbind(snmpwire::oid(ids), snmpwire::octets(m_value));
            }
            ++answered;
            m_socket.writeDatagram(datagram.makeReply(snmpwire::message(r.community, 0xA2, r.requestId, 0, 0, bindings)));
        }
    }

    QUdpSocket m_socket;
    int m_depth;
    QByteArray m_value;
};

// A bound of one walk that a test writes into [SNMP], and what the endless agent's walk then shows.
struct WalkBoundCase
{
    const char *name;
    const char *key;
    const char *bound;
    int valueSize;
    QString message;
    int rows;
};

} // namespace sessiontest
