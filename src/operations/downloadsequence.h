// Software download to the ticked CTVs and LQB cards of a chassis tree, one item at a time, in
// tree order. Each item: a first GET, "add" on the download-row control, "triggerDownLoad" on the
// item's download control, readiness polls (a bounded count of poll ticks) until the control reads
// "readyForDownLoad", the image by TFTP to the CTV ("farlink.dmf" or "usdbfile"), for a card
// "downloadToLQB" with its slot and polls until the card's control reads "normal" again with the
// status code of that transfer; then "delete" on the row control and "normal" on the item's
// control. Every ticked item ends in exactly one outcome in its row (done, error or time-out),
// and after any outcome of an item whose row was added the row is deleted and the control reset.
// Cancel ends the item in work that way too (a transfer in flight fails) and starts no other.
//
// All SNMP traffic goes through hidden bound controls of the host's session (ids below); only the
// answer to the pending request moves the sequence on.
#pragma once

#include "operations/treewalk.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class CDownloadHost : public CTreeWalk
{
public:
    // A hidden bound control: its text (a combo selects the label, added when missing) marked as
    // changed for the next SET; whether it takes part in the next request.
    virtual void SetControlText(int id, const QString &text) = 0;
    virtual QString GetControlText(int id) const = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    // The session: SET of every enabled changed control (also while busy: queued), false when
    // nothing could be sent (a value the session refuses); GET of every enabled one (not forced:
    // nothing while a request is out).
    virtual bool SetAll() = 0;
    virtual void GetAll(bool force) = 0;
    // Aims the session at the CTV of the item (a card's CTV for a card); false when it cannot.
    virtual bool AimAt(QObject *data, CCtvObject *parentDevice) = 0;
    // Sends the image of the kind from its start to the session's CTV under remoteName ("octet"),
    // calling onBlock after each data block; false with the reason in result.
    virtual bool SendImage(int kind, const QString &remoteName, const std::function<void()> &onBlock,
                           QString &result) = 0;
    // Ends the transfer SendImage is running, as failed; nothing when none runs.
    virtual void CancelImage() = 0;
    virtual qint64 ImageLength(int kind) const = 0;
    virtual void SetStatusLine(const QString &text) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void ShowProgress(bool show) = 0;
    // A plain message box; focusId the control to give the focus to (0 for none).
    virtual void ShowMessage(const QString &text, int focusId) = 0;
    // No item left, or the sequence was cancelled; the status line already says how it ended.
    virtual void OnSequenceEnded() = 0;
};

class CDownloadSequence : public QObject
{
    Q_OBJECT
public:
    enum ItemKind { NoItem = 0, CtvItem = 1, LqbItem = 2 };
    // The hidden bound controls of the dialog.
    enum Control {
        kFirstRead = 1285, // read by each item's first GET
        kRowControl = 1028, // "normal", "add", "delete"
        kCtvControl = 1027, // "normal", "triggerDownLoad"; awaited "readyForDownLoad"
        kLqbControl = 1029, // also "downloadToLQB"; awaited "readyForDownLoad", then "normal"
        kLqbSlot = 1005,
        kLqbStatus = 1032,
        kCtvImageEdit = 1167,
        kLqbImageEdit = 1168,
    };
    // The states of the item in work.
    enum State {
        Idle = 0, Constructed = 1, FirstGet = 2, Added = 4, Triggered = 5, Transferring = 6,
        Deleting = 7, ToLqb = 8, LqbPolling = 9, Normalising = 10, Ended = 11,
    };
    static constexpr int kPduGet = 160;
    static constexpr int kPduSet = 163;
    static constexpr int kDefaultReadyPolls = 60;

    static QString StatusText(int code);
    // The status line at the end: the upgrade's success by the kind of the last item, or how many
    // of the items failed.
    static QString EndText(int lastKind, int failed, int items);
    // Blocks sent of blocks in an image of length bytes, as a percentage never past 100.
    static int ProgressPercent(qint64 blocksSent, qint64 length);

    explicit CDownloadSequence(CDownloadHost &host, QObject *parent = nullptr);

    // Milliseconds between polls ([Timers] "3") and the polls an item waits at most for each
    // awaited value ([Software Download] "ReadyPolls").
    void SetPollPeriod(int ms) { m_pollPeriod = ms; }
    void SetMaxPolls(int polls) { m_maxPolls = polls > 0 ? polls : kDefaultReadyPolls; }
    void LoadSettings();

    // Upgrade: checks the image paths against what is ticked (a message and false when one is
    // missing or nothing is ticked), then starts the first item.
    bool Start(bool haveCtvImage, bool haveLqbImage);

    // The session's callbacks.
    void OnDone(int pduType);
    void OnTimeout();
    void OnError(const QString &text);
    // A tick of the poll timer: one poll at a time, at most the bound per awaited value.
    void OnPollTick();
    // Cancel: false when nothing runs. Else the item in work fails, what it set on its device is
    // undone, no other item starts, and OnSequenceEnded follows.
    bool Cancel();
    bool IsRunning() const { return m_state != Constructed && m_state != Ended; }
    bool IsCancelled() const { return m_cancelled; }

    int GetState() const { return m_state; }
    int GetItemKind() const { return m_kind; }
    bool IsPolling() const { return m_timer.isActive(); }
    int PollsMade() const { return m_polls; }

private:
    enum Await { AwaitNone = 0, AwaitGet = kPduGet, AwaitSet = kPduSet };

    bool FindItem(bool first);
    void StartItem();
    void Write(int comboId, const QString &value, std::initializer_list<int> disabled);
    void StartPolling();
    void StopPolling();
    void TransferStep();
    void StatusStep();
    void Cleanup();
    void CleanupStepEnded();
    // Cancelled with no answer awaited: the item's row goes and its control is reset.
    void CancelItem();
    // The item's one outcome; later ones of the same item are not written.
    void Outcome(const QString &text, bool ok = false);
    void Fail(const QString &text);
    void NextItem();
    void End();
    bool IsPollingState() const { return m_state == Triggered || m_state == LqbPolling; }
    bool TakePollingAnswer(int pduType);
    int ItemControl() const { return m_kind == LqbItem ? kLqbControl : kCtvControl; }

    CDownloadHost &m_host;
    QTimer m_timer;
    int m_pollPeriod = 5000;
    int m_maxPolls = kDefaultReadyPolls;
    int m_state = Constructed;
    int m_kind = NoItem;
    int m_lastKind = NoItem;
    Await m_await = AwaitNone;
    int m_polls = 0;
    bool m_outcomeWritten = false;
    bool m_itemOk = false;
    bool m_cancelled = false;
    int m_items = 0;  // started
    int m_failed = 0; // ended without success
    bool m_pollOut = false;    // a poll's GET is out
    bool m_triggerOut = false; // the trigger's SET is out
    qint64 m_blocksSent = 0;
};
