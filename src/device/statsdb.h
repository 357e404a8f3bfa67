// The statistics database: modem counts per CTV over time, per-modem status snapshots, per-modem
// error counters and received syslog messages. Its file is [Statistics] Database of the settings
// (a name alone lies beside the settings file), made with its tables at its first use.
#pragma once

#include "platform/recordset.h"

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

// The console's statistics database, opened (made when missing) at its first use and opened again
// when the settings name another file; null with the reason when it cannot be opened.
CDatabase *StatisticsDatabase(QString *error = nullptr);
void CloseStatisticsDatabase();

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
