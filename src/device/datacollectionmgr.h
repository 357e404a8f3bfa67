// Data-collection managers: objects without a window that own an SNMP session toward a CTV, poll it
// (or send it a SET) in the background, turn the answers into typed rows of the model and have the
// device tell the windows by its signals.
#pragma once

#include "comm/snmpreq.h"
#include "comm/snmpsession.h"
#include "platform/timers.h"
#include "platform/winmsg.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CCmEntry;
class CCtvObject;

// One walk of some columns of a table: each row's instance and its cells, a column that answered
// another row leaving a hole (a null text) in this one. Cells are in display form.
class CTableWalk : public SnmpReceiver
{
public:
    using Row = std::function<void(const QString &instance, const QStringList &cells)>;
    CTableWalk(const QStringList &columns, Row row);

    // Queues the walk's first request on the session; false when a column is not in the dictionary.
    bool Start(SnmpSession *session);
    void takeAnswer(CSnmpRequest *head) override;

private:
    QStringList m_columns;
    QStringList m_bases; // the columns' OIDs, less ".0"
    Row m_row;
};

class CDataCollectionMgr : public QObject, public MessageTarget
{
    Q_OBJECT
public:
    explicit CDataCollectionMgr(QObject *parent = nullptr);
    ~CDataCollectionMgr() override;

    void SetIPAddress(const QString &address);
    void SetCommunity(const QString &community);
    QString GetIPAddress() const { return m_address; }
    QString GetCommunity() const { return m_community; }

    bool CreateSession();
    bool HasSession() const { return m_session != nullptr; }
    SnmpSession *Session() const { return m_session.get(); }

    virtual void Collect() {}
    virtual void CollectNow() { Collect(); }

    virtual void OnSnmpTimeout() {}
    virtual void OnSnmpError(const QString &text);
    virtual void OnSnmpDone(int pduType) { (void)pduType; }
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Background errors never open a box: they go to this reporter (the main frame's status line)
    // and to the trace, as "<name> (<address>): <text>".
    using ErrorReporter = std::function<void(const QString &)>;
    static void SetErrorReporter(ErrorReporter reporter);
    // The name the reports give the device.
    void SetDeviceName(const QString &name) { m_deviceName = name; }
    static void ReportBackgroundError(const QString &deviceName, const QString &address,
                                      const QString &text);

signals:
    // The session has become idle after an answered request or a finished walk.
    void collectionDone();

private:
    std::unique_ptr<SnmpSession> m_session;
    QString m_address;
    QString m_community;
    QString m_deviceName;
};

// The CM-table collector: walks the CTV's modem table and fills the device's modem list, one
// entry per row; the device tells the end of each poll.
class CCmtsCmDataCollectionMgr : public CDataCollectionMgr
{
    Q_OBJECT
public:
    explicit CCmtsCmDataCollectionMgr(CCtvObject *device);
    ~CCmtsCmDataCollectionMgr() override;

    // Makes the session and starts a poll.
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

    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The walked columns, and one row of them as a modem entry.
    static const QStringList &Columns();
    static CCmEntry EntryOf(const QStringList &cells);

private:
    // Ends the running poll and has the device tell it.
    void Finish(bool answered);

    QPointer<CCtvObject> m_device;
    CTableWalk m_walk;
    WindowTimers m_timers{this};
    int m_logInterval = 10000;
    bool m_polling = false;
};

// One card of the card table, and one channel of the channel table.
struct CCardRow
{
    QString slot;
    QString type;
    QString ident;
};
struct CChannelRow
{
    QString slot;
    QString channel;
    QString state;
};

// The card-status collector: walks the channel table, then the card table, then lets the device
// rebuild its cards and tell it.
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

    // The rows of the poll in progress or last finished: cards that are not empty, channels that
    // are connected.
    const QList<CCardRow> &Cards() const { return m_cards; }
    const QList<CChannelRow> &Channels() const { return m_channels; }

    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

private:
    void Finish(bool answered);

    QPointer<CCtvObject> m_device;
    CTableWalk m_channelWalk;
    CTableWalk m_cardWalk;
    QList<CCardRow> m_cards;
    QList<CChannelRow> m_channels;
    WindowTimers m_timers{this};
    bool m_polling = false;
    bool m_failed = false; // a walk of the running poll was refused
};

// The card-reset and reboot collectors: one SET each time, answered to the notify window.
class CDeviceRebootMgr : public CDataCollectionMgr, public SnmpReceiver
{
    Q_OBJECT
public:
    using CDataCollectionMgr::CDataCollectionMgr;

    void SetNotify(QObject *window, LPARAM context);
    // Sends the objects and values (dictionary names, display values) in one SET; false (and a
    // queued time-out to the notify window) when nothing could be sent.
    bool SendDeviceSet(const QList<QPair<QString, QString>> &values);

    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

private:
    void Tell(UINT message);

    QPointer<QObject> m_notify;
    LPARAM m_context = 0;
    bool m_pending = false;
};
