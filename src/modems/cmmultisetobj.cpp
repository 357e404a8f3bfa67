/*
 * Sends an SNMP SET to one target and reports its outcome to the widget that owns the object. A
 * caller sets the target, from a modem entry or from an address and community, names the objects
 * with SetObjects, fills their values and calls Send. The session's callback leads to OnResponse
 * or OnTimeout. A SET that is not sent is reported later as OnNotSent through a zero-delay timer.
 * An owner that implements CCmMultiSetOwner gets status texts per address and message lines,
 * chosen by its operation. Any other owner gets a posted window message instead.
 */
#include "modems/cmmultisetobj.h"

#include "comm/oiddict.h"
#include "platform/dialogs.h"
#include "platform/winmsg.h"
#include "device/cmentry.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMultiSet, "tovapp.multiset")

namespace {

// Operation::Other has no status text and gives an empty string.
QString statusTextOf(CCmMultiSetOwner::Operation operation)
{
    switch (operation) {
    case CCmMultiSetOwner::Operation::Download:
        return QStringLiteral("Download Started");
    case CCmMultiSetOwner::Operation::Reboot:
        return QStringLiteral("Reboot Message Sent");
    case CCmMultiSetOwner::Operation::Ucc:
        return QStringLiteral("UCC Message Sent to CTV");
    case CCmMultiSetOwner::Operation::Other:
        break;
    }
    return QString();
}

} // namespace

// If the session cannot be built, m_session stays null. CheckSendable and Send then turn every SET
// away with a resource-unavailable status. m_queue is only the context object for the delayed
// not-sent notices.
CCmMultiSetObj::CCmMultiSetObj() : m_queue(std::make_unique<QObject>())
{
    int status = SNMP_CLASS_SUCCESS;
    m_session = std::make_unique<Snmp>(status);
    if (status != SNMP_CLASS_SUCCESS) {
        m_session.reset();
        messageBox(nullptr, QStringLiteral("SNMP Error : Unable to create SNMP Object for communication"));
    } else {
        qCDebug(lcMultiSet) << "Snmp Object created successfully !";
    }
}

CCmMultiSetObj::CCmMultiSetObj(QWidget *owner) : CCmMultiSetObj()
{
    m_owner = owner;
    // Records whether an owner was given at all. Owner() relies on this to tell a page-less object
    // from one whose owner is no longer held.
    m_hadOwner = owner != nullptr;
}

CCmMultiSetObj::~CCmMultiSetObj() = default;

CTarget ModemTarget(const CCmEntry &modem)
{
    CTarget target(GenAddress(modem.GetSnmpAddress()), modem.GetReadCommunity(), modem.GetWriteCommunity());
    // The entry's time-out is milliseconds a try; SNMP++ counts hundredths.
    target.set_timeout(static_cast<unsigned long>(std::max(1, (modem.GetTimeout() + 9) / 10)));
    target.set_retry(modem.GetRetries());
    return target;
}

void CCmMultiSetObj::SetTarget(const CCmEntry &modem)
{
    m_target = ModemTarget(modem);
    m_targetText = modem.GetIPAddress().trimmed();
}

void CCmMultiSetObj::SetTarget(const QString &address, const QString &community)
{
    m_target = CTarget(GenAddress(address), community, community);
    m_targetText = address.trimmed();
}

bool CCmMultiSetObj::SetObjects(const QStringList &names)
{
    // Leftover value errors from the last SET are cleared, so only the values set after this call
    // count.
    m_badValues.fill(QString());
    m_objectsRefused.clear();
    // Too many names leaves no bindings at all and keeps the reason, which CheckSendable then
    // reports instead of "names no object".
    if (names.size() > kMaxBindings) {
        m_objectsRefused = QStringLiteral("a SET carries at most %1 objects, not %2").arg(kMaxBindings).arg(names.size());
        qCDebug(lcMultiSet) << m_objectsRefused;
        m_bindingCount = 0;
        m_names.clear();
        return false;
    }
    m_bindingCount = int(names.size());
    m_names = names;
    for (int i = 0; i < m_bindingCount; ++i)
        m_bindings[std::size_t(i)] = Vb(Oid(GetObjectOid(names[i])));
    return true;
}

