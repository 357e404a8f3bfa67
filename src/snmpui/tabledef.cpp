/*
 * Reads a table definition from a profile section: column sets in brace syntax (index objects in
 * braces, then column objects), with fixed index values and filters allowed only in set 0. It also
 * reads name(value) pair lists for the I, P, D and B keys and, on request, header, alignment and
 * width lists. It converts both ways between a row's tab-separated index cells and an OID instance
 * suffix: EncodeRowInstance turns cells into dotted numbers by each index object's type and size,
 * and DecodeInstance does the reverse for set 0. EscapeCell and UnescapeCell keep tabs and line
 * breaks inside a cell from splitting it. Load has to fill m_sets before the codecs can work.
 */
#include "snmpui/tabledef.h"

#include "comm/oiddict.h"
#include "comm/snmputility.h"
#include "comm/utility.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"
#include "platform/strings.h"

#include <algorithm>

namespace {

// The longest prefix of text without any character of set; text keeps the rest.
QString takeToken(QString &text, QStringView set)
{
    qsizetype n = 0;
    while (n < text.size() && !set.contains(text[n]))
        ++n;
    QString token = text.left(n);
    text.remove(0, n);
    return token;
}

// Removes the longest prefix made only of characters of set.
void skipRun(QString &text, QStringView set)
{
    qsizetype n = 0;
    while (n < text.size() && set.contains(text[n]))
        ++n;
    text.remove(0, n);
}

bool isStringIndexType(int type)
{
    // Index types carried as byte strings; the hex subset below is written as hex digits in a
    // cell, the others as characters.
    return type == 4 || type == 10 || type == 11 || type == 13 || type == 14 || type == 16;
}

bool isHexIndexType(int type)
{
    return type == 10 || type == 11 || type == 13;
}

int hexDigit(QChar c)
{
    // Position in the digit list, so -1 for any non-hex character; upper case is folded first.
    return int(QLatin1String("0123456789abcdef").indexOf(c.toLower()));
}

// Bytes of hex text, two digits a byte and a lone last digit a byte of its own; false for a
// character that is no hex digit.
bool hexBytes(QStringView text, QList<int> &bytes)
{
    // Example: "ABC" gives 171 and 12; a lone last digit is not padded.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        if (hi < 0)
            return false;
        if (i + 1 < text.size()) {
            const int lo = hexDigit(text[i + 1]);
            if (lo < 0)
                return false;
            bytes.append(hi * 16 + lo);
        } else {
            bytes.append(hi);
        }
    }
    return true;
}

// An OID suffix: numbers joined by single dots.
bool isDottedNumbers(QStringView text)
{
    // Example: "1.3.6" passes; "", ".1", "1." and "1..2" fail, as does any non-ASCII digit.
    if (text.isEmpty() || text.front() == u'.' || text.back() == u'.')
        return false;
    QChar prev;
    for (QChar c : text) {
        if (c == u'.') {
            if (prev == u'.')
                return false;
        } else if (!c.isDigit() || c.unicode() > 127) {
            return false;
        }
        prev = c;
    }
    return true;
}

void appendBytes(QString &out, const QList<int> &bytes)
{
    // No leading dot is written; callers add it and any length prefix.
    for (int i = 0; i < bytes.size(); ++i) {
        if (i)
            out += u'.';
        out += QString::number(bytes[i]);
    }
}

} // namespace

// m_section and m_id are not reset; Load overwrites them.
void CTableDefinition::Clear()
{
    m_sets.clear();
    m_fixedIndex.clear();
    m_filters = {};
    m_create = {};
    m_post = {};
    m_delete = {};
    m_before = {};
    m_columns.clear();
    m_loaded = false;
}

