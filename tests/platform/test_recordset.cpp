// Recordsets over a SQLite file: rows go in through bound values and come back as they were,
// whatever their text; the file is owner-only; a file another program holds, or one that is no
// database, gives a reason at once.
#include "platform/recordset.h"
#include "support/sqlitecli.h"
#include "support/tempdir.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The space in the third column name means every statement built from this definition must quote
// its identifiers; the raw SQL below quotes it too.
const TableDef kTable{QStringLiteral("cmcount"),
                      {{QStringLiteral("Rec_Time"), FieldType::DateTime},
                       {QStringLiteral("Count"), FieldType::Long},
                       {QStringLiteral("Sys_IP_ Address"), FieldType::Text}}};
const TableDef kOther{QStringLiteral("other"), {{QStringLiteral("Name"), FieldType::Text}}};

int fileMode(const QString &path)
{
    struct stat st{};
    // Returns the file's permission bits, or -1 when stat fails, so a missing file never compares
    // equal to 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

TEST(Recordset, RowsComeBackAsTheyWentIn)
{
    TempDir dir;
    const QString file = dir.file("stats.db");
    CDatabase db;
    ASSERT_TRUE(db.Open(file, {kTable, kOther})) << db.LastError().toStdString();
    CRecordset set(&db, kTable);
    ASSERT_TRUE(set.Open()) << set.LastError().toStdString();

    const QDateTime time(QDate(2026, 12, 14), QTime(21, 5, 7));
    // Text that would close a quoted literal and drop the table if pasted into SQL. It must come
    // back whole, which shows the values are bound rather than spliced in.
    const QString hostile = QStringLiteral("x'); DROP TABLE [cmcount];--");
    const QString longText = QString(1000, QLatin1Char('a')) + QStringLiteral("end");
    const struct
    {
        QVariant time;
        QVariant count;
        QVariant text;
    } rows[] = {
        {time, 36, QStringLiteral("10.1.1.1")},
        {QVariant(), -5, hostile},                       // no date
        {QDateTime(), 2147483647, longText},             // an invalid date is none
        {time.addSecs(60), QVariant(), QStringLiteral("Grüße \"q\" ;")}, // no count
        {time, 0, QString()},                            // no text
    };
    for (const auto &r : rows) {
        set.AddNew();
        set.SetField(0, r.time);
        set.SetField(1, r.count);
        set.SetField(2, r.text);
        ASSERT_TRUE(set.Update()) << set.LastError().toStdString();
    }
    // A field left unset after AddNew is empty, not the previous row's.
    set.AddNew();
    set.SetField(1, 7);
    ASSERT_TRUE(set.Update());

    QList<QVariantList> read;
    ASSERT_TRUE(set.ReadRows(read)) << set.LastError().toStdString();
    ASSERT_EQ(read.size(), 6);
    for (int i = 0; i < 5; ++i) {
        const QDateTime expected = rows[i].time.toDateTime();
        // An invalid QDateTime and a null QVariant are both stored as NULL and read back as a null
        // QVariant; a null QString reads back the same way.
        EXPECT_EQ(read[i][0], expected.isValid() ? QVariant(expected) : QVariant()) << i;
        EXPECT_EQ(read[i][1], rows[i].count) << i;
        EXPECT_EQ(read[i][2], rows[i].text.toString().isNull() ? QVariant() : rows[i].text) << i;
    }
    EXPECT_EQ(read[5], QVariantList({QVariant(), 7, QVariant()}));

    // Another program reads the same rows, the hostile text whole and the tables all there.
    EXPECT_EQ(sqliteRows(file, "SELECT \"Rec_Time\", \"Count\", length(\"Sys_IP_ Address\") FROM cmcount"),
              QStringList({"2026-12-14 21:05:07|36|8", "<null>|-5|28", "<null>|2147483647|1003",
                           "2026-12-14 21:06:07|<null>|11", "2026-12-14 21:05:07|0|<null>", "<null>|7|<null>"}));
    // length() counts characters. The hostile text gives 28, the thousand a's plus end give 1003,
    // and the text with umlauts and quotes gives 11. The row with a time one minute later shows
    // the next minute. Here the hostile text must come back exactly.
    EXPECT_EQ(sqliteRows(file, "SELECT \"Sys_IP_ Address\" FROM cmcount WHERE rowid = 2"), QStringList{hostile});
    EXPECT_EQ(sqliteRows(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              QStringList({"cmcount", "other"}));
}

TEST(Recordset, TheFileIsOwnerOnly)
{
    TempDir dir;
    // Under a 022 umask a file created with default permissions would get 0644, so expecting 0600
    // shows the mode does not follow the umask.
    const mode_t old = ::umask(022);
    CDatabase fresh;
    EXPECT_TRUE(fresh.Open(dir.file("new.db"), {kTable}));
    // A file made by someone else for everyone to read is narrowed.
    const QString wide = dir.file("wide.db");
    CDatabase made;
    ASSERT_TRUE(made.Open(wide, {kTable}));
    made.Close();
    ::chmod(QFile::encodeName(wide).constData(), 0644);
    CDatabase reopened;
    EXPECT_TRUE(reopened.Open(wide, {kTable}));
    CRecordset set(&reopened, kTable);
    ASSERT_TRUE(set.Open());
    set.AddNew();
    EXPECT_TRUE(set.Update());
    ::umask(old);
    EXPECT_EQ(fileMode(dir.file("new.db")), 0600);
    EXPECT_EQ(fileMode(wide), 0600);
}

TEST(Recordset, BadFilesGiveTheirReason)
{
    TempDir dir;
    const struct
    {
        const char *name;
        QByteArray content; // null: no file
        const char *reason;
    } cases[] = {
        {"text.db", QByteArray("this is not a database, just text that is long enough to be read\n").repeated(20),
         "not a database"},
        {"missing/folder/x.db", QByteArray(), "No such file"},
    };
    for (const auto &c : cases) {
        // A null content leaves the path absent; the missing folder makes the open fail with the
        // system's no-such-file text.
        const QString path = c.content.isNull() ? dir.file(c.name) : dir.write(c.name, c.content);
        CDatabase db;
        EXPECT_FALSE(db.Open(path, {kTable})) << c.name;
        EXPECT_FALSE(db.IsOpen()) << c.name;
        EXPECT_TRUE(db.LastError().contains(c.reason)) << db.LastError().toStdString();
        // A recordset on a database that failed to open must itself fail both to open and to
        // update.
        CRecordset set(&db, kTable);
        EXPECT_FALSE(set.Open()) << c.name;
        set.AddNew();
        EXPECT_FALSE(set.Update()) << c.name;
    }
    // A table that lacks a column of the recordset.
    const QString old = dir.file("old.db");
    // The table is made without the third column. Open still succeeds, and the mismatch only shows
    // when the recordset opens and names the missing column.
    sqliteRows(old, "CREATE TABLE cmcount (Rec_Time DATETIME, Count INTEGER)");
    CDatabase db;
    ASSERT_TRUE(db.Open(old, {kTable}));
    CRecordset set(&db, kTable);
    EXPECT_FALSE(set.Open());
    EXPECT_TRUE(set.LastError().contains("Sys_IP_ Address")) << set.LastError().toStdString();
}

TEST(Recordset, ALockedFileGivesAnErrorAtOnce)
{
    TempDir dir;
    const QString file = dir.file("locked.db");
    CDatabase db;
    ASSERT_TRUE(db.Open(file, {kTable}));
    CRecordset set(&db, kTable);
    ASSERT_TRUE(set.Open());
    {
        // Holds the file locked from another connection for this block. Each call below must fail
        // with a locked message rather than wait for the lock.
        SqliteLock lock(file);
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(db.BeginTrans());
        EXPECT_TRUE(db.LastError().contains("locked")) << db.LastError().toStdString();
        set.AddNew();
        EXPECT_FALSE(set.Update());
        EXPECT_TRUE(set.LastError().contains("locked")) << set.LastError().toStdString();
        CDatabase second;
        EXPECT_FALSE(second.Open(file, {kTable}));
        EXPECT_TRUE(second.LastError().contains("locked")) << second.LastError().toStdString();
        // Each waited its short busy time, not indefinitely.
        EXPECT_LT(took.elapsed(), 30000);
    }
    // Released, the same objects work again.
    ASSERT_TRUE(db.BeginTrans()) << db.LastError().toStdString();
    set.AddNew();
    set.SetField(1, 1);
    EXPECT_TRUE(set.Update());
    EXPECT_TRUE(db.CommitTrans());
    EXPECT_EQ(sqliteRows(file, "SELECT Count FROM cmcount"), QStringList{"1"});
}

TEST(Recordset, ARecordsetFollowsItsDatabaseToAnotherFile)
{
    TempDir dir;
    CDatabase db;
    ASSERT_TRUE(db.Open(dir.file("a.db"), {kTable}));
    CRecordset set(&db, kTable);
    ASSERT_TRUE(set.Open());
    // Reopened on b.db while the recordset stays open: the next insert lands in b.db and a.db
    // keeps no rows.
    ASSERT_TRUE(db.Open(dir.file("b.db"), {kTable}));
    set.AddNew();
    set.SetField(1, 2);
    ASSERT_TRUE(set.Update()) << set.LastError().toStdString();
    EXPECT_EQ(sqliteRows(dir.file("a.db"), "SELECT count(*) FROM cmcount"), QStringList{"0"});
    EXPECT_EQ(sqliteRows(dir.file("b.db"), "SELECT Count FROM cmcount"), QStringList{"2"});
}

} // namespace
