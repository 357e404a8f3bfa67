// The statistics log of a CTV: at each tick of its log timer one [cmcount] row and one
// [CmtsCmStat] row per modem go into the statistics database beside the settings, in one
// transaction, readable by the sqlite3 shell; a database error is reported and the console goes on.
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/statsdb.h"
#include "platform/winmsg.h"
#include "support/programfoldercore.h"
#include "support/sqlitecli.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Checks the statistics log that a CCtvObject writes on each tick of its log timer. The fixture
// gives one device four modems and sends a timer message to its collector, then reads the file
// back through the sqlite3 shell. It checks the rows, the column layout, the file mode, and that
// the community strings never reach the disk. Error tests point [Statistics] Database at a missing
// folder, a locked file, or a trigger that aborts. The Hold class and the StatisticsWriter fixture
// stall the writer thread inside its transaction, so the tests can see what ticks, closing and a
// second device do while a write is still running.
const QString kHostile = QStringLiteral("x'); DROP TABLE [cmcount];--");

class StatisticsLog : public ProgramFolderCoreTest
{
protected:
    void SetUp() override
    {
        // The communities go in [SNMP] so that the raw-file check in the first test has known text
        // to look for.
        useProgramFolder("[SNMP]\nCmReadCommunity=cmread\nCmWriteCommunity=cmwrite\n");
        // Every error line the collector reports is kept in `reported`; TearDown clears the
        // reporter so that later tests do not write into a destroyed fixture.
        CDataCollectionMgr::SetErrorReporter([this](const QString &line) { reported << line; });
        device.SetName(QStringLiteral("north"));
        device.SetIPAddress(QStringLiteral("10.1.1.1"));
        // Telco return; two way on slot 1 channel 1 (upstream index 6), registered; ranging with
        // a hostile MAC; a status outside the table.
        CCmEntry telco(QStringLiteral("10.2.0.1"), QStringLiteral("00:10:A4:00:00:01"), QStringLiteral("3"),
                       QStringLiteral("0"), 2);
        CCmEntry twoWay(QStringLiteral("10.2.0.2"), QStringLiteral("00:10:A4:00:00:02"), QStringLiteral("3"),
                        QStringLiteral("6"), 6);
        twoWay.SetRangingCount(4);
        twoWay.SetRegistrationCount(5);
        twoWay.SetDropOffs(1);
        // The MAC holds quoted SQL text; it has to come back byte for byte from CmtsCmStat, and
        // cmcount must still exist afterwards.
        CCmEntry hostile(QStringLiteral("10.2.0.3"), kHostile, QStringLiteral("3"), QStringLiteral("6"), 3);
        // Status 9 is outside the status table, so its row's text column reads "Invalid Value" and
        // no count in cmcount includes it.
        CCmEntry odd(QStringLiteral("10.2.0.4"), QStringLiteral("00:10:A4:00:00:04"), QStringLiteral("3"),
                     QStringLiteral("6"), 9);
        // Four modems give four CmtsCmStat rows and one cmcount row per tick, which is where the
        // later totals of 2 and 8 after two ticks come from.
        for (const CCmEntry &e : {telco, twoWay, hostile, odd})
            device.AddCm(e);
    }
    void TearDown() override
    {
        CDataCollectionMgr::SetErrorReporter({});
        // Closes the database the ticks opened, so the next test does not start with this one's
        // file still open.
        CloseStatisticsDatabase();
    }
    void tick()
    {
        // The tick only hands the rows to the writer thread, so the helper then waits for that
        // thread; without the wait the queries below could run before the rows exist.
        sendMessage(device.CmCollector(), WM_TIMER, 1000, 0);
        WaitForStatisticsWrites();
    }
    QString file() const { return dir.file("CMTSSyslog.mdb"); }

    CCtvObject device;
    QStringList reported;
};

