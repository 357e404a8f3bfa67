/*
 * Value types, and a session over the CPelmSNMP engine. Oid, IpAddress and GenAddress normalise
 * their text when they are built; Vb pairs a syntax with the engine's wire bytes and prints them,
 * and Pdu holds a list of Vb. Snmp::send turns a Pdu into a CSnmp_pdu under a fresh request id and
 * records the callback under that id. The engine's outcome signal reaches Impl::told, which takes
 * the record out and calls its callback once with the answer, a timeout or a failure.
 */
#include "comm/snmppp.h"

#include "comm/pelmsnmp.h"

#include <QObject>
#include <QStringList>
#include <algorithm>
#include <unordered_map>

// ---- Values -------------------------------------------------------------------------------------

Oid::Oid(const QString &dotted)
{
    // The text is parsed and joined again, so ".1.3.06" becomes "1.3.6"; text that does not parse
    // leaves the text empty.
    QVector<std::uint32_t> ids;
    if (!CSnmp_pdu::ParseOid(dotted, ids))
        return;
    QStringList parts;
    for (std::uint32_t id : ids)
        parts << QString::number(id);
    m_text = parts.join(u'.');
}

IpAddress::IpAddress(const QString &dotted)
{
    const QStringList parts = dotted.split(u'.');
    if (parts.size() != 4)
        return;
    QStringList numbers;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || p.size() > 3 || n < 0 || n > 255 || p.startsWith(u'+') || p.startsWith(u'-'))
            return;
        numbers << QString::number(n);
    }
    m_text = numbers.join(u'.');
    m_valid = true;
}

GenAddress::GenAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    const IpAddress ip(colon < 0 ? trimmed : trimmed.left(colon));
    if (!ip.valid())
        return;
    m_text = ip.get_printable();
    if (colon >= 0) {
        bool ok = false;
        const QString portText = trimmed.mid(colon + 1);
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535 || portText.startsWith(u'+'))
            return;
        m_text += u':' + QString::number(port);
    }
    m_valid = true;
}

MacAddress::MacAddress(const QByteArray &octets) : m_octets(octets) {}

QString MacAddress::get_printable() const
{
    if (!valid())
        return QString();
    return QString::fromLatin1(m_octets.toHex(':').toUpper());
}

void Vb::set_value(int syntax, const QByteArray &value)
{
    m_syntax = syntax;
    m_value = value;
}

namespace {

// Hundredths of a second: 8646123 is 1 day (8640000) with 6123 left, then 0 hours and 1 minute
// (6000) with 123 left, giving "1 days, 00:01:01.23".
QString timeTicksText(quint64 ticks)
{
    const quint64 days = ticks / 8640000;
    ticks %= 8640000;
    const unsigned hours = unsigned(ticks / 360000);
    ticks %= 360000;
    const unsigned minutes = unsigned(ticks / 6000);
    ticks %= 6000;
    return QStringLiteral("%1 days, %2:%3:%4.%5")
        .arg(days)
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(unsigned(ticks / 100), 2, 10, QLatin1Char('0'))
        .arg(unsigned(ticks % 100), 2, 10, QLatin1Char('0'));
}

// Printable ASCII is shown as it is; a single other octet turns the whole value into spaced
// upper-case hex, such as "41 00".
QString octetsText(const QByteArray &octets)
{
    for (char c : octets) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return QString::fromLatin1(octets.toHex(' ').toUpper());
    }
    return QString::fromLatin1(octets);
}

} // namespace

QString Vb::get_printable_value() const
{
    switch (m_syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_UINT32:
    case SNMP_SYNTAX_CNTR64:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OID:
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_NSAPADDR:
        return QString::fromLatin1(m_value); // the engine's wire form is already the printable one
    case SNMP_SYNTAX_TIMETICKS: return timeTicksText(m_value.toULongLong());
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE: return octetsText(m_value);
    default: return QString();
    }
}

long long Vb::get_integer_value() const
{
    switch (m_syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
    // A Counter64 beyond the signed range, or a value that is not a number, gives 0.
    case SNMP_SYNTAX_CNTR64: return m_value.toLongLong();
    default: return 0;
    }
}

void Pdu::set_vblist(const Vb *vbs, int count)
{
    m_vbs.assign(vbs, vbs + std::max(0, count));
}

bool Pdu::get_vb(Vb &vb, int index) const
{
    if (index < 0 || index >= get_vb_count())
        return false;
    vb = m_vbs[std::size_t(index)];
    return true;
}

// ---- Session ------------------------------------------------------------------------------------

struct Snmp::Impl : public QObject
{
    struct Request
    {
        snmp_callback callback = nullptr;
        void *data = nullptr;
        CTarget target;
    };

    Snmp *self = nullptr;
    std::unique_ptr<CPelmSNMP> engine;
    // Requests awaiting their outcome, keyed by request id; pending() counts them.
    std::unordered_map<std::uint32_t, Request> requests;
    std::uint32_t nextId = 1;
    int dispatching = 0; // callbacks running (a callback may pump messages)
    QString errorText;