bool CTableDefinition::Load(const QString &section, int id, QString &text, bool readColumns)
{
    // text is set 0's definition and is consumed by parsing. Later sets come from keys idX1, idX2
    // and so on, read up to the first empty one, so a gap ends the list. A syntax error shows the
    // message and returns false with m_loaded still false from Clear.
    Clear();
    m_section = section;
    m_id = id;
    const QString key = QString::number(id);
    auto syntaxError = [] {
        messageBox(nullptr, loadString(15), QString(), MB_OK | MB_ICONSTOP);
        return false;
    };
    if (!ParseColumnSet(0, text))
        return syntaxError();
    for (int n = 1;; ++n) {
        QString further;
        ReadProfileString(section, QStringLiteral("%1X%2").arg(id).arg(n), further);
        if (further.isEmpty())
            break;
        if (!ParseColumnSet(n, further))
            return syntaxError();
    }
    QString value;
    ReadProfileString(section, key + u'I', value);
    m_create = ParsePairs(value);
    ReadProfileString(section, key + u'P', value);
    m_post = ParsePairs(value);
    ReadProfileString(section, key + u'D', value);
    m_delete = ParsePairs(value);
    ReadProfileString(section, key + u'B', value);
    m_before = ParsePairs(value);
    // Without readColumns, m_columns stays empty from Clear.
    if (readColumns) {
        QString headers;
        QString aligns;
        QString widths;
        ReadProfileString(section, key + u'H', headers);
        ReadProfileString(section, key + QStringLiteral("ALIGN"), aligns);
        ReadProfileString(section, key + QStringLiteral("WIDTH"), widths);
        m_columns = ParseColumns(headers, aligns, widths);
    }
    m_loaded = true;
    return true;
}

bool CTableDefinition::ParseColumnSet(int n, QString &text)
{
    // Example: "{a(3), b} c d(5)" gives index objects a and b, a fixed index from
    // EncodeFixedValue(a, 3), column c, and filter d with value 5.
    if (!text.startsWith(u'{'))
        return false;
    skipRun(text, u" {\t");
    if (text.isEmpty())
        return false;
    if (n < 0)
        return false;
    // Sets are stored at index n, growing the vector; a set parsed again replaces its old
    // contents.
    if (size_t(n) >= m_sets.size())
        m_sets.resize(size_t(n) + 1);
    CColumnSet &set = m_sets[size_t(n)];
    set = CColumnSet();

    for (;;) {
        const QString token = takeToken(text, u" (,\t}");
        if (token.isEmpty())
            return false;
        set.m_indexObjects.append(token);
        skipRun(text, u" \t,");
        if (text.isEmpty())
            return false;
        if (text.front() == u'(') {
            // Fixed index values and filters are accepted only in set 0; in any later set they are
            // a syntax error.
            if (n >= 1)
                return false;
            text.remove(0, 1);
            const QString value = takeToken(text, u" \t)");
            if (value.isEmpty())
                return false;
            m_fixedIndex += EncodeFixedValue(token, value);
            skipRun(text, u" \t,)");
        }
        // Without a closing brace the loop takes tokens until the text runs out, which returns
        // false.
        if (!text.isEmpty() && text.front() == u'}')
            break;
    }
    skipRun(text, u" }\t,");

    for (;;) {
        const QString token = takeToken(text, u" (,\t");
        if (token.isEmpty())
            break;
        skipRun(text, u" \t,");
        if (!text.isEmpty() && text.front() == u'(') {
            if (n >= 1)
                return false;
            text.remove(0, 1);
            const QString value = takeToken(text, u" \t,)");
            if (value.isEmpty())
                return false;
            // Filters are kept once for the definition, not per set.
            m_filters.names.append(token);
            m_filters.values.append(value);
            skipRun(text, u" \t,)");
        } else {
            set.m_columnObjects.append(token);
        }
    }
    return true;
}

CNameValueList CTableDefinition::ParsePairs(const QString &value)
{
    CNameValueList list;
    QString text = value;
    // Example: "a(1), b(2)" yields names a and b with values 1 and 2; a trailing name with nothing
    // after it gets an empty value.
    while (!text.isEmpty()) {
        const qsizetype before = text.size();
        list.names.append(takeToken(text, u" \t("));
        skipRun(text, u" \t(");
        list.values.append(takeToken(text, u" \t)"));
        skipRun(text, u" \t),");
        if (text.size() == before) // cannot happen by the sets above; never loop for ever
            break;
    }
    return list;
}

QList<CTableColumn> CTableDefinition::ParseColumns(const QString &headers, const QString &aligns,
                                                   const QString &widths)
{
    QList<CTableColumn> columns;
    QString h = headers;
    QString a = aligns;
    QString w = widths;
    auto item = [](const QString &text) {
        const qsizetype comma = text.indexOf(u',');
        return comma < 0 ? text : text.left(comma);
    };
    // The three comma lists are read in step; an empty header ends the list. Example: headers
    // "Dest,Mask", aligns "RIGHT", widths "100" give Dest right-aligned at 100, then Mask with the
    // default alignment and width 75.
    while (!h.isEmpty()) {
        const QString header = item(h);
        if (header.isEmpty())
            break;
        const QString align = item(a);
        const QString width = item(w);
        h.remove(0, header.size() + 1);
        a.remove(0, std::min(a.size(), align.size() + 1));
        w.remove(0, std::min(w.size(), width.size() + 1));
        CTableColumn c;
        c.header = header;
        c.width = width.isEmpty() ? 75 : leadingInt(width);
        if (align == QLatin1String("RIGHT"))
            c.align = ColumnAlign::Right;
        else if (align == QLatin1String("CENTER"))
            c.align = ColumnAlign::Center;
        columns.append(c);
    }
    return columns;
}

