/*
 * Polls one SNMP target with a get request and a get-next request built from configured element
 * lists, and hands the formatted values or failure texts to the owner when the owner is a
 * PollReceiver. AddItems keeps each element with its parsed OID in two per-kind vectors that stay
 * in step by index: kind 1 goes out as get, kind 0 as get-next. Poll sends one request per kind
 * only while that kind's previous request has ended, and the static callbacks route through
 * Answered, which reopens the kind and either formats the answer or reports the failure. Cancel,
 * or the owner's destruction, drops the session, after which Poll sends nothing.
 */
#include "comm/polldata.h"

#include "comm/oiddict.h"
#include "comm/snmpnotice.h"

#include <QLoggingCategory>
#include <QObject>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPoll, "tovapp.poll")

namespace {

// Tenths (of a dB or dBmV) in their unit with one decimal: 123 -> "12.3", -5 -> "-0.5".
QString tenthsText(long long value)
{
    // The magnitude is taken in unsigned arithmetic, so even the most negative long long is
    // negated without overflow.
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10)
        .arg(magnitude % 10);
}

} // namespace

// Recording that an owner was given lets Poll tell a missing owner from one that was destroyed.
// Destruction then runs Cancel through the destroyed connection.
CPollData::CPollData(QObject *owner) : CPollData()
{
    m_owner = owner;
    m_hadOwner = owner != nullptr;
    if (owner)
        m_ownerGone = QObject::connect(owner, &QObject::destroyed, [this] { Cancel(); });
}

CPollData::CPollData()
{
    // The Snmp constructor reports its status through m_status. On failure a notice is shown, but
    // the session object is still kept.
    m_session = std::make_unique<Snmp>(m_status);
    if (m_status != SNMP_CLASS_SUCCESS)
        SnmpNotices::tell({QStringLiteral(
            "Low on System Resources. Unable to carry out some SNMP Polling operations")});
}

CPollData::~CPollData()
{
    // Disconnecting here keeps the owner's later destroyed signal from calling Cancel on a deleted
    // object.
    QObject::disconnect(m_ownerGone);
}

void CPollData::Cancel()
{
    QObject::disconnect(m_ownerGone);
    // Without a session, Poll returns at once and Answered skips asking it for error text.
    m_session.reset();
}

void CPollData::SetTarget(const QString &address, const QString &readCommunity,
                          const QString &writeCommunity)
{
    m_target.set_address(GenAddress(address));
    m_target.set_readcommunity(readCommunity);
    m_target.set_writecommunity(writeCommunity);
}

void CPollData::SetCommunities(const QString &readCommunity, const QString &writeCommunity)
{
    m_target.set_readcommunity(readCommunity);
    m_target.set_writecommunity(writeCommunity);
}

void CPollData::GetTargetAddress(QString &address) const
{
    address = m_target.get_address().get_printable();
}

void CPollData::AddItems(const CIniContentsContainer &list, int kind)
{
    // The kept list is indexed by the kind argument, but each element is filed by its own poll
    // kind. Repeated calls append to m_sent and m_room, and each kind is capped at kRoom entries.
    m_lists[kind ? 1 : 0] = list;
    for (const CIniContents &element : list.Items()) {
        if (element.GetOid().isEmpty())
            continue; // undefined in the dictionary: nothing to ask for
        std::vector<CIniContents> &sent = m_sent[element.GetPollKind() ? 1 : 0];
        if (int(sent.size()) >= kRoom) {
            qCDebug(lcPoll) << "poll list full, not sent:" << element.GetName();
            continue;
        }
        sent.push_back(element);
        m_room[element.GetPollKind() ? 1 : 0].emplace_back(Oid(element.GetOid()));
    }
}

void CPollData::Poll()
{
    // Nothing is sent after Cancel, or once an owner that was given has gone.
    if (!m_session || (m_hadOwner && !m_owner))
        return;
    m_counts[1] = int(m_room[1].size());
    m_counts[0] = int(m_room[0].size());
    // Kind 1 goes first. A successful send clears m_ready, so that kind waits until Answered sets
    // it again.
    for (int kind : {1, 0}) {
        if (m_counts[kind] == 0 || !m_ready[kind])
            continue;
        Pdu pdu;
        pdu.set_vblist(m_room[kind].data(), m_counts[kind]);
        const int result =
            kind ? m_session->get(pdu, m_target, &CPollData::GetCallback, this)
                 : m_session->get_next(pdu, m_target, &CPollData::GetNextCallback, this);
        if (result == SNMP_CLASS_SUCCESS) {
            m_ready[kind] = 0;
        } else {
            qCDebug(lcPoll) << "poll request refused:" << result;
            const QString why = m_session->error_text();
            // m_ready stays set on a refused send, so the next Poll retries the same request.
            TellFailure(why.isEmpty() ? QStringLiteral("The SNMP request could not be sent") : why);
        }
    }
}

PollReceiver *CPollData::Receiver() const
{
    // An owner that is not a PollReceiver yields null, so results and failures are dropped
    // silently.
    return dynamic_cast<PollReceiver *>(m_owner.data());
}

