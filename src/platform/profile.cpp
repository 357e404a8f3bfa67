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
#include <memory>
#include <unordered_map>
#include <vector>

namespace profile {
namespace {

// A key of a section: its first occurrence.
struct Entry
{
    QString key;   // as the file spells it
    QString lower; // what a look-up compares
    QString value;
    int line = -1;
};

// A section's keys are a run of the file's entries; a large one has an index by key.
constexpr int kIndexedAbove = 16;

struct Section
{
    QString name;
    int headerLine = -1; // -1: lines before any section header
    int lastLine = -1;   // last line that belongs to the section
    int first = 0;       // its first entry
    int count = 0;
    std::unique_ptr<QHash<QString, int>> byKey; // lower-case key -> entry, for large sections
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
    QString text;      // without carriage returns
    QStringList lines; // the text's lines, split when a write needs them
    bool split = false;
    std::vector<Section> sections;
    std::vector<Entry> entries;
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

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b
           && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')
               || s[e - 1] == QLatin1Char('\r')))
        --e;
    return s.sliced(b, e - b);
}

// The string itself, shared, when it has no blanks to trim.
QString trimBlanks(const QString &s)
{
    const QStringView trimmed = trimBlanks(QStringView(s));
    return trimmed.size() == s.size() ? s : trimmed.toString();
}

// The entry of a lower-case key in the section; null when it has none.
const Entry *findEntry(const Parsed &p, const Section &s, const QString &lower)
{
    if (s.byKey) {
        const auto it = s.byKey->constFind(lower);
        return it == s.byKey->constEnd() ? nullptr : &p.entries[size_t(*it)];
    }
    for (int i = s.first; i < s.first + s.count; ++i)
        if (p.entries[size_t(i)].lower == lower)
            return &p.entries[size_t(i)];
    return nullptr;
}

// Sections and keys of the lines. A file of thousands of sections (a chassis view) is read as a
// whole when it opens: a section costs no allocation of its own unless it has many keys.
void index(Parsed &p)
{
    p.sections.clear();
    p.entries.clear();
    p.sectionIndex.clear();
    p.sections.push_back(Section{});
    // Keys as spelled, each made a string once: a view's thousands of sections share a few keys.
    struct Spelled
    {
        QString key;
        QString lower;
    };
    struct ViewHash
    {
        size_t operator()(QStringView v) const { return qHash(v); }
    };
    std::unordered_map<QStringView, Spelled, ViewHash> spelled;
    const QStringView text(p.text);
    qsizetype from = 0;
    for (int i = 0; from < text.size(); ++i) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        const QStringView t = trimBlanks(text.sliced(from, end - from));
        from = end + 1;
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            Section s;
            s.name = trimBlanks(t.sliced(1, t.indexOf(QLatin1Char(']')) - 1)).toString();
            s.headerLine = i;
            s.lastLine = i;
            s.first = int(p.entries.size());
            const QString lower = s.name.toLower();
            p.sections.push_back(std::move(s));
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
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        Entry e;
        const QStringView key = trimBlanks(t.first(eq));
        auto known = spelled.find(key);
        if (known == spelled.end()) {
            const QString k = key.toString();
            known = spelled.emplace(key, Spelled{k, k.toLower()}).first;
        }
        e.key = known->second.key;
        e.lower = known->second.lower;
        if (findEntry(p, cur, e.lower))
            continue;
        QStringView value = trimBlanks(t.sliced(eq + 1));
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"'))
            && value.endsWith(QLatin1Char('"')))
            value = value.sliced(1, value.size() - 2);
        e.value = value.toString();
        e.line = i;
        const int at = int(p.entries.size());
        if (cur.byKey) {
            cur.byKey->insert(e.lower, at);
        } else if (cur.count == kIndexedAbove) {
            cur.byKey = std::make_unique<QHash<QString, int>>();
            for (int k = cur.first; k < at; ++k)
                cur.byKey->insert(p.entries[size_t(k)].lower, k);
            cur.byKey->insert(e.lower, at);
        }
        p.entries.push_back(std::move(e));
        ++cur.count;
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
            p.writeRefusal = QStringLiteral("it is not valid %1 text")
                                 .arg(QLatin1String(QStringConverter::nameForEncoding(*marked)));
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
        p.writeRefusal = QStringLiteral(
            "it holds NUL characters, which is not a text encoding this reader takes");
    p.eol = text.contains(QLatin1String("\r\n")) || text.isEmpty() ? QStringLiteral("\r\n")
                                                                   : QStringLiteral("\n");
    text.remove(QLatin1Char('\r'));
    p.text = text;
    p.lines.clear();
    p.split = false;
    index(p);
}

