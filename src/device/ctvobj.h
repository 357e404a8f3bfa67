// One managed CTV: its settings from the chassis-view file, its cards, the cable modems registered
// on it, and the background collectors through which all its SNMP traffic runs.
#pragma once

#include "device/cmentry.h"
#include "device/lqbobject.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class CCardStates;
class CCmCountRecSet;
class CCmtsCmDataCollectionMgr;
class CCmtsCmStatRSet;
class CDatabase;
class CCmtsDataCollectionMgr;
class CDeviceRebootMgr;
struct CCardRow;
struct CChannelRow;
struct StatisticsLog;

class CCtvObject : public QObject
{
    Q_OBJECT
public:
    explicit CCtvObject(QObject *parent = nullptr);
    // A device of a chassis view: reads its section of the file at once.
    CCtvObject(const QString &cvwFile, const QString &name, const QString &chassisName,
               QObject *parent = nullptr);
    ~CCtvObject() override;

    static constexpr int kStatusCount = 8;
    static constexpr int kInvalidCount = 99999;
    static constexpr int kDefaultLogTimer = 15;

    // Settings
    void LoadSettings();
    virtual void SetSnmpParams(const QString &ip, const QString &readCommunity,
                               const QString &rwCommunity);
    // One community for reading and writing.
    void SetCommunity(const QString &community);

    QString GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    QString GetChassisName() const { return m_chassisName; }
    void SetChassisName(const QString &name) { m_chassisName = name; }
    QString GetIniFile() const { return m_cvwFile; }
    void SetIniFile(const QString &path) { m_cvwFile = path; }
    QString GetIPAddress() const { return m_ip; }
    void SetIPAddress(const QString &ip) { m_ip = ip; }
    QString GetReadCommunity() const { return m_readCommunity; }
    void SetReadCommunity(const QString &c) { m_readCommunity = c; }
    QString GetRwCommunity() const { return m_rwCommunity; }
    void SetRwCommunity(const QString &c) { m_rwCommunity = c; }
    int GetDevType() const { return m_devType; }
    void SetDevType(int type) { m_devType = type; }
    int GetLogTimer() const { return m_logTimer; }
    // A log already running follows the new interval.
    void SetLogTimer(int minutes);

    QString GetVersionText() const { return m_versionText; }
    // Stores the master card's version text and splits it at its first two '/'.
    void SetVersionText(const QString &text);
    QString GetCtvVersion() const { return m_ctvVersion; }
    QString GetNicVersion() const { return m_nicVersion; }
    QString GetModulatorVersion() const { return m_modulatorVersion; }
    QString GetMasterSlot() const { return m_masterSlot; }
    void SetMasterSlot(const QString &slot) { m_masterSlot = slot; }
    QString GetMasterCardType() const { return m_masterCardType; }
    void SetMasterCardType(const QString &type) { m_masterCardType = type; }
    bool IsMaster() const;

    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    // 1 after the device answered a card poll, 0 after a time-out.
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    // The end of each background poll: a device that stops answering is named once, with the
    // reason, in the status bar and the trace; again only after a poll of it was answered.
    void PollAnswered() { m_silenceReported = false; }
    void PollTimedOut();
    // Enables the device-specific configuration items and commands.
    bool IsSlotInfoKnown() const { return m_slotInfoKnown; }
    void SetSlotInfoKnown(bool known);

    // Polling: makes the collectors' sessions (a device without read community gets none) and
    // starts the first polls.
    virtual void StartStatus();
    // The modem list and the card status poll now (a poll already running is not restarted).
    virtual void Refresh();
    virtual void RefreshCms();
    // SETs of the objects that "Reboot" binds in the settings file (100 the slot, 101 the card
    // command, 102 the device command), with the read-write community. Each ends in one
    // cardResetEnded or rebootEnded; false when nothing could be sent (no session, one still
    // running, an object not bound), the outcome then queued.
    virtual bool ResetLqb(const QString &slot);
    virtual bool Reboot();
    virtual bool ResetConfiguration();
    // Rebuilds the master data and the cards from the card and channel rows of a card poll.
    virtual void UpdateCards(const QList<CCardRow> &cards, const QList<CChannelRow> &channels);

    CCmtsCmDataCollectionMgr *CmCollector() const { return m_cmCollector.get(); }
    CCmtsDataCollectionMgr *CardCollector() const { return m_cardCollector.get(); }
    CDeviceRebootMgr *LqbResetCollector() const { return m_lqbResetMgr.get(); }
    CDeviceRebootMgr *RebootCollector() const { return m_rebootMgr.get(); }

