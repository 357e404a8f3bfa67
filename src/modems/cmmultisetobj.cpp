#include "modems/cmmultisetobj.h"

#include "comm/oiddict.h"
#include "platform/dialogs.h"
#include "platform/winmsg.h"
#include "shell/cmentry.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMultiSet, "tovapp.multiset")

namespace {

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
}

void CCmMultiSetObj::SetTarget(const QString &address, const QString &community)
{
    m_target = CTarget(GenAddress(address), community, community);
}

bool CCmMultiSetObj::SetObjects(const QStringList &names)
{
    if (names.size() > kMaxBindings) {
        qCDebug(lcMultiSet) << "a SET carries at most" << kMaxBindings << "bindings, not" << names.size();
        m_bindingCount = 0;
        return false;
    }
    m_bindingCount = int(names.size());
    for (int i = 0; i < m_bindingCount; ++i)
        m_bindings[std::size_t(i)] = Vb(Oid(GetObjectOid(names[i])));
    return true;
}

void CCmMultiSetObj::SetDownloadValues(const QString &server, const QString &file)
{
    m_bindings[0].set_value(IpAddress(server));
    m_bindings[1].set_octets(file.toLatin1());
    m_bindings[2].set_value(1L);
}

void CCmMultiSetObj::SetResetValue()
{
    m_bindings[0].set_value(1L);
}

void CCmMultiSetObj::SetIntValue(int value)
{
    m_bindings[0].set_value(long(value));
}

void CCmMultiSetObj::SetCleanValue()
{
    m_bindings[0].set_value(2L);
}

int CCmMultiSetObj::Send()
{
    m_request.set_vblist(m_bindings.data(), m_bindingCount);
    if (!m_session)
        m_status = SNMP_CLASS_RESOURCE_UNAVAIL;
    else if (m_bindingCount == 0)
        m_status = SNMP_CLASS_ERROR;
    else
        m_status = m_session->set(m_request, m_target, &CCmMultiSetObj::SnmpCallback, this);
    if (m_status != SNMP_CLASS_SUCCESS) {
        qCDebug(lcMultiSet) << "\n\rCould not send SET Request" << m_status;
        // Told after the caller's own work, as any outcome is, never from inside Send.
        QTimer::singleShot(0, m_queue.get(), [this, target = m_target] { OnTimeout(target); });
    }
    return m_status;
}

void CCmMultiSetObj::SnmpCallback(int reason, Snmp *, Pdu &pdu, CTarget &target, void *callbackData)
{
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
    m_answeredAddress = target.get_address().get_printable().section(u':', 0, 0).trimmed();
}

void CCmMultiSetObj::OnResponse(const Pdu &answer, const CTarget &target)
{
    QWidget *owner = Owner();
    if (!owner)
        return;
    TakeAddress(target);
    // The owner may delete this object when it is told: nothing of it is read afterwards.
    const QString address = m_answeredAddress;
    const int error = answer.get_error_status();
    auto *page = dynamic_cast<CCmMultiSetOwner *>(owner);
    if (!page) {
        postMessage(owner, WM_MULTISET_DONE, error != 0 ? 1 : 0, 0);
        return;
    }
    const CCmMultiSetOwner::Operation operation = page->MultiSetOperation();
    const QString status = statusTextOf(operation);
    if (operation == CCmMultiSetOwner::Operation::Ucc) {
        page->AddMessage(status);
        return;
    }
    if (error != 0) {
        Vb first;
        answer.get_vb(first, 0);
        const QString text = QStringLiteral("SNMP Error occured while setting Index : %1 ,Error Status %2 , Error index %3 for CM : %4 ")
                                 .arg(first.get_printable_value())
                                 .arg(error)
                                 .arg(answer.get_error_index())
                                 .arg(address);
        qCDebug(lcMultiSet) << text;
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
    if (page->MultiSetOperation() == CCmMultiSetOwner::Operation::Ucc) {
        page->AddMessage(QStringLiteral("UCC operation to CTV : %1 timed out.").arg(address));
        return;
    }
    page->AddMessage(QStringLiteral("SNMP operation to CM : %1 timed out.").arg(address));
    page->OnOperationResult(address, QStringLiteral("Unable to reach CM"));
}
