#include "comm/snmpsession.h"

#include "comm/utility.h"
#include "platform/chartext.h"
#include "platform/numtext.h"

#include <QPointer>
#include <algorithm>

namespace {

std::function<void(const QString &)> &traceWriter()
{
    static std::function<void(const QString &)> w;
    return w;
}

// The sub-identifiers of a dotted OID one at a time, read by CSnmp_pdu::ParseOid's rules.
class OidReader
{
public:
    explicit OidReader(QStringView text) : m_p(text.data()), m_end(text.data() + text.size())
    {
        if (m_p < m_end && *m_p == u'.')
            ++m_p;
        m_bad = m_p == m_end;
    }
    // The next sub-identifier; false at the end, or at anything that is none (whole() is false then).
    bool next(std::uint32_t &id)
    {
        if (m_bad || m_done)
            return false;
        std::uint64_t value = 0;
        int digits = 0;
        for (; m_p < m_end && *m_p != u'.'; ++m_p) {
            const char16_t c = m_p->unicode();
            if (!chartext::isDigit(c) || ++digits > 10) {
                m_bad = true;
                return false;
            }
            value = value * 10 + std::uint64_t(c - u'0');
        }
        if (digits == 0 || value > 0xFFFFFFFFULL || ++m_count > SNMP_MAX_OID_LEN) {
            m_bad = true;
            return false;
        }
        if (m_p < m_end)
            ++m_p; // the dot: another sub-identifier must follow
        else
            m_done = true;
        id = std::uint32_t(value);
        return true;
    }
    bool whole() const { return !m_bad && m_done && m_count >= 2; }
    int count() const { return m_count; }
    // Where the reader stands in text (the text it reads).
    qsizetype at(QStringView text) const { return m_p - text.data(); }
    // The same reader at the same place of other, whose start up to here is text's.
    OidReader over(QStringView text, QStringView other) const
    {
        OidReader r = *this;
        r.m_p = other.data() + at(text);
        r.m_end = other.data() + other.size();
        return r;
    }

private:
    const QChar *m_p;
    const QChar *m_end;
    int m_count = 0;
    bool m_bad = false;
    bool m_done = false;
};

// a > b in OID order; an OID that cannot be read is never greater. Checked for every binding of
// every walk answer, whose OID mostly shares a long start with the one asked (the column): that
// start is read once, for both, and nothing is built.
bool oidGreater(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < shorter && a[same] == b[same])
        ++same;
    // Back to the start of the sub-identifier the two differ in.
    while (same > 0 && a[same - 1] != u'.')
        --same;
    OidReader x(a);
    std::uint32_t i = 0;
    while (x.at(a) < same && x.next(i)) {
    }
    OidReader y = same > 0 && x.at(a) == same ? x.over(a, b) : OidReader(b);
    int order = 0;
    std::uint32_t j = 0;
    bool moreX = x.next(i);
    bool moreY = y.next(j);
    while (moreX && moreY) {
        if (order == 0 && i != j)
            order = i > j ? 1 : -1;
        moreX = x.next(i);
        moreY = y.next(j);
    }
    while (moreX)
        moreX = x.next(i);
    while (moreY)
        moreY = y.next(j);
    if (!x.whole() || !y.whole())
        return false;
    return order != 0 ? order > 0 : x.count() > y.count();
}

// A bound of one walk from [SNMP]; a value that is no positive number gives the default.
qint64 walkBound(const QString &key, qint64 fallback)
{
    QString text;
    ReadProfileString(QStringLiteral("SNMP"), key, text);
    const qint64 n = leadingNumber(text);
    if (n > 0)
        return n;
    if (!text.isEmpty())
        SnmpSession::TraceText(QStringLiteral("[SNMP] %1=%2 is no positive number: %3 is used\r\n")
                                   .arg(key, text)
                                   .arg(fallback));
    return fallback;
}

// The bytes an answer brings: every binding's name and value.
qint64 answerBytes(const CSnmp_pdu &pdu)
{
    qint64 n = 0;
    for (int i = 0; i < pdu.GetVarbindCount(); ++i)
        n += pdu.GetVbItemOid(i).size() + pdu.GetVbItemValue(i).size();
    return n;
}