// Expects three bindings in order: server address, file name and a third object set to 1.
void CCmMultiSetObj::SetDownloadValues(const QString &server, const QString &file)
{
    const IpAddress address(server);
    m_bindings[0].set_value(address);
    // A server that is not an IP address is stored anyway. The reason is kept so Send refuses the
    // SET.
    m_badValues[0] = address.valid() ? QString() : QStringLiteral("'%1' is not an IP address").arg(server);
    m_bindings[1].set_octets(file.toLatin1());
    m_badValues[1].clear();
    m_bindings[2].set_value(1L);
    m_badValues[2].clear();
}

void CCmMultiSetObj::SetResetValue()
{
    m_bindings[0].set_value(1L);
    m_badValues[0].clear();
}

void CCmMultiSetObj::SetIntValue(int value)
{
    m_bindings[0].set_value(long(value));
    m_badValues[0].clear();
}

void CCmMultiSetObj::SetCleanValue()
{
    m_bindings[0].set_value(2L);
    m_badValues[0].clear();
}

// Returns the first reason found, in the order checked, and an empty string when the SET can go
// out.
QString CCmMultiSetObj::CheckSendable() const
{
    if (!m_session)
        return QStringLiteral("the SNMP session could not be created");
    if (m_bindingCount == 0)
        return m_objectsRefused.isEmpty() ? QStringLiteral("it names no object") : m_objectsRefused;
    if (m_targetText.isEmpty())
        return QStringLiteral("no address is known");
    if (!m_target.valid())
        return QStringLiteral("'%1' is not an IP address").arg(m_targetText);
    // Sent there, it would reach this machine, not the device.
    if (m_target.get_address().get_printable().section(u':', 0, 0) == QLatin1String("0.0.0.0"))
        return QStringLiteral("0.0.0.0 is the address of no device");
    for (int i = 0; i < m_bindingCount; ++i) {
        const QString &name = m_names[i];
        if (!m_bindings[std::size_t(i)].get_oid().valid())
            return QStringLiteral("%1 is not in the object dictionary").arg(name);
        if (!m_badValues[std::size_t(i)].isEmpty())
            return QStringLiteral("%1: %2").arg(name, m_badValues[std::size_t(i)]);
    }
    return QString();
}

int CCmMultiSetObj::Send()
{
    m_request.set_vblist(m_bindings.data(), m_bindingCount);
    // A snapshot of the names sent, so ErrorText still matches the answer's index if SetObjects is
    // called again before the answer comes.
    m_sentNames = m_names.mid(0, m_bindingCount);
    m_notSentReason = CheckSendable();
    if (!m_notSentReason.isEmpty()) {
        // A missing session gives a resource-unavailable status. Any other failed check gives a
        // general error.
        m_status = m_session ? SNMP_CLASS_ERROR : SNMP_CLASS_RESOURCE_UNAVAIL;
    } else {
        m_status = m_session->set(m_request, m_target, &CCmMultiSetObj::SnmpCallback, this);
        if (m_status != SNMP_CLASS_SUCCESS) {
            m_notSentReason = m_session->error_text();
            if (m_notSentReason.isEmpty())
                m_notSentReason = QStringLiteral("the SNMP session refused it (status %1)").arg(m_status);
        }
    }
    if (m_status != SNMP_CLASS_SUCCESS) {
        qCDebug(lcMultiSet) << "\n\rCould not send SET Request" << m_status << m_notSentReason;
        // Told after the caller's own work, as any outcome is, never from inside Send.
        QTimer::singleShot(0, m_queue.get(), [this, target = m_target, address = m_targetText,
                                              reason = m_notSentReason] { OnNotSent(target, address, reason); });
    }
    return m_status;
}

void CCmMultiSetObj::SnmpCallback(int reason, Snmp *, Pdu &pdu, CTarget &target, void *callbackData)
{
    // callbackData is the object that Send passed to the session.
    auto *self = static_cast<CCmMultiSetObj *>(callbackData);
    if (reason == SNMP_CLASS_ASYNC_RESPONSE) {
        self->OnResponse(pdu, target);
    } else {
        if (reason != SNMP_CLASS_TIMEOUT)
            qCDebug(lcMultiSet) << "Invalid Response Recd " << reason;
        self->OnTimeout(target);
    }
}

QWidget *CCmMultiSetObj::Owner() const
{
    return m_hadOwner ? m_owner.data() : nullptr;
}

void CCmMultiSetObj::TakeAddress(const CTarget &target)
{
    // Keeps only the part before the first ':' of the printable address.
    m_answeredAddress = target.get_address().get_printable().section(u':', 0, 0).trimmed();
}

