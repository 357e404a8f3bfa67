// One tick of the statistics log of a CTV with 10,000 modems: 10,000 [CmtsCmStat] rows through the
// recordsets in one transaction, against the same rows through bare sqlite3 prepare, bind and step
// (the date formatted once, texts converted as they are bound). Prints the ratio (goal: under 2).
#include "ratioreporter.h"
#include "device/statsdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

} // namespace

BENCHMARK(BM_Recordsets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSqlite)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RunAndPrintRatio(argc, argv, "BM_Recordsets", "BM_BareSqlite", "recordsets / bare sqlite3 (goal under 2)");
    return 0;
}