SnmpReceiver *firstReceiver(const CSnmpRequest *head)
{
    return head && !head->GetReceivers().isEmpty() ? head->GetReceivers().first() : nullptr;
}

} // namespace

SnmpSession::SnmpSession(const QString &address, const QString &community, QObject *parent)
    : CPelmSNMP(5, 3, parent), m_address(address), m_community(community)
{
    m_beforeTimer.setSingleShot(true);
    m_afterTimer.setSingleShot(true);
    connect(&m_beforeTimer, &QTimer::timeout, this, [this] {
        CSnmpRequest *part = m_delayed;
        m_delayed = nullptr;
        if (part)
            SendPart(part);
    });
    connect(&m_afterTimer, &QTimer::timeout, this, [this] {
        CSnmpRequest *part = m_answered;
        m_answered = nullptr;
        if (part)
            AfterAnswer(part);
    });
    connect(this, &CPelmSNMP::outcome, this, &SnmpSession::told);
}

SnmpSession::~SnmpSession()
{
    m_beforeTimer.stop();
    m_afterTimer.stop();
    delete m_current;
    for (CSnmpRequest *r : m_queue)
        delete r;
    m_queue.clear();
}

void SnmpSession::SetTarget(const QString &address, const QString &community)
{
    m_address = address;
    m_community = community;
}

bool SnmpSession::QueuedSet() const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [](const CSnmpRequest *r) { return r->GetPduType() == SNMP_PDU_SET; });
}

bool SnmpSession::isSetPending() const
{
    return (m_current && m_current->GetPduType() == SNMP_PDU_SET) || QueuedSet();
}

// ---- Sending ------------------------------------------------------------------------------------

void SnmpSession::QueueRequest(CSnmpRequest *head)
{
    if (!head)
        return;
    head = head->GetHead();
    if (head->GetPdu().GetVarbindCount() == 0 || m_closed) {
        delete head;
        return;
    }
    if (m_busy) {
        if (m_handingOut && !m_ledOn && !m_current && m_queue.empty()) {
            // The answer being handed out leads to this request (a walk's next step): it goes
            // now, while the receiver still works on the answer, not once it has returned.
            m_ledOn = true;
            m_current = head;
            Launch(head);
            return;
        }
        m_queue.push_back(head);
        return;
    }
    SetBusy(true);
    m_current = head;
    Launch(head);
}

void SnmpSession::SendRequest(CSnmpRequest *part)
{
    if (part)
        Launch(part);
}

// Sends the part now; a refusal is told to the owner and gives false.
bool SnmpSession::Transmit(CSnmpRequest *part)
{
    if (SendPDU(part->GetPdu()) == 1) {
        if (m_current && part->GetHead() == m_current)
            m_inFlight = part;
        return true;
    }
    QString text;
    GetSNMPApiErrMessage(text);
    if (m_current && part->GetHead() == m_current)
        EndSet(m_current->GetPduType());
    emit failed(text);
    return false;
}

void SnmpSession::Launch(CSnmpRequest *part)
{
    if (part->GetBeforeDelay() > 0) {
        m_delayed = part;
        m_beforeTimer.start(part->GetBeforeDelay());
        return;
    }
    SendPart(part);
}

// Sends a part whose before delay is over; a refused part of the current request ends it.
void SnmpSession::SendPart(CSnmpRequest *part)
{
    const QPointer<SnmpSession> alive(this);
    const bool ours = m_current && part->GetHead() == m_current;
    if (Transmit(part) || !alive || !ours)
        return;
    EndRequest(Ending::Failed);
}

// The next queued request goes, or the session becomes idle. A request refused at once ends
// there, and the one after it goes.
void SnmpSession::StartNext()
{
    const QPointer<SnmpSession> alive(this);
    while (!m_queue.empty()) {
        m_current = m_queue.front();
        m_queue.pop_front();
        if (m_current->GetBeforeDelay() > 0) {
            Launch(m_current);
            return;
        }
        if (Transmit(m_current))
            return;
        if (!alive)
            return;
        Record(ReleaseCurrent());
    }
    m_current = nullptr;
    SetBusy(false);
}

void SnmpSession::SetBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