QString CCmMultiSetObj::ErrorText(const Pdu &answer, const QString &device, const QString &address) const
{
    // The object the agent refused, by the answer's error index; the index itself when it names
    // no binding of the request (0: the request as a whole).
    const int index = answer.get_error_index();
    const QString object = index >= 1 && index <= m_sentNames.size() ? m_sentNames[index - 1]
                                                                     : QStringLiteral("Index : %1").arg(index);
    return QStringLiteral("SNMP Error occured while setting %1 ,Error Status %2 , Error index %3 for %4 : %5 ")
        .arg(object)
        .arg(answer.get_error_status())
        .arg(index)
        .arg(device, address);
}

void CCmMultiSetObj::OnResponse(const Pdu &answer, const CTarget &target)
{
    QWidget *owner = Owner();
    // With no owner, the answer is dropped.
    if (!owner)
        return;
    TakeAddress(target);
    // The owner may delete this object when it is told: nothing of it is read afterwards.
    const QString address = m_answeredAddress;
    const int error = answer.get_error_status();
    auto *page = dynamic_cast<CCmMultiSetOwner *>(owner);
    if (!page) {
        // A plain window learns only whether the agent reported an error: 1 if it did, 0 if not.
        postMessage(owner, WM_MULTISET_DONE, error != 0 ? 1 : 0, 0);
        return;
    }
    const CCmMultiSetOwner::Operation operation = page->MultiSetOperation();
    const QString status = statusTextOf(operation);
    // The upstream change on the CTV fills in no modem row. It only adds a message line.
    if (operation == CCmMultiSetOwner::Operation::Ucc) {
        // A refused change was not sent on to the modems: only an answer without error says so.
        const QString text = error != 0 ? ErrorText(answer, QStringLiteral("CTV"), address) : status;
        if (error != 0)
            qCDebug(lcMultiSet) << text;
        page->AddMessage(text);
        return;
    }
    if (error != 0) {
        const QString text = ErrorText(answer, QStringLiteral("CM"), address);
        qCDebug(lcMultiSet) << text;
        // The row is picked by the address that answered, not by the modem the SET was aimed at.
        page->OnOperationResult(address, QStringLiteral("SNMP Error occurred "));
        page->AddMessage(text);
        return;
    }
    page->OnOperationResult(address, status);
    page->AddMessage(QStringLiteral("SNMP command message sent successfully to %1").arg(address));
}

void CCmMultiSetObj::OnTimeout(const CTarget &target)
{
    QWidget *owner = Owner();
    if (!owner)
        return;
    TakeAddress(target);
    const QString address = m_answeredAddress;
    auto *page = dynamic_cast<CCmMultiSetOwner *>(owner);
    if (!page) {
        postMessage(owner, WM_COLLECTION_TIMEOUT, 0, 0);
        return;
    }
    // A time-out of the CTV change is only a message line, because no modem row belongs to it.
    if (page->MultiSetOperation() == CCmMultiSetOwner::Operation::Ucc) {
        page->AddMessage(QStringLiteral("UCC operation to CTV : %1 timed out.").arg(address));
        return;
    }
    page->AddMessage(QStringLiteral("SNMP operation to CM : %1 timed out.").arg(address));
    // The status uses the same text as CCmMultiRun::kUnreachable.
    page->OnOperationResult(address, QStringLiteral("Unable to reach CM"));
}

void CCmMultiSetObj::OnNotSent(const CTarget &target, const QString &address, const QString &reason)
{
    QWidget *owner = Owner();
    if (!owner)
        return;
    TakeAddress(target);
    // The message names the address text the target was made from. The row status goes to the
    // address printed from the target.
    const QString answered = m_answeredAddress;
    auto *page = dynamic_cast<CCmMultiSetOwner *>(owner);
    if (!page) {
        // A window learns only that no answer came.
        postMessage(owner, WM_COLLECTION_TIMEOUT, 0, 0);
        return;
    }
    if (page->MultiSetOperation() == CCmMultiSetOwner::Operation::Ucc) {
        page->AddMessage(QStringLiteral("UCC request to CTV : %1 could not be sent: %2").arg(address, reason));
        return;
    }
    page->AddMessage(QStringLiteral("SNMP request to CM : %1 could not be sent: %2").arg(address, reason));
    page->OnOperationResult(answered, QStringLiteral("Request not sent"));
}