// The parsed file for this path, parsed again when it changed on disk.
Parsed &load(const QString &path)
{
    Parsed &p = cache[path];
    const quint64 turn = currentTurn();
    const auto now = std::chrono::steady_clock::now();
    if (!p.realPath.isEmpty() && checkedLately(p, turn, now))
        return p;
    p.checkedTurn = turn;
    p.checkedAt = now;
    if (!p.realPath.isEmpty()) {
        const auto id = statPath(p.realPath);
        if (id && p.exists && *id == p.id)
            return p;
        if (!id && !p.exists && p.realPath == resolvePath(path))
            return p;
    }
    p.realPath = resolvePath(path);
    const auto id = statPath(p.realPath);
    p.exists = id.has_value();
    p.writeRefusal.clear();
    p.text.clear();
    p.lines.clear();
    p.split = false;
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
        p.writeRefusal =
            QStringLiteral("it exists but could not be read (%1)").arg(f.errorString());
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
    qWarning().noquote()
        << QStringLiteral("Could not write %1: %2.").arg(p.realPath, p.writeRefusal);
    return false;
}

// The lines of the file, as a write changes them.
QStringList &linesOf(Parsed &p)
{
    if (!p.split) {
        p.lines = p.text.split(QLatin1Char('\n'));
        if (!p.lines.isEmpty() && p.lines.last().isEmpty())
            p.lines.removeLast();
        p.split = true;
    }
    return p.lines;
}

bool save(Parsed &p)
{
    const QStringList &lines = linesOf(p);
    QString text = lines.join(p.eol);
    if (!lines.isEmpty())
        text += p.eol;
    QByteArray bytes;
    QString error;
    if (p.encoding) {
        QStringEncoder encoder(*p.encoding, p.bom ? QStringEncoder::Flag::WriteBom
                                                  : QStringEncoder::Flag::Default);
        bytes = encoder(text);
    } else if (std::any_of(text.cbegin(), text.cend(),
                           [](QChar c) { return c.unicode() > 0xFF; })) {
        // Latin-1 would store such a character as '?'.
        error =
            QStringLiteral(
                "Could not write %1: it is Latin-1 text, which cannot hold every character written")
                .arg(p.realPath);
    } else {
        bytes = text.toLatin1();
    }
    // Settings hold secrets (the configuration files' shared secret, communities): owner-only,
    // whatever mode the file had.
    const bool ok = error.isEmpty() && writeFileAtomically(p.realPath, bytes, &error, true);
    if (!ok)
        qWarning().noquote() << error;
    // Parse again on the next read, whatever happened on disk.
    p.realPath.clear();
    return ok;
}

} // namespace

QString readString(const QString &path, const QString &section, const QString &key,
                   const QString &fallback)
{
    const Parsed &p = load(path);
    const Section *s = findSection(p, section);
    if (!s)
        return fallback;
    const Entry *e = findEntry(p, *s, keyIndex(key));
    return e ? e->value : fallback;
}

int readInt(const QString &path, const QString &section, const QString &key, int fallback)
{
    const Parsed &p = load(path);
    const Section *s = findSection(p, section);
    if (!s)
        return fallback;
    const Entry *e = findEntry(p, *s, keyIndex(key));
    return e ? leadingInt(e->value) : fallback;
}

QStringList keys(const QString &path, const QString &section)
{
    const Parsed &p = load(path);
    const Section *s = findSection(p, section);
    QStringList out;
    if (s) {
        out.reserve(s->count);
        for (int i = s->first; i < s->first + s->count; ++i)
            out.append(p.entries[size_t(i)].key);
    }
    return out;
}

QStringList sections(const QString &path)
{
    const Parsed &p = load(path);
    QStringList out;
    for (size_t i = 1; i < p.sections.size(); ++i)
        out.append(p.sections[i].name);
    return out;
}

bool writeString(const QString &path, const QString &section, const QString &key,
                 const std::optional<QString> &value)
{
    // A line break would end the line early and turn the rest into keys or sections of its own; a
    // NUL would make the file one that no later write may touch.
    const auto breaksLine = [](const QString &s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))
               || s.contains(QChar(0));
    };
    if (breaksLine(section) || breaksLine(key) || (value && breaksLine(*value)))
        return false;
    Parsed &p = load(path);
    if (!mayWrite(p))
        return false;
    QStringList &lines = linesOf(p);
    const Section *s = findSection(p, section);
    if (!s) {
        if (!value)
            return true;
        if (!lines.isEmpty() && !trimBlanks(lines.last()).isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(key + QLatin1Char('=') + *value);
        return save(p);
    }
    if (const Entry *e = findEntry(p, *s, key.toLower())) {
        const int line = e->line;
        if (!value) {
            lines.removeAt(line);
        } else {
            // Keep the key's own spelling; the line is written back as key=value.
            const QString &old = lines[line];
            lines[line] =
                trimBlanks(old.left(old.indexOf(QLatin1Char('=')))) + QLatin1Char('=') + *value;
        }
        return save(p);
    }
    if (!value)
        return true;
    lines.insert(s->lastLine + 1, key + QLatin1Char('=') + *value);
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
    QStringList &lines = linesOf(p);
    int end = lines.size();
    for (const Section &other : p.sections)
        if (other.headerLine > s->headerLine) {
            end = other.headerLine;
            break;
        }
    lines.erase(lines.begin() + s->headerLine, lines.begin() + end);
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
