// Recordsets of the statistics database's tables that the monitoring windows would write: modem
// counts without the CTV's address, per-modem error counters, received syslog messages.
#pragma once

#include "device/statsdb.h"

// [cmcount] without its [CMTSIP] column.
class CCmCountRecordSet : public CRecordset
{
public:
    explicit CCmCountRecordSet(CDatabase *database);
    enum Field { CmCount_Rec_Time, RngCmCount, RngAbortCmCount, IPCompCmCount, RegCmCount };
};

// [CMStatus]: a modem's error counters at one time.
class CCMStatusRecordSet : public CRecordset
{
public:
    explicit CCMStatusRecordSet(CDatabase *database);
    enum Field {
        CM_Invalid_REG_RSP,
        CM_Invalid_RNG_RSP,
        CM_InvalidMaps,
        CM_InvalidUCDs,
        CM_IP_Address,
        CM_LostSyncs,
        CM_MAC_Address,
        CM_Resets,
        CM_RNG_ABORTEDS,
        CM_Status,
        CM_Status_Code,
        CM_T1_TIMOUT,
        CM_T2_TIMOUT,
        CM_T3_TIMOUT,
        CM_T4_TIMOUT,
        CM_Tx_Power,
        Rec_Log_Time,
        CM_Correctable_CodeWords_Rcd,
        CM_Includes_Contention,
        CM_MicroReflections,
        CM_SNR,
        CM_UnCorrectable_CodeWords_Rcd,
        CM_UNError_Codewords_Rcd
    };
};

// [Syslog2]: one received syslog message.
class CSysdbSet : public CRecordset
{
public:
    explicit CSysdbSet(CDatabase *database);
    enum Field {
        Sys_IP_Address,
        Sys_MAC_Address,
        Sys_Facility,
        Sys_Level,
        Sys_Msg,
        Sys_Generated_Time,
        Sys_Received_Time
    };
};
