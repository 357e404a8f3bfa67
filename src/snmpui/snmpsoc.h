// The SNMP session of one window: binds the window's controls to MIB objects from its settings-file
// section, builds the Get-all and Set-all requests, keeps one request in flight and queues the
// others, puts answers into the controls and tells the window through its callbacks.
#pragma once

#include "comm/pelmsnmp.h"
#include "comm/snmpreq.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CSnmpButton;
class CSnmpComboBox;
class CSnmpControl;
class CSnmpEdit;
class CSnmpTableControl;
class QWidget;

// What a window that owns a session is told. The session finds these operations on its owner
// window through this interface; a window without it hears nothing.
class CSnmpSocketOwner
{
public:
    virtual ~CSnmpSocketOwner() = default;
    // Before a value enters a control (or a row a table): false keeps it out; the text may change.
    virtual bool OnSnmpValue(int controlId, QString &value)
    {
        (void)controlId;
        (void)value;
        return true;
    }
    virtual void OnSnmpTimeout() {}
    virtual void OnSnmpError(const QString &text) { (void)text; }
    // Once the session has become idle after an answered request, with that request's PDU type.
    virtual void OnSnmpDone(int pduType) { (void)pduType; }
};

// A tab window as a session owner: only the view of its active tab is bound and walked.
class CSnmpTabHost
{
public:
    virtual ~CSnmpTabHost() = default;
    virtual QWidget *GetActiveTabWindow() const = 0;
};

class CSnmpSocket : public QObject, public CPelmSNMP, public CSnmpRequestOwner
{
public:
    // Makes the wrapper of a plain list window ("ListBox" or "SysListView32"); the framework
    // above this library registers them. Null: that kind of window stays unbound.
    using TableFactory = std::function<CSnmpTableControl *(QWidget *window)>;
    static void SetListBoxFactory(TableFactory factory);
    static void SetListControlFactory(TableFactory factory);
    // The window whose session binds a control: the nearest window above it (through group boxes
    // and frames) that has a session of its own, else its top-level window. Its caption gives
    // the control's section.
    static QWidget *HostOf(const QWidget *control);

    // Binds the owner's controls; the owner receives WM_SNMP_RESPONSE and hands it to
    // OnSnmpResponse. address is "a.b.c.d" (or "a.b.c.d:port"). readAtOnce false: no Get-all
    // after binding, even with a Get button (a row editor shows the row it was given).
    CSnmpSocket(QWidget *owner, const QString &address, const QString &community, bool readAtOnce = true);
    ~CSnmpSocket() override;

    void SetTarget(const QString &address, const QString &community);
    QString GetTargetAddress() const override { return m_address; }
    QString GetTargetCommunity() const override { return m_community; }
    int GetMaxVarbinds() const override { return m_maxVarbinds; }
    // Bindings per message of the requests made from now on (1: every object in a message of its own).
    void SetMaxVarbinds(int n) { m_maxVarbinds = n < 1 ? 1 : n; }
    // A set message answered with an error status goes again (after its before delay) up to this
    // many times before the error is told; 0 by default.
    void SetErrorResends(int n) { m_errorResends = n < 0 ? 0 : n; }

    // Queue the requests of every bound control; not forced, nothing happens while busy.
    void GetAll(bool force);
    void SetAll(bool force);
    // Asks string 4 when a control was changed and sets on Yes; true when it set.
    bool AskToSet();
    bool IsModified();
    // Validates every enabled, writable bound edit; false at the first failure.
    bool ValidateEdits();

    // Submits a request (its head); a request without bindings is deleted.
    void QueueRequest(CSnmpRequest *head);
    // One walk (of a table or a list source) reads at most [SNMP] "MaxWalkRows" rows and
    // "MaxWalkBytes" bytes of answers; a missing, malformed or non-positive value gives these.
    static constexpr qint64 kDefaultMaxWalkRows = 250000;
    static constexpr qint64 kDefaultMaxWalkBytes = 256LL * 1024 * 1024;
    // Sends one part after its before delay (a timer; nothing spins meanwhile).
    void SendRequest(CSnmpRequest *part);

    bool IsBusy() const { return m_busy; }
    bool IsSetInProgress() const { return m_setRequested; }
    QWidget *GetOwner() const { return m_owner.data(); }
    // The wrappers this session made around plain controls.
    QList<CSnmpControl *> GetWrappers() const;

