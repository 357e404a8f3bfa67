#include "device/statsdb.h"

#include "comm/utility.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace {
constexpr FieldType D = FieldType::DateTime;
constexpr FieldType L = FieldType::Long;
constexpr FieldType T = FieldType::Text;

CDatabase &database()
{
    static CDatabase db;
    return db;
}
} // namespace

namespace stats {

const TableDef kCmCount{QStringLiteral("cmcount"),
                        {{QStringLiteral("CmCount_Rec_Time"), D},
                         {QStringLiteral("RngCmCount"), L},
                         {QStringLiteral("RngAbortCmCount"), L},
                         {QStringLiteral("IPCompCmCount"), L},
                         {QStringLiteral("RegCmCount"), L},
                         {QStringLiteral("CMTSIP"), T}}};

const TableDef kCmtsCmStat{QStringLiteral("CmtsCmStat"),
                           {{QStringLiteral("CCmST_IP"), T},
                            {QStringLiteral("CCmST_Rec_Time"), D},
                            {QStringLiteral("CCmST_CmIP"), T},
                            {QStringLiteral("CCmST_CmMAC"), T},
                            {QStringLiteral("CCmST_CmRComm"), T},
                            {QStringLiteral("CCmST_CmRwComm"), T},
                            {QStringLiteral("CCmST_CmRType"), L},
                            {QStringLiteral("CCmST_CmRegState"), L},
                            {QStringLiteral("CCmST_DwnIdx"), L},
                            {QStringLiteral("CCmST_UpIdx"), L},
                            {QStringLiteral("CCmST_SlotNum"), L},
                            {QStringLiteral("CCmST_ChanNum"), L},
                            {QStringLiteral("CCmST_RngCount"), L},
                            {QStringLiteral("CCmST_RegCount"), L},
                            {QStringLiteral("CCmST_DropOffs"), L},
                            {QStringLiteral("CCmST_CmTypeText"), T},
                            {QStringLiteral("CCmST_RegStateText"), T}}};

const TableDef kCmStatus{QStringLiteral("CMStatus"),
                         {{QStringLiteral("CM_Invalid_REG_RSP"), L},
                          {QStringLiteral("CM_Invalid_RNG_RSP"), L},
                          {QStringLiteral("CM_InvalidMaps"), L},
                          {QStringLiteral("CM_InvalidUCDs"), L},
                          {QStringLiteral("CM_IP_Address"), T},
                          {QStringLiteral("CM_LostSyncs"), L},
                          {QStringLiteral("CM_MAC_Address"), T},
                          {QStringLiteral("CM_Resets"), L},
                          {QStringLiteral("CM_RNG_ABORTEDS"), L},
                          {QStringLiteral("CM_Status"), T},
                          {QStringLiteral("CM_Status_Code"), T},
                          {QStringLiteral("CM_T1_TIMOUT"), L},
                          {QStringLiteral("CM_T2_TIMOUT"), L},
                          {QStringLiteral("CM_T3_TIMOUT"), L},
                          {QStringLiteral("CM_T4_TIMOUT"), L},
                          {QStringLiteral("CM_Tx_Power"), L},
                          {QStringLiteral("Rec_Log_Time"), D},
                          {QStringLiteral("CM_Correctable_CodeWords_Rcd"), L},
                          {QStringLiteral("CM_Includes_Contention"), T},
                          {QStringLiteral("CM_MicroReflections"), L},
                          {QStringLiteral("CM_SNR"), L},
                          {QStringLiteral("CM_UnCorrectable_CodeWords_Rcd"), L},
                          {QStringLiteral("CM_UNError_Codewords_Rcd"), L}}};

const TableDef kSyslog2{QStringLiteral("Syslog2"),
                        {{QStringLiteral("Sys_IP_ Address"), T},
                         {QStringLiteral("Sys_MAC_Address"), T},
                         {QStringLiteral("Sys_Facility"), T},
                         {QStringLiteral("Sys_Level"), T},
                         {QStringLiteral("Sys_Msg"), T},
                         {QStringLiteral("Sys_Generated_Time"), D},
                         {QStringLiteral("Sys_Received_Time"), D}}};

QList<TableDef> Tables()
{
    return {kCmCount, kCmtsCmStat, kCmStatus, kSyslog2};
}

QString DatabasePath()
{
    QString name;
    ReadProfileString(QStringLiteral("Statistics"), QStringLiteral("Database"), name);
    if (name.isEmpty())
        name = QStringLiteral("CMTSSyslog.mdb");
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isRelative())
        name = QFileInfo(SettingsPath()).absolutePath() + QLatin1Char('/') + name;
    return resolvePath(name);
}

} // namespace stats

CDatabase *StatisticsDatabase(QString *error)
{
    CDatabase &db = database();
    const QString path = stats::DatabasePath();
    if (db.IsOpen() && db.GetPath() == path)
        return &db;
    if (db.Open(path, stats::Tables()))
        return &db;
    if (error)
        *error = db.LastError();
    return nullptr;
}

void CloseStatisticsDatabase()
{
    database().Close();
}

CCmCountRecSet::CCmCountRecSet(CDatabase *database) : CRecordset(database, stats::kCmCount) {}

CCmtsCmStatRSet::CCmtsCmStatRSet(CDatabase *database) : CRecordset(database, stats::kCmtsCmStat) {}
