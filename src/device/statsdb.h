// The statistics database: modem counts per CTV over time, per-modem status snapshots, per-modem
// error counters and received syslog messages. Its file is [Statistics] Database of the settings
// (a name alone lies beside the settings file), made with its tables at its first use.
#pragma once

#include "device/cmentry.h"
#include "platform/recordset.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace stats {
extern const TableDef kCmCount;    // [cmcount]
extern const TableDef kCmtsCmStat; // [CmtsCmStat]
extern const TableDef kCmStatus;   // [CMStatus]
extern const TableDef kSyslog2;    // [Syslog2]
// Every table of the file, made when missing.
QList<TableDef> Tables();
// The file the settings name.
QString DatabasePath();
} // namespace stats

// Modem counts of one CTV at one time.
class CCmCountRecSet : public CRecordset
{
public:
    explicit CCmCountRecSet(CDatabase *database);
    enum Field { CmCount_Rec_Time, RngCmCount, RngAbortCmCount, IPCompCmCount, RegCmCount, CMTSIP };
};

// One modem of a CTV at one time.
class CCmtsCmStatRSet : public CRecordset
{
public:
    explicit CCmtsCmStatRSet(CDatabase *database);
    enum Field {
        CCmST_IP,
        CCmST_Rec_Time,
        CCmST_CmIP,
        CCmST_CmMAC,
        CCmST_CmRComm,
        CCmST_CmRwComm,
        CCmST_CmRType,
        CCmST_CmRegState,
        CCmST_DwnIdx,
        CCmST_UpIdx,
        CCmST_SlotNum,
        CCmST_ChanNum,
        CCmST_RngCount,
        CCmST_RegCount,
        CCmST_DropOffs,
        CCmST_CmTypeText,
        CCmST_RegStateText
    };
};

// One statistics log of a CTV, taken from its last finished modem poll: what its [cmcount] row and
// its [CmtsCmStat] rows hold.
struct StatisticsLog
{
    QString ctvAddress;
    QDateTime time;
    int ranging = 0;        // modems of status 2
    int rangingAborted = 0; // status 3
    int registered = 0;     // status 6
    // The poll's list by value. Implicitly shared, so taking it costs the window's thread nothing
    // whatever its length; the CTV only replaces or clears its lists, so the writer reads a list
    // nobody changes. The modems' communities are never written.
    QList<CCmEntry> modems;
};

// Readies the two tables of the log; false with the reason when one cannot be opened.
bool OpenStatisticsTables(CCmCountRecSet &counts, CCmtsCmStatRSet &modems, QString *error);
// Appends the log's rows in one transaction; false with the reason, after which nothing of the log
// is kept.
bool WriteStatisticsLog(CDatabase &database, CCmCountRecSet &counts, CCmtsCmStatRSet &modems,
                        const StatisticsLog &log, QString *error);

// The statistics writer: a thread of its own with its own connection to the console's statistics
// database, so that a log of many modems never holds the window. Logs are written one after the
// other in the order they were handed over, each to the file `path` names (opened, made when
// missing, at its first use and again when another file is named); `done` is then called on the
// thread that handed the log over, with the reason of a failure or an empty text.
void QueueStatisticsLog(const QString &path, StatisticsLog log,
                        std::function<void(const QString &error)> done);
// Returns once every log handed over is written or has failed, and its `done` was called.
void WaitForStatisticsWrites();
// Finishes the logs handed over, closes the file and ends the writer's thread; the next log
// starts them again.
void CloseStatisticsDatabase();
