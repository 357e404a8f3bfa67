/*
 * Keeps a SQLite database file and appends rows to its tables, then reads them back.
 * CDatabase::Open creates the file owner-only, opens it, and creates any missing tables in one
 * transaction. CRecordset prepares one INSERT per table. Values set between AddNew and Update are
 * bound by the field's declared type and then stepped. The database's serial ties each prepared
 * statement to the connection it was prepared on, so Update prepares again after the database is
 * reopened. ReadRows uses its own SELECT and converts each column back by field type; errors
 * become text in m_error.
 */
#include "platform/recordset.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Zero-padded fixed-width fields make text order match time order; ReadRows parses with this same
// format, so the two must stay identical.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Quotes an SQL identifier by doubling any embedded quote, so a"b becomes "a""b" and still names
// one column or table.
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Field order decides column order; Open's INSERT and ReadRows' SELECT both use this list, so
// parameter ?i and result column i-1 both mean field i-1.
QString columnList(const TableDef &table)
{
    QStringList names;
    for (const FieldDef &f : table.fields)
        names << quoted(f.name);
    return names.join(QStringLiteral(", "));
}

// The final return also covers an enum value outside the three listed.
const char *declaredType(FieldType type)
{
    switch (type) {
    case FieldType::DateTime: return "DATETIME";
    case FieldType::Long: return "INTEGER";
    case FieldType::Text: break;
    }
    return "TEXT";
}

// A null handle means sqlite3_open_v2 could not allocate a connection; otherwise the connection's
// last error message is used.
QString errorText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace

// ---- CDatabase ------------------------------------------------------------------------------

CDatabase::~CDatabase()
{
    Close();
}

