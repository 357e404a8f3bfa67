// One tick of the statistics log of a CTV with 10,000 modems: 10,000 [CmtsCmStat] rows through the
// recordsets in one transaction, against the same rows through bare sqlite3 prepare, bind and step
// (the date formatted once, texts converted as they are bound). Prints the ratio (goal: under 2).
//
// Then the window's side of a tick: a CTV with 100,000 modems logs its statistics, as its log timer
// has it, while a 10-ms timer runs on the same thread; another thread watches the file. Prints the
// longest gap between two of the timer's ticks from the tick until the rows are in the file (goal
// under 50 ms), the median and the worst of nine runs, beside the same for the timer running as
// long with no work (what a loaded machine adds), and how long the rows took to be in.
#include "device/ctvobj.h"
#include "device/statsdb.h"
#include "platform/appstate.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 10000;

struct Modem
{
    QString ip;
    QString mac;
    int type;
    int status;
    int down;
    int up;
    int slot;
    int channel;
    QString typeText;
    QString statusText;
};

const std::vector<Modem> &modems()
{
    static const std::vector<Modem> rows = [] {
        std::vector<Modem> out;
        for (int i = 0; i < kRows; ++i) {
            const int up = 1 + i % 16;
            out.push_back({QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255),
                           QStringLiteral("02:00:00:00:%1:%2").arg((i >> 8) & 255, 2, 16, QLatin1Char('0')).arg(i & 255, 2, 16, QLatin1Char('0')),
                           1, i % 10 ? 6 : 2, 3, up, (up - 1) / 4, (up - 1) % 4,
                           QStringLiteral("2 Way - Slot Number: %1 Channel: %2").arg((up - 1) / 4).arg((up - 1) % 4),
                           i % 10 ? QStringLiteral("Registration Complete") : QStringLiteral("Ranging")});
        }
        return out;
    }();
    return rows;
}

