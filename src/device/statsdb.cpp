/*
 * Defines the four tables of the statistics database and where its file lives. It writes one CTV's
 * poll as a [cmcount] row plus one [CmtsCmStat] row per modem, inside a single transaction, and
 * runs those writes on a dedicated thread. QueueStatisticsLog makes one StatisticsWriter on
 * demand; the writer gives each log an id, keeps its done callback in a map and posts the write to
 * a worker object on its own thread. There a WriterConnection opens or reopens the named file, and
 * the error text goes back to the handing thread, where finished runs and drops the callback.
 * WaitForStatisticsWrites flushes that round trip, and CloseStatisticsDatabase destroys the
 * writer, which closes the connection on its own thread before stopping it.
 */
#include "device/statsdb.h"

#include "comm/utility.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <map>
#include <memory>

namespace {
// Single-letter aliases for the column types, so each column of the tables below fits on one line.
constexpr FieldType D = FieldType::DateTime;
constexpr FieldType L = FieldType::Long;
constexpr FieldType T = FieldType::Text;
} // namespace

namespace stats {

// Columns are listed in the order of the CCmCountRecSet::Field enumerators, which
// WriteStatisticsLog passes to SetField.
const TableDef kCmCount{QStringLiteral("cmcount"),
                        {{QStringLiteral("CmCount_Rec_Time"), D},
                         {QStringLiteral("RngCmCount"), L},
                         {QStringLiteral("RngAbortCmCount"), L},
                         {QStringLiteral("IPCompCmCount"), L},
                         {QStringLiteral("RegCmCount"), L},
                         {QStringLiteral("CMTSIP"), T}}};

// Columns are listed in the order of the CCmtsCmStatRSet::Field enumerators, which
// WriteStatisticsLog passes to SetField.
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
    // All four definitions; WriterConnection::write passes them to CDatabase::Open each time it
    // opens a file.
    return {kCmCount, kCmtsCmStat, kCmStatus, kSyslog2};
}

QString DatabasePath()
{
    QString name;
    // The name comes from the Database key of the Statistics section, and CMTSSyslog.mdb is used
    // when that leaves it empty.
    ReadProfileString(QStringLiteral("Statistics"), QStringLiteral("Database"), name);
    if (name.isEmpty())
        name = QStringLiteral("CMTSSyslog.mdb");
    // Backslashes become forward slashes, so a name written as data\stats.mdb is handled as
    // data/stats.mdb.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isRelative())
        name = QFileInfo(SettingsPath()).absolutePath() + QLatin1Char('/') + name;
    return resolvePath(name);
}

} // namespace stats

CCmCountRecSet::CCmCountRecSet(CDatabase *database) : CRecordset(database, stats::kCmCount) {}

CCmtsCmStatRSet::CCmtsCmStatRSet(CDatabase *database) : CRecordset(database, stats::kCmtsCmStat) {}

// Opens the counts table first, then the modem table, and stops at the first failure, putting the
// name of the failing table before that recordset's last error; a table opened before the failure
// stays open.
bool OpenStatisticsTables(CCmCountRecSet &counts, CCmtsCmStatRSet &modems, QString *error)
{
    const struct
    {
        CRecordset *set;
        const char *text;
    } tables[] = {{&counts, "Database Error while opening the CM Count Table"},
                  {&modems, "Database Error while opening the CMTS CM Statistic Table"}};
    for (const auto &t : tables) {
        if (!t.set->Open()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QLatin1String(t.text), t.set->LastError());
            return false;
        }
    }
    return true;
}