bool CDatabase::Open(const QString &path, const QList<TableDef> &tables)
{
    // Reopening first releases the earlier connection.
    Close();
    m_path = path;
    m_error.clear();
    const QByteArray native = QFile::encodeName(path);
    // The file holds the network's addresses: made owner-only before the library writes into it,
    // and its journal takes the same mode.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The open call reports a failure through errno, and this branch turns it into text.
    if (fd < 0) {
        m_error = QStringLiteral("cannot open %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    // No create flag is passed because the file was just made by open(); a failed open can still
    // return a handle that carries the message, so the error is read from it before it is closed.
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        m_error = QStringLiteral("%1: %2").arg(path, errorText(m_db));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    // Raised only after a successful open, so recordsets prepared on any earlier connection see a
    // different value.
    ++m_serial;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Every CREATE runs inside one transaction, so a failure leaves no table half-made; Exec rolls
    // back on error.
    QString sql = QStringLiteral("BEGIN;");
    for (const TableDef &table : tables) {
        QStringList columns;
        for (const FieldDef &f : table.fields)
            columns << quoted(f.name) + QLatin1Char(' ') + QLatin1String(declaredType(f.type));
        sql += QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);")
                   .arg(quoted(table.name), columns.join(QStringLiteral(", ")));
    }
    sql += QStringLiteral("COMMIT;");
    // The failure is reported with the path prefixed, and the connection is closed so IsOpen
    // reports false.
    if (!Exec(sql)) {
        const QString reason = m_error;
        Close();
        m_path = path;
        m_error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    return true;
}

void CDatabase::Close()
{
    // Closing a database that was never opened, or is already closed, does nothing.
    if (!m_db)
        return;
    // Statements still prepared keep the connection until they are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    // Any transaction ended with the connection.
    m_inTransaction = false;
}

bool CDatabase::Exec(const QString &sql)
{
    if (!m_db) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    // sqlite3_exec may run several statements; it allocates the error text, which must be released
    // with sqlite3_free.
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        m_error = message ? QString::fromUtf8(message) : errorText(m_db);
        sqlite3_free(message);
        // Autocommit off means a transaction is still open after the failure, for example when
        // BEGIN ran but a later statement failed; rolling it back lets the next BEGIN succeed.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

bool CDatabase::BeginTrans()
{
    // Immediate: a file another program holds is found at the start, not halfway through.
    m_inTransaction = Exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The flag is true only when BEGIN actually ran.
    return m_inTransaction;
}

bool CDatabase::CommitTrans()
{
    // The flag is cleared even if COMMIT fails, because Exec rolls back whatever transaction is
    // left open.
    m_inTransaction = false;
    return Exec(QStringLiteral("COMMIT"));
}

void CDatabase::Rollback()
{
    // The rollback runs only while a transaction is open, so calling Rollback at other times does
    // nothing.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

// ---- CRecordset -----------------------------------------------------------------------------

CRecordset::CRecordset(CDatabase *database, TableDef table)
    : m_database(database), m_table(std::move(table))
{
    // There is one value slot per field, indexed like m_table.fields.
    m_values.resize(m_table.fields.size());
}

CRecordset::~CRecordset()
{
    Close();
}

// Always returns false so callers can write return Fail(...); it needs m_database non-null.
bool CRecordset::Fail(const QString &what)
{
    m_error =
        QStringLiteral("%1 [%2]: %3").arg(what, m_table.name, errorText(m_database->Handle()));
    return false;
}

bool CRecordset::Open()
{
    Close();
    if (!m_database || !m_database->IsOpen()) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    QStringList params;
    // The parameters are numbered ?1..?N in field order, so three fields give "?1, ?2, ?3".
    for (int i = 1; i <= GetFieldCount(); ++i)
        params << QStringLiteral("?%1").arg(i);
    const QByteArray sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(m_table.name), columnList(m_table), params.join(QStringLiteral(", ")))
            .toUtf8();
    // A missing table or column makes prepare fail here, which is why Open reports it.
    if (sqlite3_prepare_v2(m_database->Handle(), sql.constData(), int(sql.size()), &m_insert,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        return Fail(QStringLiteral("cannot open the table"));
    }
    // Records which connection the statement belongs to.
    m_serial = m_database->Serial();
    return true;
}

bool CRecordset::IsOpen() const
{
    // Returns false once the database is closed or reopened, even while m_insert is still set.
    return m_insert && m_database && m_database->IsOpen() && m_serial == m_database->Serial();
}

void CRecordset::Close()
{
    // Finalizing a null statement does nothing, so Close may be called repeatedly.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
}

void CRecordset::AddNew()
{
    for (QVariant &v : m_values)
        v = QVariant();
}

void CRecordset::SetField(int index, const QVariant &value)
{
    // An index outside the fields is ignored.
    if (index >= 0 && index < GetFieldCount())
        m_values[size_t(index)] = value;
}

QString CRecordset::DateTimeText(const QDateTime &time)
{
    return time.toString(kDateTimeFormat);
}

bool CRecordset::Update()
{
    // A database opened again since: the statement belongs to the connection that was closed.
    if (!IsOpen() && !Open())
        return false;
    for (int i = 0; i < GetFieldCount(); ++i) {
        const QVariant &v = m_values[size_t(i)];
        const int param = i + 1;
        int rc = SQLITE_OK;
        const FieldType type = m_table.fields[i].type;
        // An empty QVariant, a null QVariant or a null QString is bound as NULL; an invalid
        // date-time reaches the date-time branch and becomes NULL there.
        if (!v.isValid() || v.isNull()
            || (v.typeId() == QMetaType::QString && v.toString().isNull())) {
            rc = sqlite3_bind_null(m_insert, param);
        } else if (type == FieldType::Long) {
            // The value is bound as a 32-bit int; toInt() gives 0 for a value that does not
            // convert.
            rc = sqlite3_bind_int(m_insert, param, v.toInt());
        } else if (type == FieldType::Text) {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes the library copy the bytes, which is needed because text goes
            // out of scope at the end of this branch.
            rc = sqlite3_bind_text(m_insert, param, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
        } else {
            // A log writes one time into many rows: it is formatted once.
            const QDateTime time = v.toDateTime();
            // QDateTime equality compares instants, so the spec is checked too; the same instant
            // in another spec formats differently. Two rows sharing one time format it once.
            if (time != m_lastTime || time.timeSpec() != m_lastTime.timeSpec()
                || m_lastTimeText.isNull()) {
                m_lastTime = time;
                // An invalid time caches a null array, so it binds NULL and is formatted again on
                // the next row.
                m_lastTimeText = time.isValid() ? DateTimeText(time).toUtf8() : QByteArray();
            }
            rc = m_lastTimeText.isNull()
                     ? sqlite3_bind_null(m_insert, param)
                     : sqlite3_bind_text(m_insert, param, m_lastTimeText.constData(),
                                         int(m_lastTimeText.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            // After a failed bind, the statement is reset so the next Update can bind all fields
            // afresh.
            sqlite3_reset(m_insert);
            return Fail(QStringLiteral("cannot add a row"));
        }
    }
    const int rc = sqlite3_step(m_insert);
    // Resetting makes the statement runnable again, and clearing the bindings returns every
    // parameter to NULL.
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    // An INSERT finishes with SQLITE_DONE; anything else, such as a lock still held after the busy
    // timeout, is a failure.
    if (rc != SQLITE_DONE)
        return Fail(QStringLiteral("cannot add a row"));
    return true;
}

bool CRecordset::ReadRows(QList<QVariantList> &rows)
{
    // After a step error, rows keeps the rows already read.
    rows.clear();
    if (!m_database || !m_database->IsOpen()) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                               .arg(columnList(m_table), quoted(m_table.name))
                               .toUtf8();
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(m_database->Handle(), sql.constData(), int(sql.size()), &select, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(select);
        return Fail(QStringLiteral("cannot read the table"));
    }
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < GetFieldCount(); ++i) {
            // NULL is checked first so that it yields an empty QVariant rather than 0 or an empty
            // string.
            if (sqlite3_column_type(select, i) == SQLITE_NULL) {
                row << QVariant();
                continue;
            }
            const FieldType type = m_table.fields[i].type;
            if (type == FieldType::Long) {
                row << sqlite3_column_int(select, i);
                continue;
            }
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(select, i));
            // The byte count is taken after sqlite3_column_text, so it measures the UTF-8 form
            // just fetched.
            const QString text = QString::fromUtf8(bytes, sqlite3_column_bytes(select, i));
            // Text not in kDateTimeFormat gives an invalid QDateTime.
            if (type == FieldType::DateTime)
                row << QDateTime::fromString(text, kDateTimeFormat);
            else
                row << text;
        }
        rows << row;
    }
    sqlite3_finalize(select);
    // Any result other than SQLITE_DONE means the step loop stopped on an error.
    if (rc != SQLITE_DONE)
        return Fail(QStringLiteral("cannot read the table"));
    return true;
}
