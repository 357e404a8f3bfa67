/*
 * Simulates the download controls through three hooks. Reads of either control are counted
 * separately while it holds kTrigger, and once enough reads have passed it is switched to kReady.
 * Setting kTrigger restarts that control's count. Setting the card control to kToLqb writes the
 * card's status and puts the control back to kNormal. A successful write of "usdbfile" since the
 * last hand-over decides which default status is used.
 */
#include "download.h"

namespace ctvsim {

namespace {

// These are the integers held by both control objects; kReady is only ever written by beforeRead,
// and kNormal only by afterSet.
enum Control { kNormal = 1, kTrigger = 2, kReady = 3, kToLqb = 4 };

void store(Device &device, const Oid &name, long value, bool writable)
{
    device.image.objects[name] = integerObject(value, writable);
}

} // namespace

void DownloadBehaviour::beforeRead(Device &device, const Oid &name)
{
    const bool ctv = name == kCtvDownloadControl;
    if (!ctv && name != kLqbDownloadControl)
        return;
    const auto it = device.image.objects.find(name);
    if (it == device.image.objects.end() || integerOf(it->second) != kTrigger || m_settings.neverReady)
        return;
    unsigned &reads = ctv ? m_ctvReads : m_lqbReads;
    // With readyAfter 2, the first two reads raise the count to 1 and 2 and still see kTrigger;
    // the third finds 2 >= 2 and sees kReady. With 0, the first read already sees kReady.
    if (reads >= m_settings.readyAfter)
        store(device, name, kReady, true);
    else
        ++reads;
}

void DownloadBehaviour::afterSet(Device &device, const Oid &name, const Object &value)
{
    if (name != kCtvDownloadControl && name != kLqbDownloadControl)
        return;
    const long command = integerOf(value);
    if (command == kTrigger)
        (name == kCtvDownloadControl ? m_ctvReads : m_lqbReads) = 0;
    if (name == kLqbDownloadControl && command == kToLqb) {
        // Without a configured status, 9 follows a stored "usdbfile" and 3 otherwise.
        const long status = m_settings.lqbStatus >= 0 ? m_settings.lqbStatus : (m_cardImage ? 9 : 3);
        store(device, kLqbDownloadStatus, status, false);
        store(device, kLqbDownloadControl, kNormal, true);
        // The next hand-over reports 3 unless a new "usdbfile" arrives first.
        m_cardImage = false;
    }
}

void DownloadBehaviour::afterTransfer(Device &, const Transfer &transfer)
{
    if (transfer.write && transfer.ok && transfer.name == "usdbfile")
        m_cardImage = true;
}

} // namespace ctvsim