TEST_F(StatisticsLog, ATickWritesTheCountsAndEveryModemOfTheLastPoll)
{
    tick();
    EXPECT_EQ(reported, QStringList());
    // Worked counts: the telco modem (status 2) counts as ranging, the hostile one (3) as ranging
    // aborted, and the two way one (6) as registered. Status 9 counts nowhere, giving 1|1|1 with
    // no IP-complete value. The last column is 1 when the stored time equals the device's last log
    // time.
    EXPECT_EQ(sqliteRows(file(), "SELECT RngCmCount, RngAbortCmCount, IPCompCmCount, RegCmCount, CMTSIP, "
                                 "CmCount_Rec_Time = '" + CRecordset::DateTimeText(device.GetLastLogTime()) +
                                     "' FROM cmcount"),
              QStringList{"1|1|<null>|1|10.1.1.1|1"});
    // The telco modem, with upstream index 0, gets type 0, slot 0 and channel -1. The others, with
    // upstream 6, get type 1, slot 1 and channel 1. The read and write community columns stay
    // null, and every row's time equals the single cmcount row's time.
    EXPECT_EQ(sqliteRows(file(), "SELECT CCmST_IP, CCmST_CmIP, CCmST_CmMAC, CCmST_CmRComm, CCmST_CmRwComm, "
                                 "CCmST_CmRType, CCmST_CmRegState, CCmST_DwnIdx, CCmST_UpIdx, CCmST_SlotNum, "
                                 "CCmST_ChanNum, CCmST_RngCount, CCmST_RegCount, CCmST_DropOffs, "
                                 "CCmST_CmTypeText, CCmST_RegStateText, "
                                 "CCmST_Rec_Time = (SELECT CmCount_Rec_Time FROM cmcount) FROM CmtsCmStat"),
              QStringList({"10.1.1.1|10.2.0.1|00:10:A4:00:00:01|<null>|<null>|0|2|3|0|0|-1|0|0|0| Telco Return Modem |Ranging|1",
                           "10.1.1.1|10.2.0.2|00:10:A4:00:00:02|<null>|<null>|1|6|3|6|1|1|4|5|1|2 Way - Slot Number: 1 "
                           "Channel: 1|Registration Complete|1",
                           "10.1.1.1|10.2.0.3|" + kHostile + "|<null>|<null>|1|3|3|6|1|1|0|0|0|2 Way - Slot Number: 1 "
                           "Channel: 1|Ranging Aborted|1",
                           "10.1.1.1|10.2.0.4|00:10:A4:00:00:04|<null>|<null>|1|9|3|6|1|1|0|0|0|2 Way - Slot Number: 1 "
                           "Channel: 1|Invalid Value|1"}));
    // The modems' communities are nowhere in the file.
    QFile raw(file());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_FALSE(bytes.contains("cmread"));
    EXPECT_FALSE(bytes.contains("cmwrite"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    // Only the owner may read or write the file, since it lists every modem's address.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next tick adds to the same tables.
    tick();
    EXPECT_EQ(sqliteRows(file(), "SELECT count(*) FROM cmcount"), QStringList{"2"});
    // 2 cmcount rows and 8 CmtsCmStat rows: the second tick appends its own 1 and 4 rows rather
    // than replacing the first tick's.
    EXPECT_EQ(sqliteRows(file(), "SELECT count(*) FROM CmtsCmStat"), QStringList{"8"});
}

TEST_F(StatisticsLog, TheFileHasEveryTableWithItsColumns)
{
    tick();
    const struct
    {
        const char *table;
        QStringList columns;
    } tables[] = {
        {"cmcount", {"CmCount_Rec_Time DATETIME", "RngCmCount INTEGER", "RngAbortCmCount INTEGER",
                     "IPCompCmCount INTEGER", "RegCmCount INTEGER", "CMTSIP TEXT"}},
        {"CmtsCmStat", {"CCmST_IP TEXT", "CCmST_Rec_Time DATETIME", "CCmST_CmIP TEXT", "CCmST_CmMAC TEXT",
                        "CCmST_CmRComm TEXT", "CCmST_CmRwComm TEXT", "CCmST_CmRType INTEGER",
                        "CCmST_CmRegState INTEGER", "CCmST_DwnIdx INTEGER", "CCmST_UpIdx INTEGER",
                        "CCmST_SlotNum INTEGER", "CCmST_ChanNum INTEGER", "CCmST_RngCount INTEGER",
                        "CCmST_RegCount INTEGER", "CCmST_DropOffs INTEGER", "CCmST_CmTypeText TEXT",
                        "CCmST_RegStateText TEXT"}},
        {"CMStatus", {"CM_Invalid_REG_RSP INTEGER", "CM_Invalid_RNG_RSP INTEGER", "CM_InvalidMaps INTEGER",
                      "CM_InvalidUCDs INTEGER", "CM_IP_Address TEXT", "CM_LostSyncs INTEGER", "CM_MAC_Address TEXT",
                      "CM_Resets INTEGER", "CM_RNG_ABORTEDS INTEGER", "CM_Status TEXT", "CM_Status_Code TEXT",
                      "CM_T1_TIMOUT INTEGER", "CM_T2_TIMOUT INTEGER", "CM_T3_TIMOUT INTEGER", "CM_T4_TIMOUT INTEGER",
                      "CM_Tx_Power INTEGER", "Rec_Log_Time DATETIME", "CM_Correctable_CodeWords_Rcd INTEGER",
                      "CM_Includes_Contention TEXT", "CM_MicroReflections INTEGER", "CM_SNR INTEGER",
                      "CM_UnCorrectable_CodeWords_Rcd INTEGER", "CM_UNError_Codewords_Rcd INTEGER"}},
        {"Syslog2", {"Sys_IP_ Address TEXT", "Sys_MAC_Address TEXT", "Sys_Facility TEXT", "Sys_Level TEXT",
                     "Sys_Msg TEXT", "Sys_Generated_Time DATETIME", "Sys_Received_Time DATETIME"}},
    };
    for (const auto &t : tables)
        EXPECT_EQ(sqliteRows(file(), QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info('%1')")
                                         .arg(QLatin1String(t.table))),
                  t.columns)
            << t.table;
}

TEST_F(StatisticsLog, ADatabaseErrorIsReportedAndTheTickKeepsNothing)
{
    // A folder that does not exist.
    dir.write("TOVAPP.INI", "[Statistics]\nDatabase=no\\such\\stats.db\n");
    tick();
    ASSERT_EQ(reported.size(), 1);
    // Every report starts with the device's name and IP address, then names the file that failed.
    EXPECT_TRUE(reported[0].startsWith("north (10.1.1.1): ")) << reported[0].toStdString();
    EXPECT_TRUE(reported[0].contains("stats.db")) << reported[0].toStdString();

    // A file another program holds: an error at once, no wait.
    dir.write("TOVAPP.INI", "[Statistics]\nDatabase=held.db\n");
    tick();
    // This first tick on held.db creates the file without an error, so the count of reports stays
    // at 1.
    ASSERT_EQ(reported.size(), 1) << reported.join('\n').toStdString();
    const QString held = dir.file("held.db");
    {
        // While the lock is held the tick must fail quickly with a "locked" report, rather than
        // waiting out a busy timeout; 30 s is the ceiling.
        SqliteLock lock(held);
        QElapsedTimer took;
        took.start();
        tick();
        EXPECT_LT(took.elapsed(), 30000);
    }
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[1].contains("locked")) << reported[1].toStdString();

    // A row refused halfway: nothing of that tick stays, and the next tick writes whole.
    sqliteRows(held, "CREATE TRIGGER refuse BEFORE INSERT ON CmtsCmStat WHEN NEW.CCmST_CmIP = '10.2.0.3' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    tick();
    ASSERT_EQ(reported.size(), 3);
    EXPECT_TRUE(reported[2].contains("refused")) << reported[2].toStdString();
    sqliteRows(held, "DROP TRIGGER refuse");
    tick();
    EXPECT_EQ(reported.size(), 3);
    // Worked totals: the ticks at 293 and 313 each wrote 1 cmcount row and 4 CmtsCmStat rows. The
    // locked tick and the refused tick left nothing, so the result is 2 and 8.
    EXPECT_EQ(sqliteRows(held, "SELECT count(*) FROM cmcount"), QStringList{"2"});
    EXPECT_EQ(sqliteRows(held, "SELECT count(*) FROM CmtsCmStat"), QStringList{"8"});
}

TEST_F(StatisticsLog, ARunningLogFollowsANewInterval)
{
    CCmtsCmDataCollectionMgr *collector = device.CmCollector();
    device.SetLogTimer(7);
    // Giving the device an interval does not by itself start the collector's timer; SetLogInterval
    // does.
    EXPECT_FALSE(collector->IsLogTimerRunning());
    collector->SetLogInterval(device.GetLogTimer());
    ASSERT_TRUE(collector->IsLogTimerRunning());
    device.SetLogTimer(3);
    // Once the timer runs, the device's interval in minutes passes straight to the collector: 3
    // becomes 3 × 60000 = 180000 ms, and the timer keeps running.
    EXPECT_EQ(collector->GetLogInterval(), 3 * 60000);
    EXPECT_TRUE(collector->IsLogTimerRunning());
}

// A trigger that calls hold() keeps the statistics writer in the middle of its transaction until the
// test lets it go (ten seconds at most), so that what the console's thread does meanwhile is seen.
// The function is defined on every connection the program opens while the object lives.
class Hold
{
public:
    // The static pointer lets the plain C callback find this object. The auto extension defines
    // hold() only on connections opened after this line.
    Hold()
    {
        s_hold = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Hold::define));
    }
    ~Hold()
    {
        // Release first, so that a writer waiting inside call() wakes up. Then wait for the writes
        // to finish before removing the extension and clearing s_hold, which call() reads.
        release();
        WaitForStatisticsWrites();
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Hold::define));
        s_hold = nullptr;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool entered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    bool left() const
    {
        std::lock_guard lock(m_mutex);
        return m_left;
    }

