#include "comm/polldata.h"

#include "comm/oiddict.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <algorithm>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTextEdit>

Q_LOGGING_CATEGORY(lcPoll, "tovapp.poll")

namespace {

// The window text of a control.
void setControlText(QWidget *w, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->setPlainText(text);
    else if (w)
        w->setWindowTitle(text);
}

// Tenths (of a dB or dBmV) in their unit with one decimal: 123 -> "12.3", -5 -> "-0.5".
QString tenthsText(long long value)
{
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10)
        .arg(magnitude % 10);
}

// The first control of each id, found in one pass (ids of 0 and below stand for no control).
QHash<int, QWidget *> controlsById(const QWidget *window)
{
    QHash<int, QWidget *> controls;
    for (QWidget *w : controlsInCreationOrder(window)) {
        const int id = controlId(w);
        if (id > 0 && !controls.contains(id))
            controls.insert(id, w);
    }
    return controls;
}

} // namespace

CPollData::CPollData(QWidget *owner) : CPollData()
{
    m_owner = owner;
    m_hadOwner = owner != nullptr;
    // Nothing is sent or told once the owner is gone, even when the poller outlives it.
    if (owner)
        m_ownerGone = QObject::connect(owner, &QObject::destroyed, [this] { Cancel(); });
}

CPollData::CPollData()
{
    m_session = std::make_unique<Snmp>(m_status);
    if (m_status != SNMP_CLASS_SUCCESS)
        messageBox(nullptr, QStringLiteral("Low on System Resources. Unable to carry out some SNMP Polling operations"));
}

CPollData::~CPollData()
{
    QObject::disconnect(m_ownerGone);
}

void CPollData::Cancel()
{
    QObject::disconnect(m_ownerGone);
    m_session.reset();
}

void CPollData::SetTarget(const QString &address, const QString &readCommunity, const QString &writeCommunity)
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
    if (!m_session || (m_hadOwner && !m_owner))
        return;
    m_counts[1] = int(m_room[1].size());
    m_counts[0] = int(m_room[0].size());
    for (int kind : {1, 0}) {
        if (m_counts[kind] == 0 || !m_ready[kind])
            continue;
        Pdu pdu;
        pdu.set_vblist(m_room[kind].data(), m_counts[kind]);
        const int result = kind ? m_session->get(pdu, m_target, &CPollData::GetCallback, this)
                                : m_session->get_next(pdu, m_target, &CPollData::GetNextCallback, this);
        if (result == SNMP_CLASS_SUCCESS) {
            m_ready[kind] = 0;
        } else {
            qCDebug(lcPoll) << "poll request refused:" << result;
            const QString why = m_session->error_text();
            TellFailure(why.isEmpty() ? QStringLiteral("The SNMP request could not be sent") : why);
        }
    }
}

void CPollData::TellFailure(const QString &text)
{
    if (auto *told = dynamic_cast<CPollDataOwner *>(m_owner.data()))
        told->OnPollFailed(text);
}

void CPollData::GetCallback(int reason, Snmp *, Pdu &pdu, CTarget &, void *data)
{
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
    case 70:
        return vb.get_printable_value();
    case 1001: {
        const MacAddress mac(vb.get_raw_value());
        return mac.valid() ? mac.get_printable() : vb.get_printable_value();
    }
    case 1002:
        return tenthsText(vb.get_syntax() == SNMP_SYNTAX_OCTETS ? vb.get_raw_value().trimmed().toLongLong()
                                                                : vb.get_integer_value());
    default:
        return QStringLiteral("Unknown Type ");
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
        return answered.get_printable().startsWith(column)
               && answered.get_printable().mid(column.size(), 1) == u".";
    }
    // The asked OID is the column and the instance: the row after it replaces the instance.
    QString row = asked.get_printable();
    row.truncate(row.lastIndexOf(u'.') + 1);
    return answered.get_printable() == row + QString::number(qint64(element.GetInstance()) + 1);
}

int CPollData::ProcessResponse(int kind, const Pdu &pdu)
{
    if (pdu.get_error_status() != 0)
        return 0;
    const std::vector<CIniContents> &sent = m_sent[kind ? 1 : 0];
    const int count = std::min(pdu.get_vb_count(), int(sent.size()));
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        Vb vb;
        pdu.get_vb(vb, i);
        const CIniContents &element = sent[std::size_t(i)];
        // The OID sent, parsed once when the request was built.
        const Oid &asked = m_room[kind ? 1 : 0][std::size_t(i)].get_oid();
        texts << (AnswersElement(element, asked, vb.get_oid()) ? FormatValue(element, vb) : QStringLiteral("NA"));
    }
    QWidget *owner = m_owner.data();
    auto *told = dynamic_cast<CPollDataOwner *>(owner);
    if (!told)
        return 1;
    if (told->PollDelivery() == CPollDataOwner::Delivery::Values) {
        told->OnPollValues(texts);
        return 1;
    }
    const std::vector<QPointer<QWidget>> &controls = ControlsOf(kind, owner);
    for (int i = 0; i < texts.size(); ++i)
        if (QWidget *control = controls[std::size_t(i)].data())
            setControlText(control, texts[i]);
    return 1;
}

const std::vector<QPointer<QWidget>> &CPollData::ControlsOf(int kind, QWidget *owner)
{
    // Looking controls up by id reads every child's properties: it is done again only when a
    // control found before is gone (its window rebuilt the form).
    Controls &cache = m_controls[kind ? 1 : 0];
    const std::vector<CIniContents> &sent = m_sent[kind ? 1 : 0];
    const auto alive = [&cache] {
        return std::count_if(cache.controls.begin(), cache.controls.end(),
                             [](const QPointer<QWidget> &c) { return !c.isNull(); });
    };
    if (cache.owner == owner && cache.controls.size() == sent.size() && alive() == cache.found)
        return cache.controls;
    const QHash<int, QWidget *> byId = controlsById(owner);
    cache.owner = owner;
    cache.controls.clear();
    for (const CIniContents &element : sent)
        cache.controls.emplace_back(byId.value(element.GetControlId()));
    cache.found = alive();
    return cache.controls;
}

void CPollData::ClearValues()
{
    auto *told = dynamic_cast<CPollDataOwner *>(m_owner.data());
    if (told && told->ClearsToNotAvailable())
        ShowNotAvailable(m_owner.data());
}

void CPollData::ShowNotAvailable(QWidget *window)
{
    if (!window)
        return;
    const QHash<int, QWidget *> controls = controlsById(window);
    for (int kind : {1, 0})
        for (const CIniContents &element : m_lists[kind].Items())
            if (QWidget *control = controls.value(element.GetControlId()))
                setControlText(control, QStringLiteral("NA"));
}