    // WM_SNMP_RESPONSE of the owner window.
    LRESULT OnSnmpResponse(WPARAM wParam, LPARAM lParam);
    // What an owner does with WM_SNMP_RESPONSE: the session's handling, or string 20 without one.
    static LRESULT RouteResponse(CSnmpSocket *session, QWidget *owner, WPARAM wParam, LPARAM lParam);
    // Puts the answers of a finished request into its controls, or hands it to its table.
    void DistributeResponse(CSnmpRequest *head);

    // The engine's last error (the start-up failure) in a box over parent.
    static void DisplaySNMPApiErrMessage(QWidget *parent, void *context);
    // The PDU's error status, and the failure being handled, in a box over the owner.
    virtual void DisplaySNMPErrMessage(const CSnmp_pdu &pdu);
    virtual void DisplaySNMPApiErrMessage();

    bool NotifyValue(int controlId, QString &value);
    void NotifyTimeout();
    void NotifyError(const QString &text);
    void NotifyDone(int pduType);

    // The PDU trace: the text the writer produces, and the writer itself (it writes only while a
    // trace log is open). The community is never written.
    static QString FormatPduTrace(const CSnmp_pdu &pdu);
    static void TracePdu(const CSnmp_pdu &pdu);
    // Writes a line of text to the trace log, when one is open.
    static void TraceText(const QString &text);
    // The application opens the trace log and sets where trace text goes; null: no log.
    static void SetTraceLogWriter(std::function<void(const QString &)> writer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class OwnerKind { Plain, TableView, TabHost };

    void Bind(bool readAtOnce);
    void BindWindow(QWidget *w, const QString &section);
    CSnmpControl *WrapWindow(QWidget *w);
    // The windows that binding, Get-all, Set-all and IsModified visit: the owner's controls through
    // its containers, those of nested windows with their own session left out.
    QList<QWidget *> Walk() const;
    void TraceMissingControls(const QString &section, const QSet<int> &ids) const;

    // How a request ends: answered (its answers handed out), a walk over (the agent's end), or
    // failed (the owner was told why).
    enum class Ending { Answered, WalkOver, Failed };
    // What of an ended request still counts once it is gone.
    struct Ended
    {
        int type = 0;
        bool forTable = false;
    };

    bool Transmit(CSnmpRequest *part);
    void Launch(CSnmpRequest *part);
    void SendPart(CSnmpRequest *part);
    void SetBusy(bool busy);
    void StartNext();
    void AfterAnswer(CSnmpRequest *part);
    Ended ReleaseCurrent();
    void Record(const Ended &ended, Ending how);
    void EndSet(int pduType);
    void Finish(const Ended &ended, Ending how);
    void EndRequest(Ending how);
    void FailCurrent(const std::function<void()> &tell);
    void Abandon();
    void ListWalk(CSnmpRequest *head);
    bool SetPending() const;
    bool QueuedSet() const;
    // A walk begins with this request: its rows and bytes are counted from nothing.
    void StartWalk(CSnmpRequest *head);
    // Counts an answered part of a walk; the message when the walk has passed one of its bounds.
    QString CountWalk(const CSnmpRequest *part, const CSnmp_pdu &answer);

    QPointer<QWidget> m_owner;
    OwnerKind m_ownerKind = OwnerKind::Plain;
    QString m_address;
    QString m_community;
    int m_maxVarbinds = 10;
    int m_errorResends = 0;
    // The part last sent again after an error status, and how often.
    std::uint32_t m_resentId = 0;
    int m_resends = 0;
    std::vector<std::unique_ptr<CSnmpControl>> m_wrappers;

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
    // What the owner reads: a Set asked for and not over (IsSetInProgress), and whether the last
    // Get of the controls succeeded (a group is set with every Set only then).
    bool m_setRequested = false;
    bool m_lastGetSucceeded = false;
    // What each walk has read so far, by the control it fills.
    struct WalkTally
    {
        QString base; // the OID under which an answer is a row of the walk
        qint64 rows = 0;
        qint64 bytes = 0;
        qint64 maxRows = kDefaultMaxWalkRows;
        qint64 maxBytes = kDefaultMaxWalkBytes;
    };
    std::map<const CSnmpControl *, WalkTally> m_walks;
    // The owner window was closed: nothing is sent any more.
    bool m_closed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