// The current request leaves the session's hands: deleted, its parts forgotten. Its type, 0 without one.
int SnmpSession::ReleaseCurrent()
{
    CSnmpRequest *head = m_current;
    m_current = nullptr;
    m_inFlight = nullptr;
    if (m_delayed && head && m_delayed->GetHead() == head) {
        m_beforeTimer.stop();
        m_delayed = nullptr;
    }
    if (!head)
        return 0;
    const int type = head->GetPduType();
    dropped(head);
    delete head;
    return type;
}

// What the end of a request changes: whether a Set is still in progress.
void SnmpSession::Record(int pduType)
{
    EndSet(pduType);
}

// A Set that ends, answered or not, ends the Set in progress unless another Set waits.
void SnmpSession::EndSet(int pduType)
{
    if (pduType == SNMP_PDU_SET && !QueuedSet())
        m_setRequested = false;
}

// The one place a request ends (its answers handed out, or dropped): then the next queued request
// goes; with none left the session is idle, and after an answer or a finished walk the owner is
// told done.
void SnmpSession::Finish(int pduType, Ending how)
{
    Record(pduType);
    if (m_queue.empty() && how != Ending::Failed) {
        m_current = nullptr;
        SetBusy(false);
        emit done(pduType);
        return;
    }
    StartNext();
}

void SnmpSession::EndRequest(Ending how)
{
    Finish(ReleaseCurrent(), how);
}

// The current request failed: the owner is told, with the Set in progress already over unless
// another waits, and then the request ends.
void SnmpSession::FailCurrent(const std::function<void()> &tell)
{
    const QPointer<SnmpSession> alive(this);
    if (m_current)
        EndSet(m_current->GetPduType());
    tell();
    if (alive)
        EndRequest(Ending::Failed);
}

void SnmpSession::close()
{
    m_beforeTimer.stop();
    m_afterTimer.stop();
    m_delayed = nullptr;
    m_answered = nullptr;
    m_inFlight = nullptr;
    delete m_current;
    m_current = nullptr;
    for (CSnmpRequest *r : m_queue)
        delete r;
    m_queue.clear();
    SetBusy(false);
    m_setRequested = false;
    m_closed = true;
}

void SnmpSession::forget(const SnmpReceiver *receiver)
{
    if (!receiver)
        return;
    m_walks.erase(receiver);
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (firstReceiver(*it) == receiver) {
            delete *it;
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_current || firstReceiver(m_current) != receiver)
        return;
    // Its answer, should it still come, finds no part in flight and is stale.
    m_beforeTimer.stop();
    m_afterTimer.stop();
    m_delayed = nullptr;
    m_answered = nullptr;
    m_inFlight = nullptr;
    const int type = m_current->GetPduType();
    delete m_current;
    m_current = nullptr;
    Record(type);
    StartNext();
}

void SnmpSession::deliver(CSnmpRequest *head)
{
    if (SnmpReceiver *receiver = firstReceiver(head))
        receiver->takeAnswer(head);
    else
        delete head;
}

void SnmpSession::dropped(const CSnmpRequest *head)
{
    if (SnmpReceiver *receiver = firstReceiver(head))
        receiver->requestDropped(head);
}

// ---- Answers ------------------------------------------------------------------------------------

