/*
 * Sends one request at a time through the tree walk. Start finds the first qualifying item, trying
 * cards first. SendCurrent marks that item's row and connects to its device's end signal.
 * OnOutcome writes the result and schedules Advance, which searches on from the current item
 * within the same kind, then from the top for later kinds. m_kind names the kind in progress, and
 * None ends the run. m_pending lets only the first outcome of each request count.
 */
#include "operations/rebootsequence.h"

#include "device/ctvobj.h"
#include "device/lqbobject.h"

#include <QTimer>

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

CRebootSequence::CRebootSequence(CTreeWalk &walk, Texts texts, bool factoryDefaults, QObject *parent)
    : QObject(parent), m_walk(walk), m_texts(std::move(texts)), m_factoryDefaults(factoryDefaults)
{
}

bool CRebootSequence::Qualifies(int kind, QObject *data) const
{
    // Cards never qualify in factory mode.
    if (kind == Card) {
        auto *card = qobject_cast<CLQBObject *>(data);
        return !m_factoryDefaults && card && card->IsSelected();
    }
    auto *device = qobject_cast<CCtvObject *>(data);
    // A ticked master CTV qualifies only as MasterDevice, and a ticked non-master only as Device.
    return device && device->IsSelected() && device->IsMaster() == (kind == MasterDevice);
}

// The first item of the kind, from the tree's first item or after the current one; on the way to
// the later kinds, each search starts again from the first item.
bool CRebootSequence::Find(int kind, bool fromFirst)
{
    // The kinds are consecutive numbers, 11 to 13, so the loop tries Card, then Device, then
    // MasterDevice.
    for (int k = kind; k <= MasterDevice; ++k) {
        auto qualifies = [this, k](QObject *data) { return Qualifies(k, data); };
        // Within the current kind, FindNextItem continues after the item already sent, so no item
        // is sent twice.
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
    m_pending = false;
    // Drops any connection left from an earlier run before a new one starts.
    disconnect(m_outcome);
    if (!Find(Card, true))
        return false;
    SendCurrent();
    return true;
}

void CRebootSequence::SendCurrent()
{
    QObject *data = m_walk.CurrentData();
    m_walk.SetCurrentText(m_texts.column, m_texts.sending);
    m_pending = true;
    // Disconnecting first means only the device connected next can feed OnOutcome.
    disconnect(m_outcome);
    CCtvObject *device = nullptr;
    if (m_kind == Card) {
        device = m_walk.CurrentParentDevice();
        auto *card = qobject_cast<CLQBObject *>(data);
        if (device && card) {
            m_outcome = connect(device, &CCtvObject::cardResetEnded, this, &CRebootSequence::OnOutcome);
            // A card reset goes through its parent device, naming the card.
            device->ResetLqb(card->GetName());
            return;
        }
    } else if ((device = qobject_cast<CCtvObject *>(data))) {
        m_outcome = connect(device, &CCtvObject::rebootEnded, this, &CRebootSequence::OnOutcome);
        if (m_factoryDefaults)
            device->ResetConfiguration();
        else
            device->Reboot();
        return;
    }
    // The item went with a card-status report: it still ends in an outcome.
    QTimer::singleShot(0, this, [this] { OnOutcome(false); });
}

void CRebootSequence::OnOutcome(bool answered)
{
    disconnect(m_outcome);
    // A late or repeated signal for a request already settled is ignored.
    if (!m_pending)
        return;
    m_pending = false;
    m_walk.SetCurrentText(m_texts.column, answered ? m_texts.done : m_texts.timeout);
    // The collector that answered is still inside its callback: the next request waits for it.
    QTimer::singleShot(0, this, &CRebootSequence::Advance);
}

void CRebootSequence::Advance()
{
    // After the run has ended, Advance does nothing.
    if (m_kind == None)
        return;
    if (Find(m_kind, false))
        SendCurrent();
    else
        emit finished();
}
