/*
 * Reads the "strings" resource into a table keyed by id on first use, then answers lookups from
 * it. Each line is parsed as a number, a tab and a text in UTF-8, and a literal "\n" in the text
 * becomes a line break. Prompt and tip are cut from one entry.
 */
#include "platform/strings.h"

#include <QFile>
#include <QHash>

static void initResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(strings);
        done = true;
    }
}

QString loadString(int id)
{
    // This static initializer runs once; if the file cannot be opened, the table stays empty and
    // every id yields an empty string.
    static const QHash<int, QString> table = [] {
        initResources();
        QHash<int, QString> t;
        QFile f(QStringLiteral(":/res/strings.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return t;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            const int tab = line.indexOf(QLatin1Char('\t'));
            bool ok = false;
            const int n = line.left(tab).toInt(&ok);
            // A line must start with a number before a tab. For example, "57\tOpens a file\nOpen"
            // stores id 57 as two lines. For a repeated id, the later line wins.
            if (tab > 0 && ok) {
                QString text = line.mid(tab + 1);
                text.replace(QLatin1String("\\n"), QLatin1String("\n"));
                t.insert(n, text);
            }
        }
        return t;
    }();
    return table.value(id);
}

QString commandPrompt(int id)
{
    return loadString(id).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString commandTip(int id)
{
    const QStringList lines = loadString(id).split(QLatin1Char('\n'));
    // Walks back from the end: for "Opens a file\nOpen\n", the trailing empty line is skipped and
    // "Open" is returned.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->isEmpty())
            return it->trimmed();
    return QString();
}
