/*
 * Implements the per-test temporary folder and the helpers that prepare settings files for it.
 * TempDir makes a uniquely named folder under the system temp path. Its write creates the missing
 * parent folders, truncates the file, and tells the settings reader to look again, so the next
 * read sees the edit. dataFile reads shipped installation data and fails the test when it cannot.
 * withLoopbackDiscovery puts the loopback broadcast Address line straight after the first
 * [Discovery] header, or in a new section in front.
 */
#include "support/tempdir.h"

#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

// QTemporaryDir replaces the trailing XXXXXX with random characters, so tests running side by side
// get separate folders.
TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/headend-test-XXXXXX")) {}

QString TempDir::file(const QString &name) const
{
    return m_dir.filePath(name);
}

QString TempDir::write(const QString &name, const QByteArray &content) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    // When the open fails nothing is written, but the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    // A test edits files between the console's turns: the settings reader looks at them again.
    profile::lookAgain();
    return p;
}

QByteArray TempDir::read(const QString &name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray dataFile(const char *name)
{
    QFile f(QStringLiteral(HEADEND_DATA_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << f.fileName().toStdString();
        return QByteArray();
    }
    return f.readAll();
}

QByteArray withLoopbackDiscovery(const QByteArray &settings)
{
    const QByteArray line = QByteArray("Address=") + kTestDiscoveryAddress + "\n";
    static const QRegularExpression header(QStringLiteral("^[ \\t]*\\[[ \\t]*Discovery[ \\t]*\\][^\\n]*\\n?"),
                                           QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = header.match(QString::fromLatin1(settings));
    if (!m.hasMatch())
        return "[Discovery]\n" + line + "\n" + settings;
    QByteArray out = settings;
    const qsizetype end = m.capturedEnd();
    // A header on the last line with no newline, as in "[Discovery]" at the end, needs a newline
    // before the Address line so the two do not join.
    out.insert(end, (end > 0 && out[end - 1] == '\n') ? line : "\n" + line);
    return out;
}