private:
    static int define(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        // Defines hold() with no arguments and no user data; call() reaches the object through
        // s_hold instead.
        return sqlite3_create_function(db, "hold", 0, SQLITE_UTF8, nullptr, &Hold::call, nullptr,
                                       nullptr);
    }
    static void call(sqlite3_context *context, int, sqlite3_value **)
    {
        // With no Hold alive, hold() returns NULL at once. Otherwise it marks entered, waits at
        // most ten seconds for release(), then marks left.
        if (Hold *h = s_hold) {
            std::unique_lock lock(h->m_mutex);
            h->m_entered = true;
            h->m_changed.wait_for(lock, std::chrono::seconds(10), [h] { return h->m_open; });
            h->m_left = true;
        }
        // The trigger's SELECT needs a result, so NULL is returned either way.
        sqlite3_result_null(context);
    }

    static inline Hold *s_hold = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // m_open is set by release(); m_entered and m_left record whether the writer reached the
    // trigger and whether it got past it. All three are read and written under m_mutex.
    bool m_open = false;
    bool m_entered = false;
    bool m_left = false;
};

// The log is written on a thread of its own: the tick hands the rows over and returns.
class StatisticsWriter : public StatisticsLog
{
protected:
    void TearDown() override
    {
        // Release before the base TearDown closes the database, since closing waits for a writer
        // that could still be held inside hold().
        hold.release();
        StatisticsLog::TearDown();
    }
    // The file with its tables and one log; then a trigger that holds the writer at modem 10.2.0.3
    // (and refuses the row when asked).
    void holdAtTheThirdModem(bool refuse = false)
    {
        // The first tick creates the tables and writes one full log, giving counts of 1 and 4, so
        // the trigger has a table to attach to.
        tick();
        // With refuse, hold() runs first and then RAISE aborts the third modem's insert, so the
        // error appears only after release().
        sqliteRows(
            file(),
            QStringLiteral("CREATE TRIGGER held BEFORE INSERT ON CmtsCmStat WHEN NEW.CCmST_CmIP = "
                           "'10.2.0.3' BEGIN SELECT hold(); %1 END")
                .arg(refuse ? QStringLiteral("SELECT RAISE(ABORT, 'refused');") : QString()));
    }
    // Unlike tick(), this does not wait for the writer, so the test keeps control while a write is
    // held.
    static void handOver(CCtvObject &ctv) { sendMessage(ctv.CmCollector(), WM_TIMER, 1000, 0); }
    // The tick has returned while its rows are still being written.
    ::testing::AssertionResult heldAfterTheTick() const
    {
        if (!QTest::qWaitFor([&] { return hold.entered(); }, 10000))
            return ::testing::AssertionFailure() << "the writer never reached the third modem";
        // If the writer had already left hold() by the time the tick returned, the write would
        // have been synchronous rather than handed over.
        if (hold.left())
            return ::testing::AssertionFailure() << "the tick returned after its rows were written";
        return ::testing::AssertionSuccess();
    }
    QStringList counts() const
    {
        // A single row of the form "cmcount-count CmtsCmStat-count".
        return sqliteRows(
            file(),
            "SELECT (SELECT count(*) FROM cmcount) || ' ' || (SELECT count(*) FROM CmtsCmStat)");
    }

