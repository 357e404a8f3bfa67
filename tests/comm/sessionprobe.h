// What tests of the SNMP session talk to: an owner that records what the session tells it, and the
// receiver of the answers it hands over, which also carries a walk on. Tests say what they expect
// through these alone, so that they outlive the session's move into a layer without windows: then
// only this file changes.
#pragma once

#include "comm/snmpreq.h"
#include "platform/controls.h"
#include "platform/msgpump.h"
#include "platform/winmsg.h"
#include "snmpui/snmpctrl.h"
#include "snmpui/snmpsoc.h"

#include <QStringList>
#include <QWidget>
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

// Today the session hands a finished request to the table of its first binding, and counts a walk
// against its bounds only when Get-all finds that table among its owner's windows; so the receiver
// is a table control on a hidden window of the probe.
class Receiver : public CSnmpTableControl
{
public:
    Receiver(Probe &probe, QWidget *window) : m_probe(probe) { AttachWindow(window); }
    int snmpControlKind() const override { return SNMP_KIND_LISTBOX; }
    void LoadDefinition(QString &) override {}
    void AddToGetRequest(CSnmpRequest *request) override { request->AddOidVarbind(column, this); }
    bool IsModified() override { return false; }
    void AddToSetRequest(CSnmpRequest *) override {}
    void OnSnmpResponse(CSnmpRequest *head) override;
    void OnRequestDropped(const CSnmpRequest *) override;

    QString column; // the column being walked; empty when no walk runs

private:
    Probe &m_probe;
};

// A session's owner that records in order what the session tells it: "done <PDU type>", "timeout"
// or "error <text>". Today the session needs its owner to be a window: it posts every outcome to
// it as WM_SNMP_RESPONSE, looks its callbacks up on it and watches it close. The probe is one,
// never shown; the restructured engine takes any owner.
class Probe : public QWidget, public MessageTarget, public CSnmpSocketOwner
{
public:
    explicit Probe(const QString &target, const QString &community = QStringLiteral("public"))
    {
        setWindowTitle(QStringLiteral("Session Probe"));
        auto *window = new QWidget(this);
        window->hide();
        setControlId(window, 1);
        m_receiver = std::make_unique<Receiver>(*this, window);
        session = std::make_unique<CSnmpSocket>(this, target, community);
    }
    ~Probe() override { session.reset(); }

    // Submits one request (160 get, 161 get-next, 163 set).
    void request(int pduType, const QList<Binding> &bindings)
    {
        auto *creator = new CSnmpRequest(session.get(), pduType, 0);
        for (const Binding &b : bindings)
            creator->AddVarbind(b.name, m_receiver.get(), b.value, b.instance);
        session->QueueRequest(creator->GetHead());
    }
    // Walks the column (a dotted OID): get-next after get-next while the answers stay in it.
    void walk(const QString &columnOid)
    {
        m_receiver->column = columnOid;
        session->GetAll(true);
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
    int dropped = 0;       // requests the session dropped after a failure
    std::function<void(const QString &)> onTold;
    std::unique_ptr<CSnmpSocket> session;

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SNMP_RESPONSE)
            return CSnmpSocket::RouteResponse(session.get(), this, wParam, lParam);
        return 0;
    }
    void OnSnmpTimeout() override { tell(QStringLiteral("timeout")); }
    void OnSnmpError(const QString &text) override { tell(QStringLiteral("error ") + text); }
    void OnSnmpDone(int pduType) override { tell(QStringLiteral("done %1").arg(pduType)); }

private:
    void tell(const QString &what)
    {
        told << what;
        if (onTold)
            onTold(what);
    }

    std::unique_ptr<Receiver> m_receiver;
};

inline QString binding(const CSnmp_pdu &pdu, int i)
{
    return pdu.GetVbItemOid(i) + u'=' + QString::fromLatin1(pdu.GetVbItemValue(i));
}

inline void Receiver::OnSnmpResponse(CSnmpRequest *head)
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

inline void Receiver::OnRequestDropped(const CSnmpRequest *)
{
    column.clear();
    ++m_probe.dropped;
}

} // namespace sessionprobe
