// The SNMP session of one owner toward one device, without a window: requests go out one at a time
// in the order given, each in parts of at most the session's bindings and with the delays it asks
// for; a walk must move forward and stays within its bounds. Every request ends once: answered and
// handed to the receiver of its first binding, or let go, the failure told by a signal.
#pragma once

#include "comm/pelmsnmp.h"
#include "comm/snmpreq.h"

#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>

class SnmpSession : public CPelmSNMP, public CSnmpRequestOwner
{
    Q_OBJECT
public:
    // address is "a.b.c.d" (or "a.b.c.d:port"). A request waits five seconds for its answer in all,
    // sent three times in that time.
    SnmpSession(const QString &address, const QString &community, QObject *parent = nullptr);
    // Whatever is queued or in flight is deleted unanswered; nobody hears of it.
    ~SnmpSession() override;

    void SetTarget(const QString &address, const QString &community);
    QString GetTargetAddress() const override { return m_address; }
    QString GetTargetCommunity() const override { return m_community; }
    int GetMaxVarbinds() const override { return m_maxVarbinds; }
    // Bindings per message of the requests made from now on (1: every object in a message of its own).
    void SetMaxVarbinds(int n) { m_maxVarbinds = n < 1 ? 1 : n; }
    // A set message answered with an error status goes again (after its before delay) up to this
    // many times before the error is told; 0 by default.
    void SetErrorResends(int n) { m_errorResends = n < 0 ? 0 : n; }

    // Submits a request (its head): sent at once when the session is idle, or when the answer being
    // handed out leads to it and nothing else waits; else queued. A request without bindings, or
    // any request while the session is closed, is deleted.
    void QueueRequest(CSnmpRequest *head);
    // Submits the first request of a walk, whose rows and bytes are counted from nothing against
    // [SNMP] "MaxWalkRows" and "MaxWalkBytes" for as long as its receiver walks: every get-next
    // request whose first binding is the receiver's, and its get requests too when withGets (a
    // table that reads joined columns with gets). A walk past a bound fails with the bound's text.
    void queueWalk(CSnmpRequest *head, bool withGets);
    // A missing, malformed or non-positive bound gives these.
    static constexpr qint64 kDefaultMaxWalkRows = 250000;
    static constexpr qint64 kDefaultMaxWalkBytes = 256LL * 1024 * 1024;
    // The bound the receiver's last walk passed: its [SNMP] key and value; no key while the walk
    // stays within its bounds. Read while failed() tells the walk's end.
    struct WalkBound
    {
        QString key;
        qint64 limit = 0;
    };
    WalkBound passedBound(const SnmpReceiver *receiver) const;
    // Sends one part after its before delay (a timer; nothing spins meanwhile).
    void SendRequest(CSnmpRequest *part);

    // A request is being worked on (queued ones wait behind it).
    bool IsBusy() const { return m_busy; }
    // A Set the owner asked for and not over: over when its last queued set request has ended.
    bool IsSetInProgress() const { return m_setRequested; }
    // The request being worked on (its head): while failed() or timedOut() is told, the one that
    // failed. Null when idle, and while an answer is handed out until its receiver queues a
    // request: with nothing else queued, that one goes at once and is the current one.
    const CSnmpRequest *currentRequest() const { return m_current; }
    // Deletes every request, queued or being worked on, whose first binding is the receiver's,
    // unanswered and untold, and moves on to the next: the receiver is going away.
    void forget(const SnmpReceiver *receiver);

    // Drops everything queued and in flight, unanswered and untold, and takes no request until
    // reopen(): the owner has gone away.
    void close();
    void reopen() { m_closed = false; }

    // The PDU trace: the text the writer produces, and the writer itself (it writes only while a
    // trace log is open). The community is never written.
    static QString FormatPduTrace(const CSnmp_pdu &pdu);
    static void TracePdu(const CSnmp_pdu &pdu);
    // Writes a line of text to the trace log, when one is open.
    static void TraceText(const QString &text);
    static bool IsTraceLogOpen();
    // The application opens the trace log and sets where trace text goes; null: no log.
    static void SetTraceLogWriter(std::function<void(const QString &)> writer);

signals:
    void busyChanged(bool busy);
    // The session has become idle after an answered request (or a walk the agent ended), of that type.
    void done(int pduType);
    // The request being worked on got no answer in time; it is dropped.
    void timedOut();
    // The request being worked on failed: refused by the device ("<status text>\n@<OID>"), by the
    // transport, or stopped by the walk's checks; it is dropped.
    void failed(const QString &text);

protected:
    // An answered request (its head): by default handed to the receiver of its first binding, and
    // deleted when there is none.
    virtual void deliver(CSnmpRequest *head);
    // A request let go unanswered (after a failure, or a walk the agent ended), just before it is
    // deleted: by default its first binding's receiver hears of it.
    virtual void dropped(const CSnmpRequest *head);

    void setSetRequested(bool requested) { m_setRequested = requested; }
    // A set request is being worked on or queued.
    bool isSetPending() const;

private:
    // How a request ends: answered (its answers handed out), a walk over (the agent's end), or
    // failed (the owner was told why).
    enum class Ending { Answered, WalkOver, Failed };

    void told(int code, qint64 key);
    bool Transmit(CSnmpRequest *part);
    void Launch(CSnmpRequest *part);
    void SendPart(CSnmpRequest *part);
    void SetBusy(bool busy);
    void StartNext();
    void AfterAnswer(CSnmpRequest *part);
    int ReleaseCurrent();
    void Record(int pduType);
    void EndSet(int pduType);
    bool QueuedSet() const;
    void Finish(int pduType, Ending how);
    void EndRequest(Ending how);
    void FailCurrent(const std::function<void()> &tell);
    // Counts an answered part of a walk; the message when the walk has passed one of its bounds.
    QString CountWalk(const CSnmpRequest *part, const CSnmp_pdu &answer);

    QString m_address;
    QString m_community;
    int m_maxVarbinds = 10;
    int m_errorResends = 0;
    // The part last sent again after an error status, and how often.
    std::uint32_t m_resentId = 0;
    int m_resends = 0;

    // The request work. Idle: not busy, nothing current, nothing queued. Busy: m_current is the
    // request being worked on (null only while its answers are handed out) and the others wait in
    // m_queue; one part of the current request is waiting for its before delay, on the wire, or
    // answered and waiting for its after delay.
    bool m_busy = false;
    CSnmpRequest *m_current = nullptr;
    std::deque<CSnmpRequest *> m_queue;
    CSnmpRequest *m_delayed = nullptr;  // the part waiting for its before delay
    CSnmpRequest *m_inFlight = nullptr; // the part sent and not yet answered
    CSnmpRequest *m_answered = nullptr; // the part waiting for its after delay
    QTimer m_beforeTimer;
    QTimer m_afterTimer;
    bool m_setRequested = false;
    // What each walk has read so far, by its receiver.
    struct WalkTally
    {
        QString base; // the OID under which an answer is a row of the walk
        bool withGets = false;
        qint64 rows = 0;
        qint64 bytes = 0;
        qint64 maxRows = kDefaultMaxWalkRows;
        qint64 maxBytes = kDefaultMaxWalkBytes;
        WalkBound passed;
    };
    std::map<const SnmpReceiver *, WalkTally> m_walks;
    bool m_closed = false;
    // While an answer is handed out, and whether it led to a request sent at once.
    bool m_handingOut = false;
    bool m_ledOn = false;
};