    // The engine reports an outcome code and a key; ReceivePDU reads the answer, and an answer
    // whose id has no record is dropped. SNMP_NOTIFY_TIMEOUT becomes a timeout, any other non-zero
    // code a transport failure whose text error_text() then gives, and 0 a response carrying the
    // bindings and the error status.
    void told(int code, qint64 key)
    {
        if (!engine)
            return;
        CSnmp_pdu answer;
        if (!engine->ReceivePDU(answer, code, key))
            return;
        const auto it = requests.find(answer.GetRequestId());
        if (it == requests.end())
            return;
        // The record is taken out before the callback, so each request is answered at most once
        // and the callback may send anew or delete the session.
        Request request = std::move(it->second);
        requests.erase(it);

        Pdu pdu;
        int reason = SNMP_CLASS_ASYNC_RESPONSE;
        if (code == SNMP_NOTIFY_TIMEOUT) {
            reason = SNMP_CLASS_TIMEOUT;
        } else if (code != 0) {
            reason = SNMP_CLASS_TL_FAILED;
            engine->GetSNMPApiErrMessage(errorText);
        } else {
            for (const CSnmp_pdu::Varbind &v : answer.Varbinds()) {
                Vb vb{Oid::fromEngine(v.oid)};
                vb.set_value(v.syntax, v.value);
                pdu.append_vb(vb);
            }
            pdu.set_error_status(answer.GetErrStat(), answer.GetErrIndex());
        }
        // The callback may delete the session: nothing of it is touched afterwards.
        ++dispatching;
        request.callback(reason, self, pdu, request.target, request.data);
        --dispatching; // still alive: a session deleted meanwhile left it to deleteLater
    }
};

// The engine starts from the default target's timing: retry + 1 sends, and the timeout times the
// sends divided by 100 and rounded up. A timeout of 150 with 1 retry gives 2 sends and (300 + 99)
// / 100 = 3.
Snmp::Snmp(int &status) : d(std::make_unique<Impl>())
{
    d->self = this;
    // Each request sets the timing of its own target.
    const CTarget defaults;
    const int sends = defaults.get_retry() + 1;
    const unsigned seconds = unsigned((defaults.get_timeout() * unsigned(sends) + 99) / 100);
    d->engine = std::make_unique<CPelmSNMP>(seconds, unsigned(sends));
    Impl *impl = d.get();
    QObject::connect(d->engine.get(), &CPelmSNMP::outcome, impl,
                     [impl](int code, qint64 key) { impl->told(code, key); });
    // The session is built either way; status says whether the engine is loaded.
    status = CPelmSNMP::IsLoaded() ? SNMP_CLASS_SUCCESS : SNMP_CLASS_RESOURCE_UNAVAIL;
}

Snmp::~Snmp()
{
    // The engine goes first: it forgets what is in flight, and what it posted finds no receiver.
    d->engine.reset();
    d->requests.clear();
    // Deleted from its own callback: the receiver is still on the stack and goes when it returns.
    if (d->dispatching > 0) {
        d->self = nullptr;
        d.release()->deleteLater();
    }
}

int Snmp::get(Pdu &pdu, const CTarget &target, snmp_callback callback, void *callbackData)
{
    return send(SNMP_PDU_GET, pdu, target, callback, callbackData);
}

int Snmp::get_next(Pdu &pdu, const CTarget &target, snmp_callback callback, void *callbackData)
{
    return send(SNMP_PDU_GETNEXT, pdu, target, callback, callbackData);
}

int Snmp::set(Pdu &pdu, const CTarget &target, snmp_callback callback, void *callbackData)
{
    return send(SNMP_PDU_SET, pdu, target, callback, callbackData);
}

int Snmp::pending() const
{
    return int(d->requests.size());
}

QString Snmp::error_text() const
{
    return d->errorText;
}

// Refuses a request without a callback, to an invalid target, without bindings, or with a binding
// the PDU cannot take, leaving the reason in error_text(). A set sends each value with its syntax
// under the write community; get and get-next send empty NULL bindings under the read community.
int Snmp::send(int pduType, Pdu &pdu, const CTarget &target, snmp_callback callback,
               void *callbackData)
{
    const auto refuse = [this](const QString &why, int status = SNMP_CLASS_ERROR) {
        d->errorText = why;
        return status;
    };
    if (!callback)
        return refuse(QStringLiteral("no one would be told its outcome"));
    if (!target.valid())
        return refuse(QStringLiteral("the target is no valid SNMP address"));
    if (pdu.get_vb_count() == 0)
        return refuse(QStringLiteral("it names no object"));
    CSnmp_pdu out;
    out.SetPduType(pduType);
    out.SetIPAddress(target.get_address().get_printable());
    const bool set = pduType == SNMP_PDU_SET;
    out.SetCommunity(set ? target.get_writecommunity() : target.get_readcommunity());
    // Ids start at 1 and skip 0 when they wrap; a request refused later still uses up one.
    std::uint32_t id = d->nextId++;
    if (d->nextId == 0)
        d->nextId = 1;
    out.SetRequestId(id);
    for (int i = 0; i < pdu.get_vb_count(); ++i) {
        Vb vb;
        pdu.get_vb(vb, i);
        const bool added =
            set ? out.AddToVbItem(vb.get_oid().get_printable(), vb.get_raw_value(), vb.get_syntax(),
                                  int(vb.get_raw_value().size()))
                : out.AddToVbItem(vb.get_oid().get_printable(), QByteArray(), SNMP_SYNTAX_NULL, 0);
        if (!added)
            return refuse(QStringLiteral("the binding of %1 can't be encoded")
                              .arg(vb.get_oid().get_printable()));
    }
    // Retries are clamped to 0..9 and the timeout to 6000; a timeout of 300 with 2 retries gives
    // the engine 300 × 10 × 3 = 9000 and 3 sends.
    const int sends = std::clamp(target.get_retry(), 0, 9) + 1;
    d->engine->SetTiming(int(std::min<unsigned long>(target.get_timeout(), 6000)) * 10 * sends,
                         sends);
    if (!d->engine->SendPDU(out)) {
        QString why;
        d->engine->GetSNMPApiErrMessage(why);
        return refuse(why, SNMP_CLASS_TL_FAILED);
    }
    // The request is recorded only once the engine has taken the PDU, so a failed send leaves no
    // record.
    d->requests[id] = Impl::Request{callback, callbackData, target};
    return SNMP_CLASS_SUCCESS;
}