void SnmpSession::told(int code, qint64 key)
{
    // A failure's text is read before its outcome: reading it makes the text the last error.
    QString failure;
    if (code != 0)
        GetSNMPApiErrMessage(failure);
    CSnmp_pdu answer;
    const bool read = ReceivePDU(answer, code, key) != 0;
    // Only the outcome of the part in flight counts; anything else is stale.
    CSnmpRequest *part = read ? CSnmpRequest::FindPart(answer.GetRequestId()) : m_inFlight;
    if (!part || part != m_inFlight)
        return;
    m_inFlight = nullptr;

    if (code == SNMP_NOTIFY_TIMEOUT) {
        FailCurrent([this] { emit timedOut(); });
        return;
    }
    if (code != 0) {
        FailCurrent([this, &failure] { emit failed(failure); });
        return;
    }
    if (!read) {
        QString text;
        GetSNMPApiErrMessage(text);
        FailCurrent([this, &text] { emit failed(text); });
        return;
    }

    const CSnmp_pdu &asked = part->GetPdu();
    const int type = part->GetHead()->GetPduType();
    if (answer.GetErrStat() != 0) {
        // A walk that ran off the end of the agent's objects is over like one that left its table.
        if (answer.GetErrStat() == SNMP_ERROR_NOSUCHNAME && type == SNMP_PDU_GETNEXT) {
            EndRequest(Ending::WalkOver);
            return;
        }
        if (type == SNMP_PDU_SET && m_errorResends > 0) {
            if (part->GetRequestId() != m_resentId) {
                m_resentId = part->GetRequestId();
                m_resends = 0;
            }
            if (m_resends < m_errorResends) {
                ++m_resends;
                Launch(part);
                return;
            }
        }
        QString text;
        GetSNMPErrMessage(answer, text);
        const int index = std::max(0, answer.GetErrIndex() - 1);
        QString oid;
        if (index < answer.GetVarbindCount())
            oid = answer.GetVbItemOid(index);
        else if (index < asked.GetVarbindCount())
            oid = asked.GetVbItemOid(index);
        FailCurrent([&] { emit failed(text + QStringLiteral("\n@") + oid); });
        return;
    }

    if (type == SNMP_PDU_GETNEXT) {
        // A faulty agent that does not move forward would keep a walk going for ever; what it
        // read so far is no whole table.
        const int n = std::min(answer.GetVarbindCount(), asked.GetVarbindCount());
        int stuck = n > 0 ? -1 : 0;
        for (int i = 0; i < n && stuck < 0; ++i) {
            if (!oidGreater(answer.Varbinds()[i].oid, asked.Varbinds()[i].oid))
                stuck = i;
        }
        if (stuck >= 0) {
            const QString oid = stuck < answer.GetVarbindCount() ? answer.GetVbItemOid(stuck)
                                                                 : asked.GetVbItemOid(stuck);
            const QString text =
                QStringLiteral("The device's answer does not advance the walk\n@") + oid;
            FailCurrent([&] { emit failed(text); });
            return;
        }
    }
    const QString bound = CountWalk(part, answer);
    if (!bound.isEmpty()) {
        FailCurrent([&] { emit failed(bound); });
        return;
    }

    part->GetPdu() = answer;
    if (part->GetAfterDelay() > 0) {
        m_answered = part;
        m_afterTimer.start(part->GetAfterDelay());
        return;
    }
    AfterAnswer(part);
    return;
}

void SnmpSession::AfterAnswer(CSnmpRequest *part)
{
    if (CSnmpRequest *next = part->GetNextPart()) {
        Launch(next);
        return;
    }
    CSnmpRequest *head = m_current;
    if (!head)
        return;
    const int type = head->GetPduType();
    // The receiver takes the request (a walk queues its next row's request meanwhile).
    m_current = nullptr;
    const QPointer<SnmpSession> alive(this);
    // An owner's box may serve the event loop meanwhile, and hand out the next answer.
    const bool outerHandingOut = m_handingOut;
    const bool outerLedOn = m_ledOn;
    m_handingOut = true;
    m_ledOn = false;
    deliver(head);
    if (!alive)
        return;
    const bool ledOn = m_ledOn;
    m_handingOut = outerHandingOut;
    m_ledOn = outerLedOn;
    if (ledOn) {
        // The request it led to is out (or has ended on its own): this one only ends.
        Record(type);
        return;
    }
    Finish(type, Ending::Answered);
}

void SnmpSession::queueWalk(CSnmpRequest *head, bool withGets)
{
    if (!head)
        return;
    head = head->GetHead();
    const SnmpReceiver *receiver = firstReceiver(head);
    if (receiver && head->GetPdu().GetVarbindCount() > 0) {
        WalkTally tally;
        // A column is asked as itself, a list source as its ".0" object: rows lie under either.
        tally.base = head->GetPdu().GetVbItemOid(0);
        if (tally.base.endsWith(QLatin1String(".0")))
            tally.base.chop(2);
        tally.withGets = withGets;
        tally.maxRows = walkBound(QStringLiteral("MaxWalkRows"), kDefaultMaxWalkRows);
        tally.maxBytes = walkBound(QStringLiteral("MaxWalkBytes"), kDefaultMaxWalkBytes);
        m_walks[receiver] = tally;
    }
    QueueRequest(head);
}

