// Data-collection managers: objects without a window that own an SNMP session toward a CTV, poll it
// (or send it a SET) in the background, turn the answers into typed rows of the model and have the
// device tell the windows by its signals.
#pragma once

#include "comm/oiddict.h"
#include "comm/snmpreq.h"
#include "comm/snmpsession.h"
#include "comm/snmptablewalk.h"
#include "platform/timers.h"
#include "platform/winmsg.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CCmEntry;
class CCtvObject;

// A hidden list of a collector as the settings file binds it: key <id> of its section holds
// "{index objects} column objects". A row's cells are its index, one cell an index object (the
// last one takes what remains), then the columns' values in display form; a column that lacks the
// row gives a null cell.
struct BoundList
{
    QStringList indexObjects;
    QStringList columns;
    QStringList oids;
    QList<std::shared_ptr<const OidDefinition>> definitions;
    QString error; // why the list cannot be walked; empty when it can

    static BoundList read(const QString &section, int id);
    QStringList cellsOf(const SnmpTableRow &row) const;
};

// A collector's walk of one bound list through the engine's table walk. The list is read from
// the settings file at the first start.
class CollectorWalk : public QObject
{
    Q_OBJECT
public:
    // CutOff: the table went past a bound of a walk (an agent whose table never ends).
    enum class End { Complete, TimedOut, Failed, CutOff };
    // table: what the reasons call the table ("modem table").
    CollectorWalk(const QString &section, int id, const QString &table, QObject *parent = nullptr);
    ~CollectorWalk() override;

    // Reads the list from the settings file, once; false with the reason in error() when it is not
    // bound.
    bool prepare();
    // False, with the reason in error(), when the list is not bound or nothing could be sent (a
    // send refused at once is told by ended(), as Failed, before it returns).
    bool start(SnmpSession *session);
    QString error() const { return m_error; }

signals:
    void rowRead(const QStringList &cells);
    // How the walk ended; reason is the session's text for a failed walk, which table was cut off
    // where for a walk cut off.
    void ended(CollectorWalk::End how, const QString &reason);

private:
    QString m_section;
    int m_id = 0;
    QString m_table;
    bool m_read = false;
    BoundList m_list;
    QString m_error;
    QPointer<SnmpSession> m_session;
    std::unique_ptr<SnmpTableWalk> m_walk;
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
    QString GetDeviceName() const { return m_deviceName; }
    static void ReportBackgroundError(const QString &deviceName, const QString &address,
                                      const QString &text);
    // The line a report puts on the status line.
    static QString BackgroundErrorLine(const QString &deviceName, const QString &address,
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
// entry per row; the device tells the end of each poll. A table cut off at a bound of its walk
// leaves none of its rows in the list.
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

    // The walk reports its own failure.
    void OnSnmpError(const QString &) override {}
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // One row of list 5000 as a modem entry: index, MAC, address, downstream and upstream index,
    // receive power, timing offset, signal/noise, status, then ranging and registration count and
    // drop-offs when the list has them.
    static CCmEntry EntryOf(const QStringList &cells);

private:
    void Ended(CollectorWalk::End how, const QString &reason);
    // Ends the running poll and has the device tell it.
    void Finish(bool answered);

    QPointer<CCtvObject> m_device;
    CollectorWalk m_walk;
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

// The card-status collector: walks the channel list, then the card list, then lets the device
// rebuild its cards and tell it. A device's collector reads lists 101 (cards) and 100 (channels)
// of "Lqb Connection Status"; the LQB list bar's its own two. A poll ends at the first walk that
// times out or is cut off: the card list is then not walked.
class CCmtsDataCollectionMgr : public CDataCollectionMgr
{
    Q_OBJECT
public:
    explicit CCmtsDataCollectionMgr(CCtvObject *device, int cardListId = 101,
                                    int channelListId = 100);
    ~CCmtsDataCollectionMgr() override;

    void Collect() override;
    // Timer 1 (100 s), once the collector is set up (its session made); its tick does nothing
    // and nothing in the console starts it. Destroying the collector stops it.
    void StartTimer();
    void StopTimer();
    bool IsTimerRunning() const;
    static constexpr unsigned kTimerId = 1;
    static constexpr int kTimerPeriodMs = 100000;

    // The walks report their own failures.
    void OnSnmpError(const QString &) override {}

private:
    void Ended(const CollectorWalk *walk, CollectorWalk::End how, const QString &reason);
    void Finish(bool answered);
    // Frees the rows of the running poll.
    void DropRows();

    QPointer<CCtvObject> m_device;
    CollectorWalk m_channelWalk;
    CollectorWalk m_cardWalk;
    // The rows of the poll in progress or last finished: cards that are not empty, channels that
    // are connected.
    QList<CCardRow> m_cards;
    QList<CChannelRow> m_channels;
    WindowTimers m_timers{this};
    bool m_polling = false;
    bool m_failed = false; // a walk of the running poll was refused
};

// The card-reset and reboot collectors: one SET each time, and its outcome told once by setEnded.
class CDeviceRebootMgr : public CDataCollectionMgr, public SnmpReceiver
{
    Q_OBJECT
public:
    using CDataCollectionMgr::CDataCollectionMgr;

    // Sends the objects and values (dictionary names, display values) in one SET; false, and a
    // queued setEnded(false), when nothing could be sent (no session, one still running, an object
    // the dictionary does not define).
    bool SendDeviceSet(const QList<QPair<QString, QString>> &values);

    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

signals:
    // answered: the device took the SET; false: no answer in time, an error, or nothing sent.
    void setEnded(bool answered);

private:
    void Tell(bool answered);

    bool m_pending = false;
};