bool WriteStatisticsLog(CDatabase &database, CCmCountRecSet &c, CCmtsCmStatRSet &m,
                        const StatisticsLog &log, QString *error)
{
    // Every failure path rolls back, so neither the [cmcount] row nor any modem row of this log is
    // kept, and the reason is stored only when the caller passed an error pointer.
    auto fail = [&](const QString &reason) {
        database.Rollback();
        if (error)
            *error = QStringLiteral("Statistics not logged: %1").arg(reason);
        return false;
    };
    if (!database.BeginTrans())
        return fail(database.LastError());
    // One [cmcount] row per log, carrying the CTV address and time that each modem row below
    // repeats.
    c.AddNew();
    c.SetField(CCmCountRecSet::CMTSIP, log.ctvAddress);
    c.SetField(CCmCountRecSet::CmCount_Rec_Time, log.time);
    c.SetField(CCmCountRecSet::RegCmCount, log.registered);
    c.SetField(CCmCountRecSet::RngAbortCmCount, log.rangingAborted);
    c.SetField(CCmCountRecSet::RngCmCount, log.ranging);
    if (!c.Update())
        return fail(c.LastError());
    // One [CmtsCmStat] row per modem; an empty modem list still commits the counts row on its own.
    for (const CCmEntry &e : log.modems) {
        // The modems' communities are never written.
        m.AddNew();
        m.SetField(CCmtsCmStatRSet::CCmST_IP, log.ctvAddress);
        m.SetField(CCmtsCmStatRSet::CCmST_Rec_Time, log.time);
        m.SetField(CCmtsCmStatRSet::CCmST_CmIP, e.GetIPAddress());
        m.SetField(CCmtsCmStatRSet::CCmST_CmMAC, e.GetMacAddress());
        m.SetField(CCmtsCmStatRSet::CCmST_CmRType, e.GetModemType());
        m.SetField(CCmtsCmStatRSet::CCmST_CmRegState, e.GetStatus());
        m.SetField(CCmtsCmStatRSet::CCmST_DwnIdx, e.GetDownIndex());
        m.SetField(CCmtsCmStatRSet::CCmST_UpIdx, e.GetUpIndex());
        m.SetField(CCmtsCmStatRSet::CCmST_SlotNum, e.GetSlot());
        m.SetField(CCmtsCmStatRSet::CCmST_ChanNum, e.GetChannel());
        m.SetField(CCmtsCmStatRSet::CCmST_RngCount, e.GetRangingCount());
        m.SetField(CCmtsCmStatRSet::CCmST_RegCount, e.GetRegistrationCount());
        m.SetField(CCmtsCmStatRSet::CCmST_DropOffs, e.GetDropOffs());
        m.SetField(CCmtsCmStatRSet::CCmST_RegStateText, RegistrationStatusText(e.GetStatus()));
        // Types 0, 2 and 4 get the fixed text, padded with spaces; any other type gets its slot
        // and channel, e.g. slot 5 and channel 3 give "2 Way - Slot Number: 5 Channel: 3".
        const int type = e.GetModemType();
        m.SetField(CCmtsCmStatRSet::CCmST_CmTypeText,
                   type == 0 || type == 2 || type == 4
                       ? QStringLiteral(" Telco Return Modem ")
                       : QStringLiteral("2 Way - Slot Number: %1 Channel: %2")
                             .arg(e.GetSlot())
                             .arg(e.GetChannel()));
        if (!m.Update())
            return fail(m.LastError());
    }
    // The rows are kept only after a successful commit; a failed commit also goes through fail.
    if (!database.CommitTrans())
        return fail(database.LastError());
    return true;
}

namespace {

// The writer's connection and its recordsets: opened, used and closed on the writer's thread
// alone.
struct WriterConnection
{
    CDatabase database;
    std::unique_ptr<CCmCountRecSet> counts;
    std::unique_ptr<CCmtsCmStatRSet> modems;

