/*
 * Runs the download as a state machine driven by the session's callbacks. m_state names the step
 * of the current item and m_await names the PDU type whose answer moves it on. Each step ends by
 * sending a SET through Write or a GET through GetAll. In the two polling states, the flags
 * m_pollOut and m_triggerOut track the answers instead, and the timer sends the polls. Failures go
 * through Fail, which picks the next item or the next cleanup step by state. NextItem counts the
 * failure and asks the host's walk for the next ticked item; with none left, End reports.
 */
#include "operations/downloadsequence.h"

#include "comm/utility.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"

#include <QPointer>
#include <algorithm>

namespace {

// This is the reset value of every download control, and also the value a card's control must read
// again before its status is taken.
const QString kNormal = QStringLiteral("normal");
const QString kReady = QStringLiteral("readyForDownLoad");

} // namespace

QString CDownloadSequence::StatusText(int code)
{
    static const char *const texts[] = {
        "",
        "General Error",
        "Tftp Error",
        "Tftp Error: File Open Failed",
        "Tftp Error: File Read Failed",
        "Tftp Error: Time out",
        "Tftp Error: Illegal tftp",
        "Tftp Error: Disk full",
        "Tftp Error: CRC Error",
    };
    // For example, 5 gives "Tftp Error: Time out" and 0 gives an empty text. Codes below 0 or
    // above 9 fall to the unknown text.
    if (code == 9)
        return QStringLiteral("Completed");
    if (code >= 0 && code < 9)
        return QString::fromLatin1(texts[code]);
    return QStringLiteral("Unknown status %1").arg(code);
}

