// Data-collection managers: hidden windows that own an SNMP session and a few hidden bound
// controls, poll a CTV (or send it a SET) in the background, turn the answers into model data and
// tell the windows that registered with them.
#pragma once

#include "platform/timers.h"
#include "platform/winmsg.h"
#include "snmpui/snmpsoc.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class CCmEntry;
class CCtvObject;

class CDataCollectionMgr : public QWidget, public MessageTarget, public CSnmpSocketOwner
{
    Q_OBJECT
public:
    explicit CDataCollectionMgr(QWidget *parent = nullptr);
    ~CDataCollectionMgr() override;

    void SetIPAddress(const QString &address);
    void SetCommunity(const QString &community);
    QString GetIPAddress() const { return m_address; }
    QString GetCommunity() const { return m_community; }

    bool AddControl(QWidget *control);
    const QList<QPointer<QWidget>> &Controls() const { return m_controls; }
    // Makes the session over the registered controls (once the window and its controls exist).
    bool CreateSession();
    bool HasSession() const { return m_session != nullptr; }
    CSnmpSocket *Session() const { return m_session.get(); }

    // Get-all of the bound controls; nothing without a session or while the session is busy.
    virtual void Collect();
    virtual void CollectNow() { Collect(); }
    // Set-all of the modified bound controls; false when nothing could be sent.
    bool SendSet();

    void OnSnmpTimeout() override {}
    void OnSnmpError(const QString &text) override;
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpDone(int pduType) override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Background errors never open a box: they go to this reporter (the main frame's status line)
    // and to the trace, as "<name> (<address>): <text>".
    using ErrorReporter = std::function<void(const QString &)>;
    static void SetErrorReporter(ErrorReporter reporter);
    // The name the reports give the device.
    void SetDeviceName(const QString &name) { m_deviceName = name; }
    static void ReportBackgroundError(const QString &deviceName, const QString &address,
                                      const QString &text);

private:
    std::unique_ptr<CSnmpSocket> m_session;
    QList<QPointer<QWidget>> m_controls;
    QString m_address;
    QString m_community;
    QString m_deviceName;
};

// The CM-table collector: walks the CTV's modem table into hidden list 5000 and fills the
// device's modem list, one entry per row; the device tells the end of each poll.
class CCmtsCmDataCollectionMgr : public CDataCollectionMgr
{
    Q_OBJECT
public:
    explicit CCmtsCmDataCollectionMgr(CCtvObject *device);
    ~CCmtsCmDataCollectionMgr() override;

    void Collect() override;
    bool IsBusy() const;
    // A modem poll has started and not yet ended: the device's list holds only the rows received so
    // far, its snapshot the last completed poll.
    bool IsPolling() const { return m_polling; }

    void StartLogTimer();
    void StopLogTimer();
    // The statistics-log interval: minutes x 60000 ms, at least one minute.
    void SetLogInterval(int minutes);
    int GetLogInterval() const { return m_logInterval; }
    bool IsLogTimerRunning() const;

    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // One row of list 5000 as a modem entry.
    static CCmEntry ParseRow(const QString &row);

private:
    // Ends the running poll and has the device tell it.
    void Finish(bool answered);

    QPointer<CCtvObject> m_device;
    WindowTimers m_timers{this};
    int m_logInterval = 10000;
    bool m_polling = false;
};

// The card-status collector: walks the card table (list 101) and the channel table (list 100),
// then lets the device rebuild its cards and tell it.
class CCmtsDataCollectionMgr : public CDataCollectionMgr
{
    Q_OBJECT
public:
    explicit CCmtsDataCollectionMgr(CCtvObject *device);
    ~CCmtsDataCollectionMgr() override;

    void Collect() override;
    // Timer 1 (100 s), once the collector is set up (its session made); its tick does nothing
    // and nothing in the console starts it. Destroying the collector stops it.
    void StartTimer();
    void StopTimer();
    bool IsTimerRunning() const;
    static constexpr unsigned kTimerId = 1;
    static constexpr int kTimerPeriodMs = 100000;

    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

private:
    // Ends the running poll: the device rebuilds its cards and tells it.
    void Finish(bool answered);

    QPointer<CCtvObject> m_device;
    WindowTimers m_timers{this};
    bool m_polling = false;
    bool m_failed = false; // a walk of the running poll was refused
};

// The card-reset and reboot collectors: one SET each time, answered to the notify window.
class CDeviceRebootMgr : public CDataCollectionMgr
{
    Q_OBJECT
public:
    using CDataCollectionMgr::CDataCollectionMgr;

    void SetNotify(QObject *window, LPARAM context);
    // Sends the SET of the modified controls; false (and a queued time-out to the notify window)
    // when nothing could be sent.
    bool SendDeviceSet();

    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

private:
    void Tell(UINT message);

    QPointer<QObject> m_notify;
    LPARAM m_context = 0;
    bool m_pending = false;
};

// A modem's reset and statistics counters (lists 100 and 101 of its own hidden window); no window
// of the console makes one.
class CCmResetDataCollectionMgr : public CDataCollectionMgr
{
    Q_OBJECT
public:
    using CDataCollectionMgr::CDataCollectionMgr;

    struct CounterRow
    {
        QString index;
        QStringList texts;
        QList<qint64> values;
        QDateTime stamp;
    };

    virtual void SetNotifyWindow(QObject *window);
    // Makes the two hidden lists, registers them and creates the session.
    virtual bool CreateControls();

    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;

    // Rows of list 100 (index, two texts, thirteen counters, stamped) and 101 (index, one text,
    // five counters).
    const QList<CounterRow> &CounterRows() const { return m_counters; }
    const QList<CounterRow> &ResetRows() const { return m_resets; }
    static CounterRow ParseRow(const QString &row, int texts, int values);

private:
    QPointer<QObject> m_notify;
    QList<CounterRow> m_counters;
    QList<CounterRow> m_resets;
};