    Hold hold;
};

TEST_F(StatisticsWriter, AWriteInProgressWhenTheConsoleClosesEndsWithItsRowsInTheFile)
{
    holdAtTheThirdModem();
    // south copies the device's four modems, so its own log is the one that gets held at 10.2.0.3.
    auto south = std::make_unique<CCtvObject>();
    south->SetName(QStringLiteral("south"));
    south->SetIPAddress(QStringLiteral("10.1.1.2"));
    for (const CCmEntry &e : device.CmList())
        south->AddCm(e);
    handOver(*south);
    ASSERT_TRUE(heldAfterTheTick());
    // north's log is queued behind south's held write.
    handOver(device);

    // The model goes, then the console closes the file while the writer is halfway through one log
    // with another behind it.
    south.reset();
    // CloseStatisticsDatabase blocks until the held write ends, so the release has to come from
    // another thread.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        hold.release();
    });
    CloseStatisticsDatabase();
    opener.join();
    // Expected order: north's log from setup, then south's log (written even though its model was
    // destroyed), then north's queued log. That gives 8 CmtsCmStat rows for north and 4 for south.
    EXPECT_EQ(sqliteRows(file(), "SELECT CMTSIP FROM cmcount ORDER BY rowid"),
              (QStringList{"10.1.1.1", "10.1.1.2", "10.1.1.1"}));
    EXPECT_EQ(sqliteRows(file(), "SELECT CCmST_IP, count(*) FROM CmtsCmStat GROUP BY CCmST_IP"),
              (QStringList{"10.1.1.1|8", "10.1.1.2|4"}));
    EXPECT_EQ(reported, QStringList());
}