struct File
{
    QTemporaryDir dir;
    CDatabase db;
    File() { db.Open(dir.filePath(QStringLiteral("stats.db")), stats::Tables()); }
    void empty(benchmark::State &state)
    {
        state.PauseTiming();
        sqlite3_exec(db.Handle(), "DELETE FROM CmtsCmStat", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
};

const QString kCtv = QStringLiteral("10.1.1.1");

void BM_Recordsets(benchmark::State &state)
{
    File f;
    CCmtsCmStatRSet set(&f.db);
    if (!set.Open()) {
        state.SkipWithError("cannot open the table");
        return;
    }
    for (auto _ : state) {
        const QDateTime now = QDateTime::currentDateTime();
        f.db.BeginTrans();
        for (const Modem &m : modems()) {
            set.AddNew();
            set.SetField(CCmtsCmStatRSet::CCmST_IP, kCtv);
            set.SetField(CCmtsCmStatRSet::CCmST_Rec_Time, now);
            set.SetField(CCmtsCmStatRSet::CCmST_CmIP, m.ip);
            set.SetField(CCmtsCmStatRSet::CCmST_CmMAC, m.mac);
            set.SetField(CCmtsCmStatRSet::CCmST_CmRType, m.type);
            set.SetField(CCmtsCmStatRSet::CCmST_CmRegState, m.status);
            set.SetField(CCmtsCmStatRSet::CCmST_DwnIdx, m.down);
            set.SetField(CCmtsCmStatRSet::CCmST_UpIdx, m.up);
            set.SetField(CCmtsCmStatRSet::CCmST_SlotNum, m.slot);
            set.SetField(CCmtsCmStatRSet::CCmST_ChanNum, m.channel);
            set.SetField(CCmtsCmStatRSet::CCmST_RngCount, 0);
            set.SetField(CCmtsCmStatRSet::CCmST_RegCount, 1);
            set.SetField(CCmtsCmStatRSet::CCmST_DropOffs, 0);
            set.SetField(CCmtsCmStatRSet::CCmST_CmTypeText, m.typeText);
            set.SetField(CCmtsCmStatRSet::CCmST_RegStateText, m.statusText);
            if (!set.Update()) {
                state.SkipWithError("a row was refused");
                return;
            }
        }
        f.db.CommitTrans();
        f.empty(state);
    }
}

void bindText(sqlite3_stmt *s, int param, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, param, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void BM_BareSqlite(benchmark::State &state)
{
    File f;
    sqlite3_stmt *insert = nullptr;
    const char *sql = "INSERT INTO CmtsCmStat (CCmST_IP, CCmST_Rec_Time, CCmST_CmIP, CCmST_CmMAC, CCmST_CmRComm, "
                      "CCmST_CmRwComm, CCmST_CmRType, CCmST_CmRegState, CCmST_DwnIdx, CCmST_UpIdx, CCmST_SlotNum, "
                      "CCmST_ChanNum, CCmST_RngCount, CCmST_RegCount, CCmST_DropOffs, CCmST_CmTypeText, "
                      "CCmST_RegStateText) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";
    if (sqlite3_prepare_v2(f.db.Handle(), sql, -1, &insert, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot prepare");
        return;
    }
    for (auto _ : state) {
        const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_exec(f.db.Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const Modem &m : modems()) {
            bindText(insert, 1, kCtv);
            sqlite3_bind_text(insert, 2, now.constData(), int(now.size()), SQLITE_STATIC);
            bindText(insert, 3, m.ip);
            bindText(insert, 4, m.mac);
            sqlite3_bind_null(insert, 5);
            sqlite3_bind_null(insert, 6);
            sqlite3_bind_int(insert, 7, m.type);
            sqlite3_bind_int(insert, 8, m.status);
            sqlite3_bind_int(insert, 9, m.down);
            sqlite3_bind_int(insert, 10, m.up);
            sqlite3_bind_int(insert, 11, m.slot);
            sqlite3_bind_int(insert, 12, m.channel);
            sqlite3_bind_int(insert, 13, 0);
            sqlite3_bind_int(insert, 14, 1);
            sqlite3_bind_int(insert, 15, 0);
            bindText(insert, 16, m.typeText);
            bindText(insert, 17, m.statusText);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                state.SkipWithError("a row was refused");
                break;
            }
            sqlite3_reset(insert);
        }
        sqlite3_exec(f.db.Handle(), "COMMIT", nullptr, nullptr, nullptr);
        f.empty(state);
    }
    sqlite3_finalize(insert);
}

constexpr int kTickModems = 100000;

// Another program reading the file every 2 ms on a thread of its own, so that the window's
// thread does nothing but the console's work: the logs it has seen, one [cmcount] row each,
// committed with its modems' rows. It never waits for the writer's lock.
class Reader
{
public:
    explicit Reader(const QString &path)
        : m_path(QFile::encodeName(path)), m_thread([this] { run(); })
    {
    }
    ~Reader()
    {
        m_stop = true;
        m_thread.join();
    }
    int logs() const { return m_logs; }

private:
    void run()
    {
        sqlite3 *db = nullptr;
        for (; !m_stop; std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
            if (!db && ::access(m_path.constData(), F_OK) == 0
                && sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READONLY, nullptr)
                       != SQLITE_OK) {
                sqlite3_close(db);
                db = nullptr;
            }
            sqlite3_stmt *count = nullptr;
            if (db
                && sqlite3_prepare_v2(db, "SELECT count(*) FROM cmcount", -1, &count, nullptr)
                       == SQLITE_OK
                && sqlite3_step(count) == SQLITE_ROW)
                m_logs = sqlite3_column_int(count, 0);
            sqlite3_finalize(count);
        }
        sqlite3_close(db);
    }

    const QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_logs{0};
    std::thread m_thread;
};

// A program folder whose settings name the statistics file, and a CTV whose last finished poll
// holds 100,000 modems on four cards, every tenth one ranging.
struct Console
{
    QTemporaryDir dir;
    CCtvObject ctv;
    Reader reader{dir.filePath(QStringLiteral("stats.db"))};

    Console()
    {
        QFile settings(dir.filePath(QStringLiteral("TOVAPP.INI")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Statistics]\nDatabase=stats.db\n");
        settings.close();
        appState().profilePath = settings.fileName();
        ctv.SetName(QStringLiteral("north"));
        ctv.SetIPAddress(kCtv);
        for (int i = 1; i <= kTickModems; ++i) {
            const int up = 5 + i % 16;
            ctv.AddCm(CCmEntry(
                QStringLiteral("10.%1.%2.%3").arg(1 + (i >> 16)).arg((i >> 8) & 255).arg(i & 255),
                QStringLiteral("02:00:00:%1:%2:%3")
                    .arg((i >> 16) & 255, 2, 16, QLatin1Char('0'))
                    .arg((i >> 8) & 255, 2, 16, QLatin1Char('0'))
                    .arg(i & 255, 2, 16, QLatin1Char('0')),
                3, up, true, i % 10 ? 6 : 2));
        }
    }
    ~Console()
    {
        CloseStatisticsDatabase();
        appState().profilePath.clear();
    }
    int logs() const { return reader.logs(); }
};

struct Stall
{
    qint64 longestGapMs = 0;
    qint64 writtenAfterMs = 0;
};

// A 10-ms timer runs; after 30 ms one of its ticks has the CTV log its statistics, and the timer
// runs on until the rows are in the file and 50 ms more. With `idleMs`, nothing is logged and the
// timer runs that long.
Stall timerGapOfOneTick(Console &c, qint64 idleMs = -1)
{
    const bool work = idleMs < 0;
    const int before = c.logs();
    QTimer ticker;
    ticker.setInterval(10);
    QElapsedTimer clock;
    qint64 last = 0, handed = -1, written = -1;
    Stall stall;
    QEventLoop loop;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        stall.longestGapMs = std::max(stall.longestGapMs, now - last);
        last = now;
        if (now < 30)
            return;
        if (handed < 0) {
            handed = now;
            if (work)
                c.ctv.LogStatistics();
        } else if (written < 0) {
            if (work ? c.logs() > before : now - handed >= idleMs)
                written = now;
        } else if (now - written > 50) {
            loop.quit();
        }
    });
    clock.start();
    ticker.start();
    loop.exec();
    stall.writtenAfterMs = written - handed;
    return stall;
}

// The longest gap of each run, with the rows logged and with no work.
std::vector<qint64> g_gaps;
std::vector<qint64> g_idleGaps;
qint64 g_writtenAfterMs = 0;

void BM_TickWithTimer(benchmark::State &state)
{
    Console c;
    for (auto _ : state) {
        const Stall s = timerGapOfOneTick(c);
        if (c.logs() == 0) {
            state.SkipWithError("no rows were written");
            return;
        }
        g_gaps.push_back(s.longestGapMs);
        g_writtenAfterMs = std::max(g_writtenAfterMs, s.writtenAfterMs);
        state.SetIterationTime(double(s.writtenAfterMs) / 1000);
    }
    // The same timer as long again with no work: on a loaded machine the gaps above hold the waits
    // for the processor too, and this shows how long those are.
    for (std::size_t i = 0; i < g_gaps.size(); ++i)
        g_idleGaps.push_back(timerGapOfOneTick(c, g_writtenAfterMs).longestGapMs);
}

// The median and the largest.
std::pair<qint64, qint64> spread(std::vector<qint64> v)
{
    if (v.empty())
        return {0, 0};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

} // namespace

BENCHMARK(BM_Recordsets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickWithTimer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::map<std::string, double> times = RunAndTime(argc, argv);
    PrintRatio(times, "BM_Recordsets", "BM_BareSqlite", "recordsets / bare sqlite3 (goal under 2)");
    if (!g_gaps.empty()) {
        const auto [gap, worstGap] = spread(g_gaps);
        const auto [idle, worstIdle] = spread(g_idleGaps);
        std::printf(
            "longest gap of a 10-ms timer while the rows of %d modems are logged (goal under 50 "
            "ms), "
            "median of %zu runs %lld ms, worst %lld ms; with no work %lld ms, worst %lld ms; "
            "the rows were in the file after %lld ms at most\n",
            kTickModems, g_gaps.size(), static_cast<long long>(gap),
            static_cast<long long>(worstGap), static_cast<long long>(idle),
            static_cast<long long>(worstIdle), static_cast<long long>(g_writtenAfterMs));
    }
    benchmark::Shutdown();
    return 0;
}
