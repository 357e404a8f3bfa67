#include "operations/rebootsequence.h"

#include "device/ctvobj.h"
#include "device/lqbobject.h"

#include <QTimer>

namespace {

// Contexts of the requests: small numbers, never the address of a device (which is what the
// card-status collectors pass with their time-outs), and never reused within a run.
LPARAM nextContext()
{
    static LPARAM last = 0;
    if (++last > 0xFFFF)
        last = 1;
    return last;
}

} // namespace

CRebootSequence::Texts CRebootSequence::RebootTexts(int column)
{
    return {column, QStringLiteral("Sending reboot request..."), QStringLiteral("Issued"),
            QStringLiteral("No Response received")};
}

CRebootSequence::Texts CRebootSequence::FactoryDefaultTexts(int column)
{
    return {column, QStringLiteral("Sending factory default request..."), QStringLiteral("Issued"),
            QStringLiteral("No Response received")};
}

CRebootSequence::CRebootSequence(CTreeWalk &walk, QObject *notifyWindow, Texts texts,
                                 bool factoryDefaults, QObject *parent)
    : QObject(parent), m_walk(walk), m_notify(notifyWindow), m_texts(std::move(texts)),
      m_factoryDefaults(factoryDefaults)
{
}

bool CRebootSequence::Qualifies(int kind, QObject *data) const
{
    if (kind == Card) {
        auto *card = qobject_cast<CLQBObject *>(data);
        return !m_factoryDefaults && card && card->IsSelected();
    }
    auto *device = qobject_cast<CCtvObject *>(data);
    return device && device->IsSelected() && device->IsMaster() == (kind == MasterDevice);
}

// The first item of the kind, from the tree's first item or after the current one; on the way to
// the later kinds, each search starts again from the first item.
bool CRebootSequence::Find(int kind, bool fromFirst)
{
    for (int k = kind; k <= MasterDevice; ++k) {
        auto qualifies = [this, k](QObject *data) { return Qualifies(k, data); };
        const bool found = (fromFirst || k != kind) ? m_walk.FindFirstItem(qualifies)
                                                    : m_walk.FindNextItem(qualifies);
        if (found) {
            m_kind = k;
            return true;
        }
    }
    m_kind = None;
    return false;
}

bool CRebootSequence::Start()
{
    m_kind = None;
    m_pending = 0;
    if (!Find(Card, true))
        return false;
    SendCurrent();
    return true;
}

void CRebootSequence::SendCurrent()
{
    QObject *data = m_walk.CurrentData();
    m_walk.SetCurrentText(m_texts.column, m_texts.sending);
    m_pending = nextContext();
    CCtvObject *device = nullptr;
    if (m_kind == Card) {
        device = m_walk.CurrentParentDevice();
        auto *card = qobject_cast<CLQBObject *>(data);
        if (device && card) {
            device->SetLqbResetNotify(m_notify.data(), m_pending);
            device->ResetLqb(card->GetName());
            return;
        }
    } else if ((device = qobject_cast<CCtvObject *>(data))) {
        device->SetRebootNotify(m_notify.data(), m_pending);
        if (m_factoryDefaults)
            device->ResetConfiguration();
        else
            device->Reboot();
        return;
    }
    // The item went with a card-status report: it still ends in an outcome.
    postMessage(m_notify.data(), WM_COLLECTION_TIMEOUT, 0, m_pending);
}

bool CRebootSequence::OnOutcome(UINT msg, LPARAM lParam)
{
    if (m_pending == 0 || lParam != m_pending
        || (msg != WM_COLLECTION_DONE && msg != WM_COLLECTION_TIMEOUT))
        return false;
    m_pending = 0;
    m_walk.SetCurrentText(m_texts.column, msg == WM_COLLECTION_DONE ? m_texts.done : m_texts.timeout);
    // The collector that answered is still inside its callback: the next request waits for it.
    QTimer::singleShot(0, this, &CRebootSequence::Advance);
    return true;
}

void CRebootSequence::Advance()
{
    if (m_kind == None)
        return;
    if (Find(m_kind, false))
        SendCurrent();
    else
        emit finished();
}