TEST_F(StatisticsWriter, AnErrorOfTheWriterReachesTheStatusLineWhenTheWriteEnds)
{
    holdAtTheThirdModem(true);
    handOver(device);
    ASSERT_TRUE(heldAfterTheTick());
    // While the write is held, nothing has been reported yet; the error arrives only when the
    // write ends.
    EXPECT_EQ(reported, QStringList());

    hold.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 10000));
    EXPECT_EQ(
        reported,
        QStringList{
            "north (10.1.1.1): Statistics not logged: cannot add a row [CmtsCmStat]: refused"});
    // Only the setup log remains, because the refused log is rolled back whole.
    EXPECT_EQ(counts(), QStringList{"1 4"});
}

TEST_F(StatisticsWriter, ATickWhileTheCtvsLogIsStillBeingWrittenIsSkippedAndSaid)
{
    holdAtTheThirdModem();
    handOver(device);
    ASSERT_TRUE(heldAfterTheTick());
    // North's log is still held, so this second tick is dropped and reported immediately instead
    // of queuing.
    handOver(device);
    EXPECT_EQ(
        reported,
        QStringList{
            "north (10.1.1.1): Statistics not logged: the previous log is still being written"});

    // Another CTV's log waits its turn behind the one being written.
    CCtvObject south;
    south.SetName(QStringLiteral("south"));
    south.SetIPAddress(QStringLiteral("10.1.1.2"));
    south.AddCm(CCmEntry(QStringLiteral("10.3.0.1"), QStringLiteral("00:10:A4:00:01:01"),
                         QStringLiteral("3"), QStringLiteral("6"), 6));
    handOver(south);
    hold.release();
    WaitForStatisticsWrites();
    // Order: the setup log, then the held log, then south's log, which waited behind it. South has
    // one modem, so the CmtsCmStat counts are 8 and 1.
    EXPECT_EQ(sqliteRows(file(), "SELECT CMTSIP FROM cmcount ORDER BY rowid"),
              (QStringList{"10.1.1.1", "10.1.1.1", "10.1.1.2"}));
    EXPECT_EQ(sqliteRows(file(), "SELECT CCmST_IP, count(*) FROM CmtsCmStat GROUP BY CCmST_IP"),
              (QStringList{"10.1.1.1|8", "10.1.1.2|1"}));

    // Once written, the CTV's next tick logs again.
    tick();
    // Worked totals: 3 + 1 = 4 cmcount rows and 9 + 4 = 13 CmtsCmStat rows. The single report from
    // the skipped tick is the only one.
    EXPECT_EQ(counts(), QStringList{"4 13"});
    EXPECT_EQ(reported.size(), 1);
}

} // namespace
