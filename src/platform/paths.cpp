/*
 * Turns a path written with backslashes and possibly the wrong letter case into one that exists
 * here, and names the program's folder with a trailing slash.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString resolvePath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty or already existing path comes back with only its separators changed.
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;

    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString next = part;
        // Each missing component is looked up case-insensitively in its directory listing, while
        // "." and ".." pass as written. After the first component not found, matching stops and
        // the rest is copied as written. For example, "Data\Config.NCF" with data/config.ncf on
        // disk gives "data/config.ncf".
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            if (!QFileInfo::exists(dir.filePath(part))) {
                bool found = false;
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden
                                                          | QDir::System | QDir::NoDotAndDotDot);
                for (const QString &e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        next = e;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    matching = false;
            }
        }
        if (current.isEmpty() || current.endsWith(QLatin1Char('/')))
            current += next;
        else
            current += QLatin1Char('/') + next;
    }
    // Empty parts were dropped by the split, so a trailing slash is put back here.
    if (p.endsWith(QLatin1Char('/')) && !current.endsWith(QLatin1Char('/')))
        current += QLatin1Char('/');
    return current;
}

QString programFolder()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return QString();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
