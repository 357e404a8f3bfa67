// The sqlite3 shell, as another program reading or holding a database file.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Rows print as text when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The rows a query prints, one line each, fields joined by '|' (NULL prints as "<null>").
inline QStringList sqliteRows(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-noheader"),
                                        QStringLiteral("-nullvalue"), QStringLiteral("<null>"), file, sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "sqlite3 " << sql.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Another program holds the file locked (an exclusive transaction) while this object lives.
class SqliteLock
{
public:
    explicit SqliteLock(const QString &file)
    {
        m_shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
        m_shell.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        while (m_held.isEmpty() && m_shell.waitForReadyRead(10000))
            m_held = m_shell.readAllStandardOutput();
        EXPECT_EQ(m_held.trimmed(), "held") << m_shell.readAllStandardError().toStdString();
    }
    ~SqliteLock()
    {
        m_shell.write("ROLLBACK;\n.quit\n");
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(10000)) {
            m_shell.kill();
            m_shell.waitForFinished(5000);
        }
    }

private:
    QProcess m_shell;
    QByteArray m_held;
};
