// A database file and recordsets over its tables (SQLite): open a table, add a new row, set its
// fields, update, read the rows back. Values always travel as bound parameters; texts are stored
// whole. Errors are returned with their text, never thrown.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

enum class FieldType { DateTime, Long, Text };

struct FieldDef
{
    QString name;
    FieldType type;
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
};

class CDatabase
{
public:
    CDatabase() = default;
    ~CDatabase();
    CDatabase(const CDatabase &) = delete;
    CDatabase &operator=(const CDatabase &) = delete;

    // Opens the file, making it (owner-only) when missing, and creates the tables it lacks. A file
    // that is no database, or one another program holds locked, gives false and the reason.
    bool Open(const QString &path, const QList<TableDef> &tables);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    QString GetPath() const { return m_path; }

    bool BeginTrans();
    bool CommitTrans();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    QString LastError() const { return m_error; }
    sqlite3 *Handle() const { return m_db; }
    // Counts the openings, so that a recordset prepared on an earlier one prepares again.
    int Serial() const { return m_serial; }

    // How long a statement waits for another program's lock before it fails.
    static constexpr int kBusyTimeoutMs = 200;

private:
    bool Exec(const QString &sql);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_error;
    bool m_inTransaction = false;
    int m_serial = 0;
};

class CRecordset
{
public:
    CRecordset(CDatabase *database, TableDef table);
    virtual ~CRecordset();
    CRecordset(const CRecordset &) = delete;
    CRecordset &operator=(const CRecordset &) = delete;

    // Readies the table for adding rows; false (with the reason) when the database is not open or
    // lacks the table or one of its columns. The database must outlive its recordsets.
    bool Open();
    void Close();
    bool IsOpen() const;

    // A new row: every field empty (NULL) until set.
    void AddNew();
    // Longs take an int, texts a QString, date-times a QDateTime; an empty QVariant, a null
    // QString or an invalid date-time is NULL.
    void SetField(int index, const QVariant &value);
    // Appends the new row.
    bool Update();

    // Every row of the table in the order they were added, each field typed as the column is
    // (NULL as an empty QVariant).
    bool ReadRows(QList<QVariantList> &rows);

    const TableDef &Table() const { return m_table; }
    int GetFieldCount() const { return int(m_table.fields.size()); }
    QString LastError() const { return m_error; }

    // The form in which date-times are stored: readable in the sqlite3 shell and sortable.
    static QString DateTimeText(const QDateTime &time);

private:
    bool Fail(const QString &what);

    CDatabase *m_database = nullptr;
    TableDef m_table;
    sqlite3_stmt *m_insert = nullptr;
    int m_serial = 0;
    std::vector<QVariant> m_values;
    QDateTime m_lastTime;
    QByteArray m_lastTimeText;
    QString m_error;
};
