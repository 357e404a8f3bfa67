#include "platform/profile.h"

#include "platform/atomicfile.h"
#include "platform/fileidentity.h"
#include "platform/numtext.h"
#include "platform/paths.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <QtDebug>
#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

namespace profile {
namespace {

struct Section
{
    QString name;
    int headerLine = -1; // -1: lines before any section header
    int lastLine = -1;   // last line that belongs to the section
    QHash<QString, QString> values; // lower-case key -> value, first occurrence
    QHash<QString, int> keyLines;   // lower-case key -> line of its first occurrence
    QStringList keyOrder;
};

struct Parsed
{
    QString realPath;
    FileIdentity id;
    // When the file was last looked at on disk.
    quint64 checkedTurn = 0;
    std::chrono::steady_clock::time_point checkedAt;
    bool exists = false; // a regular file is there, readable or not
    // Why a write would lose what the file holds (it could not be read, or not as text); empty
    // when it may be written.
    QString writeRefusal;
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::Utf8; // nullopt: Latin-1
    bool bom = false;
    QString eol = QStringLiteral("\r\n");
    QStringList lines;
    std::vector<Section> sections;
    QHash<QString, int> sectionIndex; // lower-case name -> first section with it
};

std::unordered_map<QString, Parsed> cache;
quint64 parses = 0;

// A view of thousands of CTVs reads its file tens of thousands of times in one go: a file looked at
// on disk in this turn of the event loop is not looked at again before the next turn (nor for a
// second). Our own writes start a new turn.
constexpr std::chrono::seconds kTrustAtMost{1};
quint64 turns = 1;
QPointer<QAbstractEventDispatcher> watchedDispatcher;

// The turn of the application thread's event loop; 0 without one, or on another thread: every read
// looks at the file then.
quint64 currentTurn()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return 0;
    if (watchedDispatcher != dispatcher) {
        watchedDispatcher = dispatcher;
        ++turns;
        // Every pass of the loop emits one of them, before it waits or as it starts.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                         [] { ++turns; });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { ++turns; });
    }
    return turns;
}

bool checkedLately(const Parsed &p, quint64 turn, std::chrono::steady_clock::time_point now)
{
    return turn != 0 && p.checkedTurn == turn && now - p.checkedAt < kTrustAtMost;
}

std::optional<FileIdentity> statPath(const QString &path)
{
    return fileIdentity(QFile::encodeName(path));
}

QString trimBlanks(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t') || s[e - 1] == QLatin1Char('\r')))
        --e;
    return s.mid(b, e - b);
}

void index(Parsed &p)
{
    p.sections.clear();
    p.sectionIndex.clear();
    p.sections.push_back(Section{});
    for (int i = 0; i < p.lines.size(); ++i) {
        const QString t = trimBlanks(p.lines[i]);
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            Section s;
            s.name = trimBlanks(t.mid(1, t.indexOf(QLatin1Char(']')) - 1));
            s.headerLine = i;
            s.lastLine = i;
            p.sections.push_back(std::move(s));
            const QString lower = p.sections.back().name.toLower();
            if (!p.sectionIndex.contains(lower))
                p.sectionIndex.insert(lower, int(p.sections.size()) - 1);
            continue;
        }
        Section &cur = p.sections.back();
        if (t.isEmpty())
            continue;
        cur.lastLine = i;
        if (t.startsWith(QLatin1Char(';')))
            continue;
        const int eq = t.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = trimBlanks(t.left(eq));
        const QString lower = key.toLower();
        if (cur.values.contains(lower))
            continue;
        QString value = trimBlanks(t.mid(eq + 1));
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        cur.values.insert(lower, value);
        cur.keyLines.insert(lower, i);
        cur.keyOrder.append(key);
    }
}

// The encoding a byte-order mark names; nullopt without one.
std::optional<QStringConverter::Encoding> markedEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

void parseInto(Parsed &p, const QByteArray &bytes)
{
    ++parses;
    // UTF-8, Latin-1 when it is not, or what a byte-order mark names; a write keeps the encoding.
    p.bom = false;
    p.encoding = QStringConverter::Utf8;
    QString text;
    if (const auto marked = markedEncoding(bytes)) {
        QStringDecoder decoder(*marked, QStringDecoder::Flag::Stateless); // skips the mark
        text = decoder.decode(bytes);
        p.encoding = marked;
        p.bom = true;
        // A cut character or a lone surrogate would not come back as it was.
        QStringEncoder encoder(*marked, QStringEncoder::Flag::WriteBom);
        if (decoder.hasError() || QByteArray(encoder(text)) != bytes)
            p.writeRefusal = QStringLiteral("it is not valid %1 text").arg(QLatin1String(QStringConverter::nameForEncoding(*marked)));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            p.encoding = std::nullopt;
            text = QString::fromLatin1(bytes);
        }
    }
    // UTF-16 without its mark, UTF-32, or no text at all: what we would write could not be read back.
    if (p.writeRefusal.isEmpty() && text.contains(QChar(0)))
        p.writeRefusal = QStringLiteral("it holds NUL characters, which is not a text encoding this reader takes");
    p.eol = text.contains(QLatin1String("\r\n")) || text.isEmpty() ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.remove(QLatin1Char('\r'));
    p.lines = text.split(QLatin1Char('\n'));
    if (!p.lines.isEmpty() && p.lines.last().isEmpty())
        p.lines.removeLast();
    index(p);
}