    // Cards
    QList<CLQBObject *> &GetLqbList() { return m_cards; }
    const QList<CLQBObject *> &GetLqbList() const { return m_cards; }
    CLQBObject *FindLqb(const QString &name) const;
    // Grows with each refresh that added a card or flagged one removed: a window that showed the
    // list at one count has nothing to redo while it stays (and the list keeps its length).
    quint64 CardListChanges() const;
    void ClearChannelFlags();
    void ClearCardInfo();
    void DeleteLqbs();
    // The same from card rows (slot, type, ident) and channel rows (slot, channel, state), each a
    // TAB-joined row.
    void UpdateCardsFromRows(const QStringList &cardRows, const QStringList &channelRows);

    // Modem list of the poll in progress or last finished
    virtual void AddCm(const CCmEntry &entry);
    virtual void ClearCms();
    // The rows of a modem poll cut off: the list and its counts emptied, its room freed; the
    // snapshot stays.
    void DropCms();
    void GetFirstCmPosition();
    bool GetNextCm(CCmEntry &entry);
    int GetCmCount(int status) const;
    int GetSnapshotCount(int status) const;
    const QList<CCmEntry> &CmList() const { return m_cms; }
    const QList<CCmEntry> &SnapshotList() const { return m_snapshot; }
    // The last finished modem poll was answered but gave no whole list (its table was cut off at a
    // bound of its walk, or the CTV answered an SNMP error): the status line's report of it. Empty
    // when that poll was complete or timed out.
    QString ModemPollFault() const { return m_modemPollFault; }
    void SetModemPollFault(const QString &line) { m_modemPollFault = line; }

    // Statistics log: at each log interval one [cmcount] row and one [CmtsCmStat] row per modem of
    // the last finished modem poll, in one transaction.
    // Readies the two tables in the database; false with the reason when one cannot be opened.
    bool OpenTables(CDatabase *database, QString *error = nullptr);
    // Writes the rows into that database now (nothing without an open one); false with the
    // reason on a database error, after which nothing of this tick is kept.
    bool LogCounts(QString *error = nullptr);
    // Writes the rows, then runs the log timer at the device's interval.
    void LogAndRearm();
    // The log timer's tick: the counts and the list of the last finished poll are handed to the
    // statistics writer, which puts them into the console's statistics database on its own
    // thread. An error goes to the status bar and the trace when the write ends, and the console
    // goes on. A tick that finds this CTV's previous log still being written is skipped, and said
    // so.
    void LogStatistics();
    QDateTime GetLastLogTime() const { return m_lastLogTime; }

signals:
    void slotInfoKnownChanged(bool known);
    // A modem poll ended: the list holds the whole poll, or what came before the poll timed out or
    // failed (nothing when its table was cut off); ModemPollFault tells an answered end.
    void modemListChanged();
    void modemPollTimedOut();
    // A card poll ended and the cards were rebuilt from what it read: answered, or timed out or
    // failed.
    void statusUpdated(CCtvObject *device);
    void statusTimedOut(CCtvObject *device);
    // A card reset, or a reboot or configuration reset, ended: answered, or not.
    void cardResetEnded(bool answered);
    void rebootEnded(bool answered);

private:
    void SnapshotCms();
    void CreateCollectors();
    StatisticsLog StatisticsOfLastPoll() const;

    QString m_ctvVersion;
    QString m_nicVersion;
    QString m_modulatorVersion;
    bool m_slotInfoKnown = true;
    std::array<int, kStatusCount> m_counts{};
    QString m_cvwFile;
    QString m_chassisName;
    QString m_name;
    QString m_readCommunity;
    QString m_rwCommunity;
    QString m_ip;
    int m_devType = 0;
    QList<CLQBObject *> m_cards;
    std::unique_ptr<CCardStates> m_cardStates;
    QString m_versionText;
    QString m_masterSlot;
    QString m_masterCardType;
    bool m_selected = false;
    int m_state = 0;
    bool m_silenceReported = false;
    std::unique_ptr<CDeviceRebootMgr> m_lqbResetMgr;
    std::unique_ptr<CDeviceRebootMgr> m_rebootMgr;
    QList<CCmEntry> m_cms;
    std::unique_ptr<CCmtsCmDataCollectionMgr> m_cmCollector;
    qsizetype m_cmPosition = 0;
    std::unique_ptr<CCmtsDataCollectionMgr> m_cardCollector;
    std::unique_ptr<CCmCountRecSet> m_countSet;
    std::unique_ptr<CCmtsCmStatRSet> m_modemSet;
    CDatabase *m_database = nullptr;
    QDateTime m_lastLogTime;
    bool m_statisticsPending = false;
    int m_logTimer = kDefaultLogTimer;
    QList<CCmEntry> m_snapshot;
    std::array<int, kStatusCount> m_snapshotCounts{};
    QString m_modemPollFault;
};
