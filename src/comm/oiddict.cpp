/*
 * Answers questions about named SNMP objects from the Object-Id section of the OID settings file.
 * Each entry's text is parsed once into two forms: a control form (access letter, type, size or
 * range, enumeration) and a poll form (kind, read-write flag, type, prefix and value lists). The
 * parsed entries sit in one process-wide cache, which every look-up first revalidates against the
 * settings profile and the file's identity. OidLookupBatch limits that check to once per outermost
 * batch, and OidLookupWalk to once a second while a walk is open. Getters for undefined names post
 * a notice and return empty or zero.
 */
#include "comm/oiddict.h"

#include "comm/oidtypes.h"
#include "comm/snmpnotice.h"
#include "comm/utility.h"
#include "platform/appstate.h"
#include "platform/chartext.h"
#include "platform/fileidentity.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>

namespace {

const QString kSection = QStringLiteral("Object-Id");

// Tokens in an entry are separated by blanks or commas, and runs of either count as one separator.
bool isSeparator(QChar c)
{
    return chartext::isBlank(c) || c == QLatin1Char(',');
}

using chartext::isBlank;
using chartext::isDigit;

// Index of the first separator at or after p, or the string's size when none follows.
int tokenEnd(const QString &s, int p)
{
    while (p < s.size() && !isSeparator(s[p]))
        ++p;
    return p;
}

int skipSeparators(const QString &s, int p)
{
    while (p < s.size() && isSeparator(s[p]))
        ++p;
    return p;
}

bool isSizedType(int type)
{
    return OidTypeInfoOf(type).sized;
}

// The control form reads "OID access type[,...]". For a sized type, an enumeration list starts
// after a second comma, so a sized type with only one comma has no list; for any other type the
// list starts right after the first comma.
void parseControlForm(OidDefinition &d, const QString &s, int afterOid)
{
    int p = skipSeparators(s, afterOid);
    if (p >= s.size())
        return;
    d.hasAccess = true;
    const int accessEnd = tokenEnd(s, p);
    d.accessToken = s.mid(p, accessEnd - p);
    // The token cannot be empty here, since p points at a non-separator, so at(0) is in range.
    const QChar a = d.accessToken.at(0);
    d.accessValid = a == QLatin1Char('W') || a == QLatin1Char('M') || a == QLatin1Char('R')
                    || a == QLatin1Char('I');
    p = skipSeparators(s, accessEnd);
    if (p >= s.size())
        return;
    d.hasType = true;
    const int typeStart = p;
    d.type = leadingInt(QStringView(s).mid(typeStart));
    // The enumeration text is everything after the type token, commas included.
    d.enumeration = s.mid(skipSeparators(s, tokenEnd(s, typeStart)));

    const int comma = s.indexOf(QLatin1Char(','), typeStart);
    if (d.type == OID_INTEGER) {
        // A range is read only when a digit directly follows the comma. Max comes after the next
        // comma, or from the same place as min when there is none, so "...,5" gives min 5 and max
        // 5. Size is the number of characters of max: 65535 gives 5, -1 gives 2.
        if (comma >= 0 && comma + 1 < s.size() && isDigit(s[comma + 1])) {
            d.min = leadingInt(QStringView(s).mid(comma + 1));
            const int next = s.indexOf(QLatin1Char(','), comma + 1);
            d.max = leadingInt(QStringView(s).mid(next >= 0 ? next + 1 : comma + 1));
            d.size = int(QString::number(d.max).size());
        }
    } else if (isSizedType(d.type)) {
        if (comma >= 0)
            d.size = leadingInt(QStringView(s).mid(comma + 1));
    }
    int listStart = -1;
    if (comma >= 0) {
        if (isSizedType(d.type)) {
            const int next = s.indexOf(QLatin1Char(','), comma + 1);
            if (next >= 0)
                listStart = next + 1;
        } else {
            listStart = comma + 1;
        }
    }
    if (listStart >= 0) {
        d.hasList = true;
        d.list = ParseEnumerationList(QStringView(s).mid(listStart));
    }
}

// Kind becomes 0 only for the exact token "N", and read-write becomes 1 only for "R"; any other
// token, or a missing one, leaves the field as it was.
void parsePollForm(OidDefinition &d, const QString &s, int afterOid)
{
    // Positional tokens: kind, read-write, type.
    int p = skipSeparators(s, afterOid);
    int e = tokenEnd(s, p);
    if (QStringView(s).mid(p, e - p) == QLatin1String("N"))
        d.pollKind = 0;
    p = skipSeparators(s, e);
    e = tokenEnd(s, p);
    if (QStringView(s).mid(p, e - p) == QLatin1String("R"))
        d.pollReadWrite = 1;
    p = skipSeparators(s, e);
    if (p >= s.size())
        return;
    const int typeStart = p;
    d.pollType = leadingInt(QStringView(s).mid(typeStart));
    d.pollRest = s.mid(skipSeparators(s, tokenEnd(s, typeStart)));

    const int comma = s.indexOf(QLatin1Char(','), typeStart);
    if (comma < 0)
        return;
    int listStart = comma + 1;
    // For poll type 4 the prefix list takes everything after the first comma, and the value list
    // starts after the second. With "4,a(01),b(02)" the prefix list holds both items,
    // pollPrefixParts is 2, and the value list holds only b(02).
    if (d.pollType == 4) {
        d.pollHasPrefixList = true;
        const QStringView prefixList = QStringView(s).mid(comma + 1);
        d.pollPrefixList = ParseEnumerationList(prefixList);
        for (const QStringView part : prefixList.split(QLatin1Char(',')))
            if (!part.isEmpty())
                ++d.pollPrefixParts;
        const int next = s.indexOf(QLatin1Char(','), comma + 1);
        listStart = next >= 0 ? next + 1 : -1;
    }
    if (listStart >= 0) {
        d.pollHasList = true;
        d.pollList = ParseEnumerationList(QStringView(s).mid(listStart));
    }
}

// Parsed definitions by exact object name, valid for one version of one file.
struct Dictionary
{
    // The settings profile that filePath was resolved under; when the profile changes, the path
    // and the cache are rebuilt.
    QString profilePath;
    QByteArray filePath;
    // The file's identity when the cache was filled, or nullopt when the file was not found.
    std::optional<FileIdentity> identity;
    QHash<QString, std::shared_ptr<const OidDefinition>> definitions;
    // Counts the times the definitions were forgotten.
    quint64 version = 0;

