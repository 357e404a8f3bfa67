// What tests of the SNMP session talk to: an owner that records what the session tells it, and the
// receiver of the answers it hands over, which also carries a walk on. Tests say what they expect
// through these alone.
#pragma once

#include "comm/snmpreq.h"
#include "comm/snmpsession.h"
#include "platform/msgpump.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace sessionprobe {

// One binding of a request: a dictionary name, its instance (".3", or empty for the ".0" object)
// and, in a set, its value. "Before" and "After" take their delay in milliseconds as value.
struct Binding
{
    QString name;
    QString value = {};
    QString instance = {};
};

// One answered request as the session handed it over: per part, "OID=value" per binding.
using Answer = QList<QStringList>;

class Probe;

// Takes every answered request; during a walk it queues the next row's request itself.
class Receiver : public SnmpReceiver
{
public:
    explicit Receiver(Probe &probe) : m_probe(probe) {}
    void takeAnswer(CSnmpRequest *head) override;
    void requestDropped(const CSnmpRequest *) override;

    QString column; // the column being walked; empty when no walk runs

private:
    Probe &m_probe;
};

// A session's owner that records in order what the session tells it: "done <PDU type>", "timeout"
// or "error <text>". No window: the engine's session on its own.
class Probe : public QObject
{
public:
    explicit Probe(const QString &target, const QString &community = QStringLiteral("public"))
        : m_receiver(*this)
    {
        session = std::make_unique<SnmpSession>(target, community);
        connect(session.get(), &SnmpSession::done, this, [this](int type) { tell(QStringLiteral("done %1").arg(type)); });
        connect(session.get(), &SnmpSession::timedOut, this, [this] { tell(QStringLiteral("timeout")); });
        connect(session.get(), &SnmpSession::failed, this, [this](const QString &text) { tell(QStringLiteral("error ") + text); });
    }
    ~Probe() override { session.reset(); }

    // Submits one request (160 get, 161 get-next, 163 set).
    void request(int pduType, const QList<Binding> &bindings)
    {
        auto *creator = new CSnmpRequest(session.get(), pduType, 0);
        for (const Binding &b : bindings)
            creator->AddVarbind(b.name, &m_receiver, b.value, b.instance);
        session->QueueRequest(creator->GetHead());
    }
    // Walks the column (a dotted OID): get-next after get-next while the answers stay in it.
    void walk(const QString &columnOid)
    {
        m_receiver.column = columnOid;
        auto *first = new CSnmpRequest(session.get(), SNMP_PDU_GETNEXT, 0);
        first->AddOidVarbind(columnOid, &m_receiver);
        session->queueWalk(first, true);
    }
    bool busy() const { return session->IsBusy(); }
    // Serves the event loop until the session has told n outcomes and is idle (or the time is up).
    bool waitTold(int n, int ms = 15000)
    {
        const auto over = [&] { return told.size() >= n && !session->IsBusy(); };
        if (!over())
            waitWithPump(ms, over);
        return over();
    }

    QStringList told;
    QList<Answer> answers; // the answered requests, in order
    QStringList rows;      // the rows the walks read, "OID=value"
    // Per row read: whether the next row's request was the session's current one at once, while
    // the receiver still held the answer.
    QList<bool> nextAtOnce;
    int dropped = 0;       // requests the session dropped after a failure
    std::function<void(const QString &)> onTold;
    std::unique_ptr<SnmpSession> session;

private:
    void tell(const QString &what)
    {
        told << what;
        if (onTold)
            onTold(what);
    }

    Receiver m_receiver;
};

inline QString binding(const CSnmp_pdu &pdu, int i)
{
    return pdu.GetVbItemOid(i) + u'=' + QString::fromLatin1(pdu.GetVbItemValue(i));
}

inline void Receiver::takeAnswer(CSnmpRequest *head)
{
    const CSnmp_pdu &first = head->GetPdu();
    if (head->GetPduType() == SNMP_PDU_GETNEXT && !column.isEmpty() && first.GetVarbindCount() > 0) {
        const QString oid = first.GetVbItemOid(0);
        const QString row = binding(first, 0);
        delete head;
        if (!oid.startsWith(column + u'.')) {
            column.clear(); // the walk has left its column
            return;
        }
        m_probe.rows << row;
        auto *next = new CSnmpRequest(m_probe.session.get(), SNMP_PDU_GETNEXT, 0);
        next->AddOidVarbind(oid, this);
        m_probe.session->QueueRequest(next);
        m_probe.nextAtOnce << (m_probe.session->currentRequest() == next);
        return;
    }
    Answer answer;
    for (const CSnmpRequest *part = head; part; part = part->GetNextPart()) {
        QStringList values;
        for (int i = 0; i < part->GetPdu().GetVarbindCount(); ++i)
            values << binding(part->GetPdu(), i);
        answer << values;
    }
    m_probe.answers << answer;
    delete head;
}

inline void Receiver::requestDropped(const CSnmpRequest *)
{
    column.clear();
    ++m_probe.dropped;
}

} // namespace sessionprobe