QString SnmpSession::CountWalk(const CSnmpRequest *part, const CSnmp_pdu &answer)
{
    // A table's walk may read its joined columns with gets; a list source only walks.
    const int type = part->GetHead()->GetPduType();
    const auto it = m_walks.find(firstReceiver(part->GetHead()));
    if (it == m_walks.end()
        || !(type == SNMP_PDU_GETNEXT || (type == SNMP_PDU_GET && it->second.withGets)))
        return QString();
    WalkTally &tally = it->second;
    // An answer that has left the walk's object ends the walk; it is no row.
    if (part == part->GetHead() && type == SNMP_PDU_GETNEXT && answer.GetVarbindCount() > 0
        && answer.GetVbItemOid(0).startsWith(tally.base + u'.') && ++tally.rows > tally.maxRows) {
        tally.passed = {QStringLiteral("MaxWalkRows"), tally.maxRows};
        return QStringLiteral("The walk was stopped after %1 rows (MaxWalkRows)\n@%2")
            .arg(tally.maxRows)
            .arg(tally.base);
    }
    tally.bytes += answerBytes(answer);
    if (tally.bytes > tally.maxBytes) {
        tally.passed = {QStringLiteral("MaxWalkBytes"), tally.maxBytes};
        return QStringLiteral("The walk was stopped after %1 bytes (MaxWalkBytes)\n@%2")
            .arg(tally.maxBytes)
            .arg(tally.base);
    }
    return QString();
}

SnmpSession::WalkBound SnmpSession::passedBound(const SnmpReceiver *receiver) const
{
    const auto it = m_walks.find(receiver);
    return it == m_walks.end() ? WalkBound() : it->second.passed;
}

// ---- PDU trace ----------------------------------------------------------------------------------

QString SnmpSession::FormatPduTrace(const CSnmp_pdu &pdu)
{
    QString type;
    switch (pdu.GetPduType()) {
    case SNMP_PDU_GET: type = QStringLiteral("Get"); break;
    case SNMP_PDU_GETNEXT: type = QStringLiteral("GetNext"); break;
    case SNMP_PDU_RESPONSE: type = QStringLiteral("Response"); break;
    case SNMP_PDU_SET: type = QStringLiteral("Set"); break;
    default: type = QString::number(pdu.GetPduType()); break;
    }
    QString out = QStringLiteral("\r\n\r\nIP:") + pdu.GetIPAddress() + QStringLiteral(" Type:")
                  + type
                  + QStringLiteral(" Stat:%1 Index:%2 Comm:%3 Id:%4\r\n")
                        .arg(pdu.GetErrStat())
                        .arg(pdu.GetErrIndex())
                        .arg(pdu.GetErrComm())
                        .arg(qint64(pdu.GetRequestId()));
    for (int i = 0; i < pdu.GetVarbindCount(); ++i) {
        const QByteArray value = pdu.GetVbItemValue(i);
        out += QStringLiteral("\tOid:%1 ").arg(pdu.GetVbItemOid(i));
        const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 0x20 && u < 0x7F;
        });
        if (printable)
            out += QStringLiteral("Value:") + QString::fromLatin1(value);
        else
            out += QStringLiteral("Hex:") + QString::fromLatin1(value.toHex().toUpper());
        out += QStringLiteral(" Length:%1 Syntax:%2\r\n")
                   .arg(value.size())
                   .arg(pdu.GetVbItemSyntax(i));
    }
    return out;
}

bool SnmpSession::IsTraceLogOpen()
{
    return bool(traceWriter());
}

void SnmpSession::TraceText(const QString &text)
{
    if (traceWriter())
        traceWriter()(text);
}

void SnmpSession::TracePdu(const CSnmp_pdu &pdu)
{
    if (traceWriter())
        traceWriter()(FormatPduTrace(pdu));
}

void SnmpSession::SetTraceLogWriter(std::function<void(const QString &)> writer)
{
    traceWriter() = std::move(writer);
}