QString CDownloadSequence::EndText(int lastKind, int failed, int items)
{
    // For example, 1 failure of 3 items gives "Upgrade failed: 1 of 3 items failed."
    if (failed > 0)
        return QStringLiteral("Upgrade failed: %1 of %2 %3 failed.")
            .arg(failed)
            .arg(items)
            .arg(items == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    return lastKind == LqbItem ? QStringLiteral("Sucessfully upgraded.If you wish to reboot your KVT, click Reboot button")
                               : QStringLiteral("Sucessfully upgraded.If you wish to reboot your CTV, click Reboot button.");
}

int CDownloadSequence::ProgressPercent(qint64 blocksSent, qint64 length)
{
    // Rounds up to 512-byte blocks. For example, 1000 bytes gives 2 blocks, so the first block
    // shows 50%. A length of zero or less shows 100.
    const qint64 blocks = (length + 511) / 512;
    if (blocks <= 0)
        return 100;
    // A file of whole blocks ends with an empty one, which is one more than the image has.
    return int(std::clamp<qint64>(blocksSent * 100 / blocks, 0, 100));
}

CDownloadSequence::CDownloadSequence(CDownloadHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    // Only StartPolling starts the timer.
    connect(&m_timer, &QTimer::timeout, this, &CDownloadSequence::OnPollTick);
}

void CDownloadSequence::LoadSettings()
{
    SetPollPeriod(GetTimerInterval(3));
    SetMaxPolls(profile::readInt(SettingsPath(), QStringLiteral("Software Download"),
                                 QStringLiteral("ReadyPolls"), kDefaultReadyPolls));
}

bool CDownloadSequence::FindItem(bool first)
{
    int kind = NoItem;
    // The lambda notes the kind as a side effect. The walk stops at the first match, so the kind
    // belongs to the item the cursor lands on. CTVs are checked before cards.
    auto ticked = [&kind](QObject *data) {
        if (auto *device = qobject_cast<CCtvObject *>(data); device && device->IsSelected())
            kind = CtvItem;
        else if (auto *card = qobject_cast<CLQBObject *>(data); card && card->IsSelected())
            kind = LqbItem;
        else
            return false;
        return true;
    };
    // Every miss writes NoItem, so m_kind never keeps a kind from an earlier item.
    const bool found = first ? m_host.FindFirstItem(ticked) : m_host.FindNextItem(ticked);
    m_kind = found ? kind : NoItem;
    return found;
}

bool CDownloadSequence::Start(bool haveCtvImage, bool haveLqbImage)
{
    // Each probe moves the host's cursor, which is why FindItem(true) walks again below.
    auto any = [this](auto pred) { return m_host.FindFirstItem(pred); };
    const bool deviceTicked = any([](QObject *d) {
        auto *device = qobject_cast<CCtvObject *>(d);
        return device && device->IsSelected();
    });
    const bool cardTicked = any([](QObject *d) {
        auto *card = qobject_cast<CLQBObject *>(d);
        return card && card->IsSelected();
    });
    if (deviceTicked && !haveCtvImage) {
        m_host.ShowMessage(QStringLiteral("Please specify the new CTV image!"), kCtvImageEdit);
        return false;
    }
    if (cardTicked && !haveLqbImage) {
        m_host.ShowMessage(QStringLiteral("Please specify the new LQB image!"), kLqbImageEdit);
        return false;
    }
    if (!deviceTicked && !cardTicked) {
        m_host.ShowMessage(QStringLiteral("Please select the card that you want to updgarde, and then click Upgrade"), 0);
        return false;
    }
    // One of the probes found a ticked item, so the walk lands on the first one.
    m_items = 0;
    m_failed = 0;
    m_cancelled = false;
    FindItem(true);
    // m_state has not changed yet, so IsRunning stays false on this return.
    if (!m_host.AimAt(m_host.CurrentData(), m_host.CurrentParentDevice())) {
        m_host.ShowMessage(QStringLiteral("Download can not be performed. Snmp initialization failed!"), 0);
        return false;
    }
    StartItem();
    return true;
}

void CDownloadSequence::StartItem()
{
    // End clears m_kind, so the kind for EndText is kept here.
    m_lastKind = m_kind;
    m_outcomeWritten = false;
    m_itemOk = false;
    ++m_items;
    m_polls = 0;
    m_host.SetProgress(0);
    m_host.EnableControl(kFirstRead, true);
    m_host.SetStatusLine(QString());
    m_state = FirstGet;
    // This leaves only the controls that the next steps enable taking part in the request. Of
    // these ids, only kFirstRead is read by the first GET.
    for (int id : {kCtvControl, kLqbControl, kRowControl}) {
        m_host.SetControlText(id, kNormal);
        m_host.EnableControl(id, false);
    }
    for (int id : {kLqbStatus, kLqbSlot}) {
        m_host.SetControlText(id, QString());
        m_host.EnableControl(id, false);
    }
    m_host.ShowProgress(true);
    m_host.SetStatusLine(QStringLiteral("Preparing your CTV for sotware download. Please Wait..."));
    // Column 4 of the item's row holds its status; Outcome later writes the result there.
    m_host.SetCurrentText(4, QStringLiteral("Updating..."));
    m_await = AwaitGet;
    // Queued behind whatever is out, so the item always gets its answer.
    m_host.GetAll(true);
}

void CDownloadSequence::Write(int comboId, const QString &value, std::initializer_list<int> disabled)
{
    // Controls that an earlier step enabled stay enabled unless they are listed here. Otherwise
    // they would be sent again with this SET.
    for (int id : disabled)
        m_host.EnableControl(id, false);
    m_host.SetControlText(comboId, value);
    m_host.EnableControl(comboId, true);
    m_await = AwaitSet;
    // If nothing could be sent, the step fails at once and the state set by the caller picks the
    // way on.
    if (!m_host.SetAll())
        Fail(QStringLiteral("Failed: the request could not be sent"));
}

void CDownloadSequence::StartPolling()
{
    m_polls = 0;
    m_pollOut = false;
    m_triggerOut = false;
    // The first tick comes one period after the start, and each StartPolling resets the poll
    // count.
    m_timer.start(m_pollPeriod);
}

void CDownloadSequence::StopPolling()
{
    m_timer.stop();
    m_pollOut = false;
    m_triggerOut = false;
}

void CDownloadSequence::OnPollTick()
{
    // Ticks are ignored outside polling, while a poll is out, or once cancelled.
    if (!IsPollingState() || m_pollOut || m_cancelled)
        return;
    // The bound holds for each awaited value. For example, 60 polls at 5000 ms wait about five
    // minutes.
    if (m_polls >= m_maxPolls) {
        Fail(m_state == Triggered ? QStringLiteral("Timed out: not ready for download")
                                  : QStringLiteral("Timed out: no status from the LQB"));
        return;
    }
    // One poll out at a time; it is queued behind a SET still out, so it always gets its answer.
    ++m_polls;
    m_pollOut = true;
    m_host.GetAll(true);
}

// An answer while polling: the trigger's, or the poll's; true when it was one of them.
bool CDownloadSequence::TakePollingAnswer(int pduType)
{
    // An answer of the other type, or one with nothing of its type out, is not taken.
    if (pduType == kPduSet && m_triggerOut) {
        m_triggerOut = false;
        return true;
    }
    if (pduType == kPduGet && m_pollOut) {
        m_pollOut = false;
        return true;
    }
    return false;
}

void CDownloadSequence::OnDone(int pduType)
{
    if (IsPollingState()) {
        if (!TakePollingAnswer(pduType))
            return;
        // Cleanup waits until neither the poll nor the trigger is out, so no late answer arrives
        // during it.
        if (m_cancelled) {
            if (!m_pollOut && !m_triggerOut)
                CancelItem();
            return;
        }
        if (pduType != kPduGet)
            return;
        // When neither value is read yet, the next tick polls again.
        if (m_state == Triggered && m_host.GetControlText(ItemControl()) == kReady) {
            m_state = Transferring;
            TransferStep();
        } else if (m_state == LqbPolling && m_host.GetControlText(kLqbControl) == kNormal) {
            StatusStep();
        }
        return;
    }
    // AwaitNone matches neither PDU type, so stray answers are dropped.
    if (pduType != m_await)
        return;
    switch (m_state) {
    case FirstGet:
        m_host.EnableControl(kFirstRead, false);
        if (m_cancelled) {
            Fail(QStringLiteral("Cancelled")); // nothing was added yet
            return;
        }
        m_state = Added;
        Write(kRowControl, QStringLiteral("add"), {});
        return;
    case Added:
        if (m_cancelled) {
            CancelItem();
            return;
        }
        // Polling starts before the trigger is sent, because StartPolling clears m_triggerOut.
        m_state = Triggered;
        StartPolling();
        m_triggerOut = true;
        Write(ItemControl(), QStringLiteral("triggerDownLoad"), {kRowControl});
        return;
    case ToLqb:
        if (m_cancelled) {
            CancelItem();
            return;
        }
        m_state = LqbPolling;
        m_host.SetControlText(kLqbStatus, QString());
        m_host.EnableControl(kLqbStatus, true);
        // While polling, the flags track the answers, so no answer is awaited here.
        m_await = AwaitNone;
        StartPolling();
        return;
    case Deleting:
    case Normalising:
        CleanupStepEnded();
        return;
    default:
        return;
    }
}

// The row's deletion is followed by the control's reset, and that by the next item, whether the
// device answered them or not.
void CDownloadSequence::CleanupStepEnded()
{
    if (m_state == Deleting) {
        m_state = Normalising;
        // The row control is left out so "delete" is not sent again.
        Write(ItemControl(), kNormal, {kRowControl});
    } else {
        NextItem();
    }
}

void CDownloadSequence::TransferStep()
{
    StopPolling();
    m_await = AwaitNone;
    const bool lqb = m_kind == LqbItem;
    const qint64 length = m_host.ImageLength(m_kind);
    if (lqb)
        m_host.SetStatusLine(QStringLiteral("LQB File download is in progress. Please Wait..."));
    else
        m_host.SetStatusLine(QStringLiteral("Software download is in progress. Please Wait..."));
    m_blocksSent = 0;
    QString result;
    // If the sequence is destroyed while SendImage runs, nothing after the call touches it.
    QPointer<CDownloadSequence> alive(this);
    const bool sent = m_host.SendImage(
        m_kind, lqb ? QStringLiteral("usdbfile") : QStringLiteral("farlink.dmf"),
        [this, length] { m_host.SetProgress(ProgressPercent(++m_blocksSent, length)); }, result);
    if (!alive)
        return;
    if (!sent) {
        m_host.SetProgress(0);
        // Writing Cancelled first keeps it as the outcome, since Fail's text then comes second. In
        // Transferring, Fail goes on to Cleanup.
        if (m_cancelled)
            Outcome(QStringLiteral("Cancelled"));
        Fail(result);
        return;
    }
    // For a CTV, the finished transfer is the outcome. A card still needs "downloadToLQB" and its
    // status.
    if (!lqb) {
        Outcome(QStringLiteral("Completed"), true);
        Cleanup();
        return;
    }
    if (m_cancelled) {
        CancelItem();
        return;
    }
    m_state = ToLqb;
    const CLQBObject *card = qobject_cast<CLQBObject *>(m_host.CurrentData());
    m_host.SetControlText(kLqbSlot, card ? card->GetName() : QString());
    m_host.EnableControl(kLqbSlot, true);
    Write(kLqbControl, QStringLiteral("downloadToLQB"), {kRowControl});
}

void CDownloadSequence::StatusStep()
{
    StopPolling();
    // For example, a status of "9" is a success, while "3" writes "Tftp Error: File Open Failed"
    // as a failure.
    const int code = leadingInt(m_host.GetControlText(kLqbStatus).left(1024));
    Outcome(StatusText(code), code == 9);
    Cleanup();
}

// The row goes and the item's control returns to normal.
void CDownloadSequence::Cleanup()
{
    StopPolling();
    m_state = Deleting;
    // These are disabled so that the "delete" SET carries only the row control.
    for (int id : {kLqbSlot, kLqbStatus, kCtvControl, kLqbControl})
        m_host.EnableControl(id, false);
    Write(kRowControl, QStringLiteral("delete"), {});
}

void CDownloadSequence::CancelItem()
{
    Outcome(QStringLiteral("Cancelled"));
    Cleanup();
}

void CDownloadSequence::Outcome(const QString &text, bool ok)
{
    // The first outcome wins, so a cancel or a time-out written earlier is kept.
    if (m_outcomeWritten)
        return;
    m_outcomeWritten = true;
    m_itemOk = ok;
    m_host.SetCurrentText(4, text);
}

bool CDownloadSequence::Cancel()
{
    if (!IsRunning())
        return false;
    if (m_cancelled)
        return true;
    m_cancelled = true;
    // In Transferring, CancelImage makes SendImage return false, and TransferStep writes
    // Cancelled. In a polling state with nothing out, the item is undone at once.
    if (m_state == Transferring)
        m_host.CancelImage(); // the transfer step goes on with its failure
    else if (IsPollingState() && !m_pollOut && !m_triggerOut)
        CancelItem();
    // Any other state goes on at the answer it waits for.
    return true;
}

// A failed step: the outcome, then the row is deleted unless it was never added.
void CDownloadSequence::Fail(const QString &text)
{
    Outcome(text);
    // In FirstGet, or in Added before the "add" is answered, nothing is undone and the next item
    // starts.
    if (m_state == FirstGet || m_state == Added)
        NextItem();
    else if (m_state == Deleting || m_state == Normalising)
        CleanupStepEnded();
    else
        Cleanup();
}

void CDownloadSequence::OnTimeout()
{
    // An unanswered poll (or trigger) is asked again at the next tick, up to the bound.
    if (IsPollingState()) {
        // Only one flag is cleared, the trigger's first. The tick count still grows toward the
        // bound.
        if (!TakePollingAnswer(kPduSet))
            TakePollingAnswer(kPduGet);
        if (m_cancelled && !m_pollOut && !m_triggerOut)
            CancelItem();
        return;
    }
    if (m_await != AwaitNone)
        Fail(loadString(8));
}

void CDownloadSequence::OnError(const QString &text)
{
    const bool polling = IsPollingState();
    // An error counts only when a request of this item is out: while polling, one of the flags it
    // clears; otherwise an awaited answer.
    const bool pending = polling ? (TakePollingAnswer(kPduSet) || TakePollingAnswer(kPduGet))
                                 : m_await != AwaitNone;
    if (!pending)
        return;
    // A cancelled item is undone only once nothing else is out, so its "normal" comes last.
    if (polling && m_cancelled && (m_pollOut || m_triggerOut))
        Outcome(text.section(QLatin1Char('\n'), 0, 0));
    else
        Fail(text.section(QLatin1Char('\n'), 0, 0));
}

void CDownloadSequence::NextItem()
{
    m_await = AwaitNone;
    // Cancelled items and failed ones both count as failed.
    if (!m_itemOk)
        ++m_failed;
    // Once cancelled, no further item is looked for.
    if (m_cancelled || !FindItem(false)) {
        End();
        return;
    }
    // If the session cannot be aimed at this item, the whole sequence ends. This item was not
    // started, so it is not counted.
    if (!m_host.AimAt(m_host.CurrentData(), m_host.CurrentParentDevice())) {
        m_host.ShowMessage(QStringLiteral("Download can not be performed. Snmp initialization failed!"), 0);
        End();
        return;
    }
    StartItem();
}

void CDownloadSequence::End()
{
    StopPolling();
    // Ended makes IsRunning false, so Cancel returns false from here on.
    m_state = Ended;
    m_kind = NoItem;
    m_host.SetProgress(0);
    m_host.ShowProgress(false);
    if (!m_cancelled)
        m_host.SetStatusLine(EndText(m_lastKind, m_failed, m_items));
    // The host is told on every end, including a cancelled one, whose status line is left as it
    // was.
    m_host.OnSequenceEnded();
}