    // Nesting depth of live OidLookupBatch objects; checkedInBatch becomes true after the first
    // check inside the outermost batch.
    int batchDepth = 0;
    bool checkedInBatch = false;
    // Number of live OidLookupWalk objects; while any is live, checks are at least 1000 ms apart.
    int walks = 0;
    QElapsedTimer sinceWalkCheck; // invalid: not checked since the first walk began

    // The batch test comes before the walk test, so inside a batch only the first call can reach
    // the timer. During a walk, calls at 0, 400 and 1200 ms check at 0 and 1200 only.
    void refresh()
    {
        if (batchDepth > 0) {
            if (checkedInBatch)
                return;
            checkedInBatch = true;
        }
        if (walks > 0) {
            if (sinceWalkCheck.isValid() && sinceWalkCheck.elapsed() < 1000)
                return;
            sinceWalkCheck.start();
        }
        const QString &settings = appState().profilePath;
        if (settings != profilePath || filePath.isEmpty()) {
            profilePath = settings;
            filePath = QFile::encodeName(resolvePath(OidIniPath()));
            forget();
        }
        std::optional<FileIdentity> now = fileIdentity(filePath);
        if (!now) {
            // The file may have appeared under another letter case.
            filePath = QFile::encodeName(resolvePath(OidIniPath()));
            now = fileIdentity(filePath);
        }
        // Both losing the file, which turns now into nullopt, and the file's return count as a
        // change and empty the cache.
        if (now != identity) {
            identity = now;
            forget();
            // The settings reader may have looked at the file earlier in this turn.
            profile::lookAgain();
        }
    }