// The parsed file for this path, parsed again when it changed on disk.
Parsed &load(const QString &path)
{
    Parsed &p = cache[path];
    const quint64 turn = currentTurn();
    const auto now = std::chrono::steady_clock::now();
    if (!p.realPath.isEmpty()) {
        if (checkedLately(p, turn, now))
            return p;
        p.checkedTurn = turn;
        p.checkedAt = now;
        const auto id = statPath(p.realPath);
        if (id && p.exists && *id == p.id)
            return p;
        if (!id && !p.exists && p.realPath == resolvePath(path))
            return p;
    }
    p.checkedTurn = turn;
    p.checkedAt = now;
    p.realPath = resolvePath(path);
    const auto id = statPath(p.realPath);
    p.exists = id.has_value();
    p.writeRefusal.clear();
    p.lines.clear();
    if (id) {
        p.id = *id;
        QFile f(p.realPath);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (f.error() == QFileDevice::NoError) {
                parseInto(p, bytes);
                return p;
            }
        }
        // It reads as empty, and a write would replace it with the one new key.
        p.writeRefusal = QStringLiteral("it exists but could not be read (%1)").arg(f.errorString());
    }
    index(p);
    return p;
}

// The index of a key looked up: blanks at its ends do not count, as in the file.
QString keyIndex(const QString &key)
{
    return trimBlanks(key).toLower();
}

const Section *findSection(const Parsed &p, const QString &section)
{
    auto it = p.sectionIndex.constFind(section.toLower());
    return it == p.sectionIndex.constEnd() ? nullptr : &p.sections[size_t(it.value())];
}

// False, with the reason in the trace, when writing the file would lose what it holds.
bool mayWrite(const Parsed &p)
{
    if (p.writeRefusal.isEmpty())
        return true;
    qWarning().noquote() << QStringLiteral("Could not write %1: %2.").arg(p.realPath, p.writeRefusal);
    return false;
}

bool save(Parsed &p)
{
    QString text = p.lines.join(p.eol);
    if (!p.lines.isEmpty())
        text += p.eol;
    QByteArray bytes;
    QString error;
    if (p.encoding) {
        QStringEncoder encoder(*p.encoding, p.bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        bytes = encoder(text);
    } else if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; })) {
        // Latin-1 would store such a character as '?'.
        error = QStringLiteral("Could not write %1: it is Latin-1 text, which cannot hold every character written")
                    .arg(p.realPath);
    } else {
        bytes = text.toLatin1();
    }
    const bool ok = error.isEmpty() && writeFileAtomically(p.realPath, bytes, &error);
    if (!ok)
        qWarning().noquote() << error;
    // Parse again on the next read, whatever happened on disk.
    p.realPath.clear();
    return ok;
}

} // namespace

QString readString(const QString &path, const QString &section, const QString &key, const QString &fallback)
{
    const Parsed &p = load(path);
    const Section *s = findSection(p, section);
    if (!s)
        return fallback;
    auto it = s->values.constFind(keyIndex(key));
    return it == s->values.constEnd() ? fallback : it.value();
}

int readInt(const QString &path, const QString &section, const QString &key, int fallback)
{
    const Parsed &p = load(path);
    const Section *s = findSection(p, section);
    if (!s)
        return fallback;
    auto it = s->values.constFind(keyIndex(key));
    if (it == s->values.constEnd())
        return fallback;
    return leadingInt(it.value());
}

QStringList keys(const QString &path, const QString &section)
{
    const Parsed &p = load(path);
    const Section *s = findSection(p, section);
    return s ? s->keyOrder : QStringList();
}

QStringList sections(const QString &path)
{
    const Parsed &p = load(path);
    QStringList out;
    for (size_t i = 1; i < p.sections.size(); ++i)
        out.append(p.sections[i].name);
    return out;
}

bool writeString(const QString &path, const QString &section, const QString &key, const std::optional<QString> &value)
{
    // A line break would end the line early and turn the rest into keys or sections of its own; a
    // NUL would make the file one that no later write may touch.
    const auto breaksLine = [](const QString &s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
    };
    if (breaksLine(section) || breaksLine(key) || (value && breaksLine(*value)))
        return false;
    Parsed &p = load(path);
    if (!mayWrite(p))
        return false;
    const Section *s = findSection(p, section);
    if (!s) {
        if (!value)
            return true;
        if (!p.lines.isEmpty() && !trimBlanks(p.lines.last()).isEmpty())
            p.lines.append(QString());
        p.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        p.lines.append(key + QLatin1Char('=') + *value);
        return save(p);
    }
    auto kl = s->keyLines.constFind(key.toLower());
    if (kl != s->keyLines.constEnd()) {
        const int line = kl.value();
        if (!value) {
            p.lines.removeAt(line);
        } else {
            // Keep the key's own spelling; the line is written back as key=value.
            const QString &old = p.lines[line];
            p.lines[line] = trimBlanks(old.left(old.indexOf(QLatin1Char('=')))) + QLatin1Char('=') + *value;
        }
        return save(p);
    }
    if (!value)
        return true;
    p.lines.insert(s->lastLine + 1, key + QLatin1Char('=') + *value);
    return save(p);
}

bool deleteSection(const QString &path, const QString &section)
{
    Parsed &p = load(path);
    if (!mayWrite(p))
        return false;
    const Section *s = findSection(p, section);
    if (!s)
        return true;
    int end = p.lines.size();
    for (const Section &other : p.sections)
        if (other.headerLine > s->headerLine) {
            end = other.headerLine;
            break;
        }
    p.lines.erase(p.lines.begin() + s->headerLine, p.lines.begin() + end);
    return save(p);
}

quint64 parseCount()
{
    return parses;
}

void clearCache()
{
    cache.clear();
}

void lookAgain()
{
    ++turns;
}

} // namespace profile