    // Returns an empty text on success, otherwise the reason given by opening the file, opening a
    // table or writing the log.
    QString write(const QString &path, const StatisticsLog &log)
    {
        // Reopens when nothing is open yet or when a different file is named. The old recordsets
        // are destroyed first, and new ones are made on the reopened connection; if Open fails
        // they stay empty and the error is returned at once.
        if (!database.IsOpen() || database.GetPath() != path) {
            counts.reset();
            modems.reset();
            if (!database.Open(path, stats::Tables()))
                return database.LastError();
            counts = std::make_unique<CCmCountRecSet>(&database);
            modems = std::make_unique<CCmtsCmStatRSet>(&database);
        }
        QString error;
        // Tables are opened only when one of them is not open, e.g. on the first log after a file
        // is opened or after a failed attempt on an earlier log.
        if ((!counts->IsOpen() || !modems->IsOpen())
            && !OpenStatisticsTables(*counts, *modems, &error))
            return error;
        // The boolean result is not needed here: error stays empty unless WriteStatisticsLog
        // fails.
        WriteStatisticsLog(database, *counts, *modems, log, &error);
        return error;
    }
};

// The two threads talk by queued calls alone: a log goes over as a value the writer only reads,
// its outcome comes back as a text.
class StatisticsWriter
{
public:
    // m_worker is moved before the thread starts, so every lambda posted to it runs on m_thread;
    // m_home stays on the constructing thread and receives the results.
    StatisticsWriter()
    {
        m_thread.setObjectName(QStringLiteral("statistics writer"));
        m_worker.moveToThread(&m_thread);
        m_thread.start();
    }
    // Order matters here. Pending logs are finished and their callbacks run first, then the
    // connection is destroyed on m_thread where it was used, and only then is the thread stopped.
    // The blocking call requires this destructor to run on a thread other than m_thread.
    ~StatisticsWriter()
    {
        wait();
        QMetaObject::invokeMethod(
            &m_worker, [this] { m_connection.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    StatisticsWriter(const StatisticsWriter &) = delete;
    StatisticsWriter &operator=(const StatisticsWriter &) = delete;

    void queue(const QString &path, StatisticsLog log,
               std::function<void(const QString &error)> done)
    {
        // Ids start at 1 and only grow, so each pending callback has its own key in m_done.
        const quint64 id = ++m_lastId;
        m_done.emplace(id, std::move(done));
        // Moved once, never copied: the writer's call may be copied on its way over.
        auto rows = std::make_shared<const StatisticsLog>(std::move(log));
        QMetaObject::invokeMethod(
            &m_worker,
            [this, id, path, rows] {
                // The connection is made on the worker thread at its first log, so it is created,
                // used and destroyed there.
                if (!m_connection)
                    m_connection = std::make_unique<WriterConnection>();
                const QString error = m_connection->write(path, *rows);
                // The outcome returns to m_home as a queued call, so finished and done run on the
                // thread that owns m_home, never on m_thread.
                QMetaObject::invokeMethod(
                    &m_home, [this, id, error] { finished(id, error); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    void wait()
    {
        // An empty map means finished has already taken every callback, so there is nothing to
        // wait for.
        if (m_done.empty())
            return;
        // The writer takes its calls in order: this one returns after every log before it.
        QMetaObject::invokeMethod(
            &m_worker, [] {}, Qt::BlockingQueuedConnection);
        // Delivers the finished calls the writer posted to m_home now, rather than at the next
        // event-loop pass. With three logs queued, the blocking call returns after the third
        // write, and this line then runs the three callbacks in the order they were posted.
        QCoreApplication::sendPostedEvents(&m_home, QEvent::MetaCall);
    }

private:
    void finished(quint64 id, const QString &error)
    {
        // An id that is not in the map is ignored.
        const auto it = m_done.find(id);
        if (it == m_done.end())
            return;
        // The callback is moved out and its entry erased before it runs, so a callback that queues
        // another log or waits finds only other entries in m_done.
        const std::function<void(const QString &)> done = std::move(it->second);
        m_done.erase(it);
        if (done)
            done(error);
    }

    QThread m_thread;
    QObject m_worker;                               // on m_thread
    QObject m_home;                                 // on the thread that hands the logs over
    std::unique_ptr<WriterConnection> m_connection; // used on m_thread only
    // Callbacks of logs handed over but not yet finished, keyed by the id that queue gave them.
    std::map<quint64, std::function<void(const QString &)>> m_done;
    quint64 m_lastId = 0;
};

// The single writer: made on demand by QueueStatisticsLog, destroyed by CloseStatisticsDatabase,
// and null between a close and the next log.
std::unique_ptr<StatisticsWriter> &writer()
{
    static std::unique_ptr<StatisticsWriter> w;
    return w;
}

} // namespace

void QueueStatisticsLog(const QString &path, StatisticsLog log,
                        std::function<void(const QString &error)> done)
{
    if (!writer()) {
        // A console that ends without closing the file still finishes its logs, while the
        // application object that runs the threads' calls is there.
        static const bool atExit = [] {
            qAddPostRoutine(CloseStatisticsDatabase);
            return true;
        }();
        (void)atExit;
        // After a close, the next log makes a new writer and a new thread; the post routine is
        // still registered only once.
        writer() = std::make_unique<StatisticsWriter>();
    }
    writer()->queue(path, std::move(log), std::move(done));
}

void WaitForStatisticsWrites()
{
    // With no writer there is nothing pending, so this returns at once.
    if (writer())
        writer()->wait();
}

void CloseStatisticsDatabase()
{
    // Destroying the writer waits for every queued log and callback, closes the connection and
    // stops the thread.
    writer().reset();
}