    // Bumping version lets holders of an OidDictionaryVersion value see that the definitions they
    // read are stale.
    void forget()
    {
        definitions.clear();
        ++version;
    }
};

Dictionary &dictionary()
{
    static Dictionary d;
    return d;
}

void notDefined(const QString &name)
{
    SnmpNotices::tell({QStringLiteral("Object %1 not defined").arg(name), SnmpNotice::Icon::Stop});
}

void invalidContext(const OidDefinition &d, const QString &name)
{
    SnmpNotices::tell(
        {QStringLiteral("Invalid context '%1' for object %2").arg(d.accessToken, name),
         SnmpNotice::Icon::Stop});
}

} // namespace

// Items read as "label(value)", separated by commas or blanks: "up(1), down(2)" gives {up,1} and
// {down,2}. A label runs to '(' or a tab, so it may hold spaces; a value ends at a blank or ')'.
QList<OidEnumItem> ParseEnumerationList(QStringView s)
{
    QList<OidEnumItem> items;
    qsizetype p = 0;
    const qsizetype n = s.size();
    while (p < n) {
        while (p < n && isBlank(s[p]))
            ++p;
        if (p >= n)
            break;
        qsizetype b = p;
        while (p < n && s[p] != QLatin1Char('(') && s[p] != QLatin1Char('\t'))
            ++p;
        OidEnumItem item;
        item.label = s.mid(b, p - b).toString();
        while (p < n && (s[p] == QLatin1Char('(') || isBlank(s[p])))
            ++p;
        b = p;
        while (p < n && !isBlank(s[p]) && s[p] != QLatin1Char(')'))
            ++p;
        item.value = s.mid(b, p - b).toString();
        items.append(std::move(item));
        while (p < n && (isBlank(s[p]) || s[p] == QLatin1Char(')') || s[p] == QLatin1Char(',')))
            ++p;
    }
    return items;
}

// The first matching item wins, and text with no match comes back unchanged; EnumLabelToValue
// works the same way in reverse.
QString EnumValueToLabel(const QList<OidEnumItem> &items, const QString &text)
{
    for (const OidEnumItem &item : items)
        if (item.value == text)
            return item.label;
    return text;
}

QString EnumLabelToValue(const QList<OidEnumItem> &items, const QString &text)
{
    for (const OidEnumItem &item : items)
        if (item.label == text)
            return item.value;
    return text;
}

// An empty OID token, from empty text or a leading separator, marks the object undefined, and no
// form is parsed. The poll form sees at most 511 characters, so a long entry can lose the tail of
// its poll lists while its control form keeps the whole text.
OidDefinition ParseOidDefinition(const QString &text)
{
    OidDefinition d;
    d.text = text;
    const int oidEnd = tokenEnd(text, 0);
    d.oid = text.left(oidEnd);
    if (d.oid.isEmpty())
        return d;
    parseControlForm(d, text, oidEnd);
    // The poll look-ups read the value into the smaller buffer: at most 511 characters, then trimmed.
    QString poll = text.left(511);
    while (!poll.isEmpty() && isBlank(poll.back()))
        poll.chop(1);
    const int pollOidEnd = tokenEnd(poll, 0);
    d.pollOid = poll.left(pollOidEnd);
    if (!d.pollOid.isEmpty())
        parsePollForm(d, poll, pollOidEnd);
    return d;
}

// A miss is cached even when the entry is empty, so an undefined name is not read again until the
// cache is forgotten. Callers hold shared pointers, which keep their definitions valid after
// forget.
std::shared_ptr<const OidDefinition> LookupOidDefinition(const QString &name)
{
    Dictionary &dict = dictionary();
    dict.refresh();
    auto it = dict.definitions.constFind(name);
    if (it != dict.definitions.constEnd())
        return it.value();
    QString text;
    ReadOidIniString(kSection, name, text);
    auto d = std::make_shared<const OidDefinition>(ParseOidDefinition(text));
    dict.definitions.insert(name, d);
    return d;
}

quint64 OidDictionaryVersion()
{
    Dictionary &dict = dictionary();
    dict.refresh();
    return dict.version;
}

// Only the outermost batch clears checkedInBatch, so nested batches share one check.
OidLookupBatch::OidLookupBatch()
{
    Dictionary &dict = dictionary();
    if (dict.batchDepth++ == 0)
        dict.checkedInBatch = false;
}