QString CTableDefinition::EncodeFixedValue(const QString &object, const QString &value)
{
    QString out = QStringLiteral(".");
    int size = 0;
    const int type = GetObjectType(object, &size);
    // Types outside this list append the value as written. Note that 16 is absent here though
    // isStringIndexType accepts it.
    if (type != 4 && type != 10 && type != 11 && type != 13 && type != 14) {
        out += value;
        return out;
    }
    QList<int> bytes;
    if (isHexIndexType(type)) {
        QString hex = value;
        // Hex values are read two digits a byte, a variable-length odd one padded with a leading
        // 0, and invalid digits count as 0. Example: "ABC" with size 0 becomes 0A BC, giving
        // ".2.10.188".
        if (size == 0 && hex.size() % 2)
            hex.prepend(u'0');
        for (qsizetype i = 0; i < hex.size(); i += 2) {
            const int hi = std::max(0, hexDigit(hex[i]));
            if (i + 1 < hex.size())
                bytes.append(hi * 16 + std::max(0, hexDigit(hex[i + 1])));
            else
                bytes.append(hi);
        }
    } else {
        // Other types take each character's low byte.
        for (QChar c : value)
            bytes.append(c.unicode() & 0xFF);
    }
    if (size == 0)
        out += QString::number(bytes.size()) + u'.';
    appendBytes(out, bytes);
    return out;
}

int CTableDefinition::DefinedIndexCount() const
{
    // 0 before any set is loaded.
    if (m_sets.empty())
        return 0;
    int n = 0;
    for (const QString &name : m_sets[0].m_indexObjects)
        if (IsObjectDefined(name))
            ++n;
    return n;
}

QStringView CTableDefinition::TakeCell(QStringView &rest)
{
    // The last cell takes all that remains and leaves rest null.
    const qsizetype tab = rest.indexOf(u'\t');
    QStringView cell = tab < 0 ? rest : rest.left(tab);
    rest = tab < 0 ? QStringView() : rest.mid(tab + 1);
    return cell;
}

QString CTableDefinition::EscapeCell(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    AppendEscapedCell(out, raw);
    return out;
}

void CTableDefinition::AppendEscapedCell(QString &out, QStringView raw)
{
    // Most cells hold nothing to escape: a walk appends one per column and row.
    const auto plain = [](QChar c) {
        return c != u'\t' && c != u'\r' && c != u'\n' && c != QChar(0) && c != u'\\';
    };
    // The fast path copies the cell as it is; otherwise each special character becomes the
    // backslash pair UnescapeCell turns back.
    if (std::all_of(raw.begin(), raw.end(), plain)) {
        out += raw;
        return;
    }
    for (QChar c : raw) {
        switch (c.unicode()) {
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case 0: out += QLatin1String("\\0"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default: out += c; break;
        }
    }
}

QString CTableDefinition::UnescapeCell(QStringView cell)
{
    // A backslash before any other character, or at the very end, stays as written.
    if (!cell.contains(u'\\'))
        return cell.toString();
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c != u'\\' || i + 1 >= cell.size()) {
            out += c;
            continue;
        }
        switch (cell[i + 1].unicode()) {
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case 'n': out += u'\n'; break;
        case '0': out += QChar(0); break;
        case '\\': out += u'\\'; break;
        default:
            out += c; // not an escape: both characters stay
            continue;
        }
        ++i;
    }
    return out;
}

