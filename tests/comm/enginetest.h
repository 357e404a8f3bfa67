// Helpers for tests that talk to an agent through the engine: an owner that records the engine's
// outcomes, and one request-answer exchange on the event loop.
#pragma once

#include "comm/pelmsnmp.h"
#include "platform/msgpump.h"

#include <QList>
#include <QObject>

namespace enginetest {

struct Notification
{
    int code;
    qint64 key;
};

class Recorder : public QObject
{
public:
    void listen(CPelmSNMP &engine)
    {
        QObject::connect(&engine, &CPelmSNMP::outcome, this, [this](int code, qint64 key) { calls.push_back({code, key}); });
    }
    QList<Notification> calls;
};

struct Binding
{
    const char *oid;
    QByteArray value = {};
    int syntax = SNMP_SYNTAX_NULL;
};

inline CSnmp_pdu makePdu(int type, const QString &target, const QString &community,
                         const QList<Binding> &bindings, std::uint32_t id = 1)
{
    CSnmp_pdu pdu;
    pdu.SetPduType(type);
    pdu.SetIPAddress(target);
    pdu.SetCommunity(community);
    pdu.SetRequestId(id);
    for (const Binding &b : bindings)
        pdu.AddToVbItem(QString::fromLatin1(b.oid), b.value, b.syntax, int(b.value.size()));
    return pdu;
}

// Sends pdu and waits for its outcome; the outcome's code (0 = answer), or -1 when the engine
// refused to send or nothing came.
inline long long exchange(CPelmSNMP &engine, Recorder &owner, CSnmp_pdu &pdu, CSnmp_pdu &answer,
                          int waitMs = 10000)
{
    const qsizetype before = owner.calls.size();
    if (engine.SendPDU(pdu) != 1)
        return -1;
    waitWithPump(waitMs, [&] { return owner.calls.size() > before; });
    if (owner.calls.size() <= before)
        return -1;
    const Notification n = owner.calls.at(before);
    if (!engine.ReceivePDU(answer, n.code, n.key))
        return -1;
    return n.code;
}

} // namespace enginetest