void CPollData::TellFailure(const QString &text)
{
    if (PollReceiver *told = Receiver())
        told->pollFailed(text);
}

void CPollData::GetCallback(int reason, Snmp *, Pdu &pdu, CTarget &, void *data)
{
    // data is the this pointer passed to get or get_next in Poll.
    static_cast<CPollData *>(data)->Answered(1, reason, pdu);
}

void CPollData::GetNextCallback(int reason, Snmp *, Pdu &pdu, CTarget &, void *data)
{
    static_cast<CPollData *>(data)->Answered(0, reason, pdu);
}

void CPollData::Answered(int kind, int reason, const Pdu &pdu)
{
    // Every outcome ends the request: a failed one is sent again by the next poll.
    m_ready[kind] = 1;
    if (reason == SNMP_CLASS_ASYNC_RESPONSE) {
        ProcessResponse(kind, pdu);
        return;
    }
    qCDebug(lcPoll) << "poll request ended without an answer, reason" << reason;
    // A timeout, or a session already gone, falls back to the fixed timeout text.
    QString why = reason == SNMP_CLASS_TIMEOUT || !m_session ? QString() : m_session->error_text();
    TellFailure(why.isEmpty() ? QStringLiteral("SNMP Request timed out") : why);
}

QString CPollData::FormatValue(const CIniContents &element, const Vb &vb)
{
    QString text;
    switch (element.GetType()) {
    case 2:
        text = vb.get_printable_value();
        if (element.HasEnumeration())
            PollEnumValueToLabel(element.GetName(), text);
        return text;
    case 4:
        text = vb.get_printable_value();
        if (element.HasEnumeration())
            PollOctetPrefixToLabel(element.GetName(), text);
        return text;
    case 5:
    case 6:
    case 64:
    case 65:
    case 67:
    case 70: return vb.get_printable_value();
    case 1001: {
        const MacAddress mac(vb.get_raw_value());
        return mac.valid() ? mac.get_printable() : vb.get_printable_value();
    }
    case 1002:
        // An octet string is read as text: " 123 " trims to 123, which prints as "12.3". Text that
        // is not a number reads as 0.
        return tenthsText(vb.get_syntax() == SNMP_SYNTAX_OCTETS
                              ? vb.get_raw_value().trimmed().toLongLong()
                              : vb.get_integer_value());
    default: return QStringLiteral("Unknown Type ");
    }
}

bool CPollData::AnswersElement(const CIniContents &element, const Oid &answered)
{
    return AnswersElement(element, Oid(element.GetOid()), answered);
}

bool CPollData::AnswersElement(const CIniContents &element, const Oid &asked, const Oid &answered)
{
    if (!asked.valid() || !answered.valid())
        return false;
    if (element.GetPollKind())
        return answered.get_printable() == asked.get_printable();
    if (element.GetInstance() == -1) {
        const QString &column = asked.get_printable();
        // The "." check keeps a sibling column from matching: asked "1.3.6.1.2" accepts
        // "1.3.6.1.2.5" but not "1.3.6.1.25".
        return answered.get_printable().startsWith(column)
               && answered.get_printable().mid(column.size(), 1) == u".";
    }
    // The asked OID is the column and the instance: the row after it replaces the instance.
    QString row = asked.get_printable();
    // For asked "1.3.6.1.2.4" with instance 4, the row is "1.3.6.1.2." and the expected answer is
    // "1.3.6.1.2.5". The qint64 cast keeps the +1 from overflowing.
    row.truncate(row.lastIndexOf(u'.') + 1);
    return answered.get_printable() == row + QString::number(qint64(element.GetInstance()) + 1);
}

int CPollData::ProcessResponse(int kind, const Pdu &pdu)
{
    // Answered has already reopened the kind, so a reply with an error status is dropped and the
    // next poll simply asks again.
    if (pdu.get_error_status() != 0)
        return 0;
    const std::vector<CIniContents> &sent = m_sent[kind ? 1 : 0];
    // Answers are matched to elements by position. Extra varbinds are ignored, and missing ones
    // leave texts shorter than sent.
    const int count = std::min(pdu.get_vb_count(), int(sent.size()));
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        Vb vb;
        pdu.get_vb(vb, i);
        const CIniContents &element = sent[std::size_t(i)];
        // The OID sent, parsed once when the request was built.
        const Oid &asked = m_room[kind ? 1 : 0][std::size_t(i)].get_oid();
        texts << (AnswersElement(element, asked, vb.get_oid()) ? FormatValue(element, vb)
                                                               : QStringLiteral("NA"));
    }
    if (PollReceiver *told = Receiver())
        told->pollAnswered(sent, texts);
    return 1;
}

void CPollData::ClearValues()
{
    PollReceiver *told = Receiver();
    if (!told)
        return;
    std::vector<CIniContents> elements;
    // Kind 1 elements come first, then kind 0, following the order in which Poll sends them.
    for (int kind : {1, 0})
        elements.insert(elements.end(), m_lists[kind].Items().begin(), m_lists[kind].Items().end());
    told->pollCleared(elements);
}