QString CTableDefinition::EncodeRowInstance(int set, QStringView &rest,
                                            const CIndexCodecFlags &flags, bool *ok) const
{
    if (ok)
        *ok = false;
    // Returns empty with *ok false for a set that does not exist, and for any empty cell, bad hex
    // digit, value longer than its fixed size, character above 0xFF or non-dotted number.
    if (set < 0 || size_t(set) >= m_sets.size())
        return QString();
    QString instance;
    for (const QString &name : m_sets[size_t(set)].m_indexObjects) {
        const auto def = LookupOidDefinition(name);
        // An index object without an OID definition is copied as ".name" and consumes no cell.
        if (!def || def->oid.isEmpty()) {
            instance += u'.' + name;
            continue;
        }
        const QStringView cell = TakeCell(rest);
        if (cell.isEmpty())
            return QString();
        const int type = def->type;
        const int size = def->size;
        instance += u'.';
        if (isStringIndexType(type)) {
            QList<int> bytes;
            if (isHexIndexType(type)) {
                if (!hexBytes(cell, bytes))
                    return QString();
                // A fixed size left-pads with zero bytes; example: size 4 and "0A0B" give
                // 0.0.10.11.
                if (size > 0) {
                    if (bytes.size() > size)
                        return QString();
                    while (bytes.size() < size)
                        bytes.prepend(0);
                }
            } else {
                for (QChar c : UnescapeCell(cell)) {
                    if (c.unicode() > 0xFF)
                        return QString();
                    bytes.append(c.unicode());
                }
            }
            // Variable length puts the count first; example: "ab" in a non-hex string type gives
            // ".2.97.98".
            if (size == 0)
                instance += QString::number(bytes.size())
                            + (bytes.isEmpty() ? QString() : QStringLiteral("."));
            appendBytes(instance, bytes);
        } else {
            QString value = cell.toString();
            // Type 64 must pass IsDottedQuad; others may first go through ParseValue when the flag
            // asks, then must be dotted numbers.
            if (type == 64) {
                if (!IsDottedQuad(value))
                    return QString();
            } else {
                if (flags.convertIndexOnEncode)
                    ParseValue(*def, value);
                if (!isDottedNumbers(value))
                    return QString();
            }
            instance += value;
        }
    }
    // rest is left just past the last cell used.
    if (ok)
        *ok = !instance.isEmpty();
    return instance;
}

QString CTableDefinition::RowInstance(const QString &rowText, const CIndexCodecFlags &flags) const
{
    QStringView rest(rowText);
    // Cells after those the index objects use are ignored.
    return EncodeRowInstance(0, rest, flags);
}

QString CTableDefinition::DecodeInstance(QStringView instance, const CIndexCodecFlags &flags) const
{
    QString row;
    if (m_sets.empty())
        return row;
    if (instance.startsWith(u'.'))
        instance = instance.mid(1);
    // Ids are consumed left to right, one cell per defined index object; an undefined object skips
    // one id and adds no cell, and once ids run out the remaining objects get empty cells.
    const QList<QStringView> ids = instance.isEmpty() ? QList<QStringView>() : instance.split(u'.');
    qsizetype at = 0;
    bool first = true;
    auto addCell = [&](const QString &cell) {
        if (!first)
            row += u'\t';
        first = false;
        row += cell;
    };
    for (const QString &name : m_sets[0].m_indexObjects) {
        const auto def = LookupOidDefinition(name);
        if (!def || def->oid.isEmpty()) {
            ++at;
            continue;
        }
        const int type = def->type;
        if (at >= ids.size()) {
            addCell(QString());
            continue;
        }
        if (type == 2) {
            QString cell = ids[at++].toString();
            if (flags.formatIntegerIndex)
                FormatValue(*def, cell);
            addCell(EscapeCell(cell));
        } else if (isStringIndexType(type)) {
            qsizetype count = def->size;
            // A fixed size sets the byte count, else the next id does; the count is clamped to the
            // ids left. Example: "3.97.98" gives "ab" instead of reading past the end.
            if (count <= 0)
                count = ids[at++].toLongLong();
            count = std::clamp<qsizetype>(count, 0, ids.size() - at);
            QString cell;
            for (qsizetype i = 0; i < count; ++i) {
                const int byte = int(ids[at++].toULong() & 0xFF);
                // Hex types give two upper-case digits per byte, so 10.188 becomes "0ABC".
                if (isHexIndexType(type))
                    cell += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
                else
                    cell += QChar(byte);
            }
            addCell(isHexIndexType(type) ? cell : EscapeCell(cell));
        } else if (type == 64) {
            QStringList quad;
            // Takes up to four ids; fewer remain only at the end of the instance.
            for (int i = 0; i < 4 && at < ids.size(); ++i)
                quad << ids[at++].toString();
            addCell(quad.join(u'.'));
        } else {
            // Takes every remaining id, so any object after this one gets an empty cell.
            QStringList restIds;
            while (at < ids.size())
                restIds << ids[at++].toString();
            addCell(restIds.join(u'.'));
        }
    }
    return row;
}