OidLookupBatch::~OidLookupBatch()
{
    --dictionary().batchDepth;
}

// The first walk invalidates the timer so that the walk's first look-up checks at once.
OidLookupWalk::OidLookupWalk()
{
    Dictionary &dict = dictionary();
    if (dict.walks++ == 0)
        dict.sinceWalkCheck.invalidate();
}

OidLookupWalk::~OidLookupWalk()
{
    --dictionary().walks;
}

// Clearing filePath and identity makes the next refresh resolve the path again and compare the
// file against nothing, so it reloads.
void ClearOidDictionaryCache()
{
    Dictionary &dict = dictionary();
    dict.forget();
    dict.filePath.clear();
    dict.checkedInBatch = false;
    dict.sinceWalkCheck.invalidate();
    dict.identity.reset();
}

QString GetObjectOid(const QString &name)
{
    const auto d = LookupOidDefinition(name);
    if (d->oid.isEmpty())
        notDefined(name);
    return d->oid;
}

int IsObjectDefined(const QString &name)
{
    return LookupOidDefinition(name)->oid.isEmpty() ? 0 : 1;
}

// An undefined object or an invalid access letter returns 0 and leaves every out-parameter
// untouched; null out-parameters are skipped.
int GetObjectType(const QString &name, int *size, int *min, int *max, char *access)
{
    const auto d = LookupOidDefinition(name);
    if (d->oid.isEmpty()) {
        notDefined(name);
        return 0;
    }
    if (!d->accessValid) {
        invalidContext(*d, name);
        return 0;
    }
    if (size)
        *size = d->size;
    if (min)
        *min = d->min;
    if (max)
        *max = d->max;
    if (access)
        *access = d->access();
    return d->type;
}

// 'W' stands in for an undefined object or a missing access token; an invalid token posts a notice
// but still returns its access.
char GetObjectAccess(const QString &name)
{
    const auto d = LookupOidDefinition(name);
    if (d->oid.isEmpty() || !d->hasAccess)
        return 'W';
    if (!d->accessValid)
        invalidContext(*d, name);
    return d->access();
}

QString GetObjectEnumeration(const QString &name)
{
    return LookupOidDefinition(name)->enumeration;
}

QString GetPollObjectOid(const QString &name)
{
    const auto d = LookupOidDefinition(name);
    if (d->pollOid.isEmpty())
        notDefined(name);
    return d->pollOid;
}

int CheckPollObjectDefined(const QString &name)
{
    if (!LookupOidDefinition(name)->pollOid.isEmpty())
        return 1;
    notDefined(name);
    return 0;
}

int GetPollObjectKind(const QString &name)
{
    return LookupOidDefinition(name)->pollKind;
}

int GetPollObjectReadWrite(const QString &name)
{
    return LookupOidDefinition(name)->pollReadWrite;
}

int GetPollObjectType(const QString &name)
{
    const auto d = LookupOidDefinition(name);
    if (d->pollOid.isEmpty()) {
        notDefined(name);
        return 0;
    }
    return d->pollType;
}

QString GetPollObjectEnumText(const QString &name)
{
    return LookupOidDefinition(name)->pollRest;
}

void PollEnumValueToLabel(const QString &name, QString &text)
{
    const auto d = LookupOidDefinition(name);
    if (d->pollHasList)
        text = EnumValueToLabel(d->pollList, text);
}

void PollEnumLabelToValue(const QString &name, QString &text)
{
    const auto d = LookupOidDefinition(name);
    if (d->pollHasList)
        text = EnumLabelToValue(d->pollList, text);
}

// Keeps the first two characters ("0A1B" becomes "0A") and maps them through the prefix list once
// per part, so a label that equals another item's value is mapped again.
void PollOctetPrefixToLabel(const QString &name, QString &text)
{
    const auto d = LookupOidDefinition(name);
    if (d->pollType != 4 || !d->pollHasPrefixList)
        return;
    text.truncate(2);
    // One scan per part of the list; a later scan compares the label already put in.
    for (int i = 0; i < d->pollPrefixParts; ++i)
        text = EnumValueToLabel(d->pollPrefixList, text);
}
