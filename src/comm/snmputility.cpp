/*
 * Converts SNMP values between raw octet strings, held one octet per QChar in its low byte, and
 * the text shown and typed for them. FormatValue turns octets into display text and ParseValue
 * turns text back into octets, both chosen by an OidDefinition's type, size and label list. The
 * per-type helpers in the unnamed namespace do the work for both. Beside these sit IPv4
 * dotted-quad and MAC text checks and the arithmetic between an upstream index and its slot and
 * channel.
 */
#include "comm/snmputility.h"

#include "platform/chartext.h"
#include "platform/numtext.h"

#include <QStringList>
#include <algorithm>

namespace {

// No SNMP value is longer; a larger size in the dictionary would only make padding run away.
constexpr int kMaxOctets = 65535;

using chartext::hexValue;
using chartext::isBlank;
using chartext::isDigit;

unsigned octet(QChar c)
{
    // Only the low eight bits of the character count, so a character above 0xFF gives just its low
    // byte.
    return c.unicode() & 0xFFu;
}

QString hexPair(unsigned v)
{
    // Always two uppercase digits from the low byte of v: 0xAB gives "AB", 0x5 gives "05".
    static const char digits[] = "0123456789ABCDEF";
    QString s(2, Qt::Uninitialized);
    s[0] = QLatin1Char(digits[(v >> 4) & 0xF]);
    s[1] = QLatin1Char(digits[v & 0xF]);
    return s;
}

// count must not exceed octets.size(); each caller clamps it to that first.
QString hexOf(const QString &octets, qsizetype count)
{
    QString s;
    s.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        s += hexPair(octet(octets[i]));
    return s;
}

int conversionSize(const OidDefinition &d)
{
    // A size of zero or below means the type has no fixed length; anything over kMaxOctets is cut
    // to it.
    return std::clamp(d.size, 0, kMaxOctets);
}

void padWithZeros(QString &text, int size)
{
    if (size <= 0 || text.size() >= 2 * size)
        return;
    // Rounds the shortfall up to whole pairs: "AB" with size 3 lacks 4 characters, so two "00"
    // pairs give "0000AB".
    const qsizetype pairs = (2 * size - text.size() + 1) / 2;
    text.prepend(QString(pairs * 2, QLatin1Char('0')));
}

QString formatDate(const QString &v)
{
    if (v.isEmpty())
        return v;
    // Fewer than four octets cannot hold year, month and day, so they are shown as hex instead.
    if (v.size() < 4)
        return hexOf(v, v.size());
    // The year is two octets, low one first: octets 0x01 0x02 make year 0x0201, which is 513.
    const unsigned year = octet(v[0]) | (octet(v[1]) << 8);
    return QStringLiteral("%1/%2/%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(octet(v[2]), 2, 10, QLatin1Char('0'))
        .arg(octet(v[3]), 2, 10, QLatin1Char('0'));
}

QString formatAddressAndMask(const QString &v)
{
    QString s;
    const qsizetype n = std::min<qsizetype>(v.size(), 8);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            s += i == 4 ? QLatin1Char('/') : QLatin1Char('.');
        s += QString::number(octet(v[i]));
    }
    return s;
}

QString formatTicks(const QString &v)
{
    if (v.isEmpty())
        return v;
    const quint32 t = quint32(leadingNumberWrapped(v));
    // t counts hundredths of a second, and hours are not wrapped at a day. For 366100: hours
    // 366100/360000=1, minutes 61%60=1, seconds 3661%60=1, giving "1:1:1" with no zero padding.
    return QStringLiteral("%1:%2:%3").arg(t / 360000).arg((t / 6000) % 60).arg((t / 100) % 60);
}

QString formatMac(const QString &v, int size)
{
    // A positive size limits the octets shown to that many; otherwise every octet is shown.
    const qsizetype n = size > 0 ? std::min<qsizetype>(v.size(), size) : v.size();
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        s += hexPair(octet(v[i]));
        // For six octets this gives "AA-BB-CC-DD-EE-FF": a dash follows every pair except the
        // sixth.
        if (i != 5)
            s += QLatin1Char('-');
    }
    padWithZeros(s, size);
    return s;
}

QString formatLabelOctets(const OidDefinition &d, const QString &v)
{
    QString s;
    if (!d.hasList)
        return s;
    // Each octet's hex pair is looked up among the list's values, and the matching label is added;
    // an octet that matches no item adds nothing.
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QString h = hexPair(octet(v[i]));
        for (const OidEnumItem &item : d.list) {
            if (item.value == h) {
                s += item.label;
                if (i != v.size() - 1)
                    s += QLatin1Char(',');
                break;
            }
        }
    }
    return s;
}

QString hexToOctets(QString t, int size)
{
    // An odd count gets a leading '0' so the pairs line up: "ABC" becomes "0ABC", octets 0x0A and
    // 0xBC.
    if (t.size() % 2)
        t.prepend(QLatin1Char('0'));
    padWithZeros(t, size);
    QString out(t.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(ushort(unsigned(HexToInt(t.mid(i * 2, 2))) & 0xFFu));
    return out;
}

QString parseDate(const QString &t, int size)
{
    if (t.isEmpty())
        return t;
    // A missing slash leaves month or day at 0, and the year is the leading number of the whole
    // text.
    const int first = int(t.indexOf(QLatin1Char('/')));
    const int second = first >= 0 ? int(t.indexOf(QLatin1Char('/'), first + 1)) : -1;
    const unsigned year = unsigned(leadingNumber(t));
    const unsigned month = first >= 0 ? unsigned(leadingNumber(QStringView(t).mid(first + 1))) : 0;
    const unsigned day = second >= 0 ? unsigned(leadingNumber(QStringView(t).mid(second + 1))) : 0;
    // The year goes low octet first, the reverse of formatDate. The rest of the 11 octets are four
    // zeros, '+' and two zeros, and only the first size of them are kept: "513/2/3" with size 4
    // gives 0x01 0x02 0x02 0x03.
    const unsigned char all[11] = {static_cast<unsigned char>(year & 0xFF),
                                   static_cast<unsigned char>((year >> 8) & 0xFF),
                                   static_cast<unsigned char>(month),
                                   static_cast<unsigned char>(day),
                                   0,
                                   0,
                                   0,
                                   0,
                                   '+',
                                   0,
                                   0};
    QString out;
    SetStringBytes(out, all, std::clamp(size, 0, 11));
    return out;
}

QString parseAddressAndMask(const QString &t)
{
    unsigned char all[8] = {};
    int i = 0;
    qsizetype p = 0;
    // Reads up to eight numbers split by '.' or '/'; numbers not given stay zero, so the result is
    // always eight octets.
    while (i < 8) {
        all[i++] = static_cast<unsigned char>(leadingNumber(QStringView(t).mid(p)) & 0xFF);
        qsizetype next = p;
        while (next < t.size() && t[next] != QLatin1Char('.') && t[next] != QLatin1Char('/'))
            ++next;
        if (next >= t.size())
            break;
        p = next + 1;
    }
    QString out;
    SetStringBytes(out, all, 8);
    return out;
}

QString parseTicks(const QString &t)
{
    if (t.isEmpty())
        return t;
    const QStringList parts = t.split(QLatin1Char(':'));
    // Modulo 2^64: the edit does not bound the hours, and any typed number must not overflow.
    auto part = [&](int i) {
        return i < parts.size() ? leadingNumberWrapped(parts[i]) : quint64(0);
    };
    // Hours, minutes and seconds become hundredths, and missing parts count as 0: "1:1:1" gives
    // 360000+6000+100=366100.
    return QString::number(qint64(part(0) * 360000u + part(1) * 6000u + part(2) * 100u));
}

// The reverse of the DateAndTime display "d/m/y , h:m:s": eight octets, year first (network order).
QString parseDateAndTime(const QString &t)
{
    long long n[6] = {};
    int count = 0;
    // Non-digits only separate the runs of digits, which are read in the order day, month, year,
    // hour, minute, second.
    for (qsizetype p = 0; p < t.size() && count < 6;) {
        if (!isDigit(t[p])) {
            ++p;
            continue;
        }
        n[count++] = leadingNumber(QStringView(t).mid(p));
        while (p < t.size() && isDigit(t[p]))
            ++p;
    }
    // Text without any digit is returned as it is, not as octets.
    if (count == 0)
        return t;
    // Unlike OID_DATE the year goes high octet first, and the eighth octet is always 0.
    const long long year = n[2];
    const unsigned char all[8] = {static_cast<unsigned char>((year >> 8) & 0xFF),
                                  static_cast<unsigned char>(year & 0xFF),
                                  static_cast<unsigned char>(n[1]),
                                  static_cast<unsigned char>(n[0]),
                                  static_cast<unsigned char>(n[3]),
                                  static_cast<unsigned char>(n[4]),
                                  static_cast<unsigned char>(n[5]),
                                  0};
    QString out;
    SetStringBytes(out, all, 8);
    return out;
}

} // namespace

void FormatValue(const OidDefinition &d, QString &value)
{
    // Without an OID or a type the value is left untouched.
    if (d.oid.isEmpty() || !d.hasType)
        return;
    switch (d.type) {
    case OID_DOTTED_OCTETS: OctetsToDotted(QString(value), value); break;
    case OID_HEX_OCTETS: {
        const int size = conversionSize(d);
        // With a positive size only the first size octets are shown, and a shorter value is padded
        // with leading zeros up to size octets.
        QString s = hexOf(value, size > 0 ? std::min<qsizetype>(value.size(), size) : value.size());
        padWithZeros(s, size);
        value = s;
        break;
    }
    case OID_DATE: value = formatDate(value); break;
    case OID_ADDRESS_MASK: value = formatAddressAndMask(value); break;
    case OID_TIME: value = formatTicks(value); break;
    case OID_UNSIGNED: value = QString::number(quint32(leadingNumberWrapped(value))); break;
    case OID_LABEL_OCTETS: value = formatLabelOctets(d, value); break;
    case OID_MAC: value = formatMac(value, conversionSize(d)); break;
    case OID_DATE_AND_TIME:
        // Fewer than eight octets are shown as plain hex. Otherwise the hex text of every octet is
        // decoded field by field.
        if (value.size() < 8)
            value = hexOf(value, value.size());
        else
            FormatDateAndTime(hexOf(value, value.size()), value);
        break;
    default: break;
    }
    // The label list applies after the type's formatting, so it matches the formatted text.
    if (d.hasList)
        value = EnumValueToLabel(d.list, value);
}

void ParseValue(const OidDefinition &d, QString &value)
{
    if (d.oid.isEmpty() || !d.hasType)
        return;
    // Labels are turned back into values before the type conversion, the reverse of FormatValue's
    // order.
    if (d.hasList) {
        if (d.type == OID_LABEL_OCTETS) {
            QString values;
            // Each comma-separated label is trimmed of blanks and replaced by its item's hex
            // value; a label not in the list is dropped.
            for (const QString &part : value.split(QLatin1Char(','))) {
                qsizetype b = 0, e = part.size();
                while (b < e && isBlank(part[b]))
                    ++b;
                while (e > b && isBlank(part[e - 1]))
                    --e;
                const QString label = part.mid(b, e - b);
                for (const OidEnumItem &item : d.list) {
                    if (item.label == label) {
                        values += item.value;
                        break;
                    }
                }
            }
            value = values;
        } else {
            value = EnumLabelToValue(d.list, value);
        }
    }
    switch (d.type) {
    case OID_DOTTED_OCTETS: DottedToOctets(QString(value), value); break;
    case OID_HEX_OCTETS:
    case OID_LABEL_OCTETS: value = hexToOctets(value, conversionSize(d)); break;
    case OID_DATE: value = parseDate(value, d.size); break;
    case OID_ADDRESS_MASK: value = parseAddressAndMask(value); break;
    case OID_TIME: value = parseTicks(value); break;
    // Both '-' and ':' separators are accepted by removing them before the hex is read.
    case OID_MAC: {
        QString t = value;
        t.remove(QLatin1Char('-'));
        t.remove(QLatin1Char(':'));
        value = hexToOctets(t, conversionSize(d));
        break;
    }
    case OID_DATE_AND_TIME: value = parseDateAndTime(value); break;
    default: break;
    }
}

void FormatObjectValue(const QString &name, QString &value)
{
    FormatValue(*LookupOidDefinition(name), value);
}

void ParseObjectValue(const QString &name, QString &value)
{
    ParseValue(*LookupOidDefinition(name), value);
}

void SetStringBytes(QString &out, const unsigned char *octets, int count)
{
    // A null pointer or a count of zero or below gives an empty string.
    if (!octets || count <= 0) {
        out.clear();
        return;
    }
    out = QString(count, Qt::Uninitialized);
    QChar *d = out.data();
    for (int i = 0; i < count; ++i)
        d[i] = QChar(ushort(octets[i]));
}

void OctetsToDotted(const QString &octets, QString &text)
{
    QString s;
    s.reserve(octets.size() * 4);
    for (qsizetype i = 0; i < octets.size(); ++i) {
        if (i > 0)
            s += QLatin1Char('.');
        s += QString::number(octet(octets[i]));
    }
    text = s;
}

void DottedToOctets(const QString &text, QString &octets)
{
    QString out;
    if (!text.isEmpty()) {
        for (const QStringView part : QStringView(text).split(QLatin1Char('.')))
            out += QChar(ushort(leadingNumberWrapped(part) & 0xFFu));
    }
    octets = out;
}

int HexToInt(const QString &text)
{
    unsigned v = 0;
    // Reading stops at the first non-hex character: "ABG" gives 0xAB. Past eight digits the high
    // bits shift out.
    for (const QChar c : text) {
        const int d = hexValue(c);
        if (d < 0)
            break;
        v = (v << 4) | unsigned(d);
    }
    return int(v);
}

void FormatDateAndTime(const QString &hex, QString &text)
{
    // Year in four digits, then month, day, hour, minute, second in two; blanks before a field skipped.
    static const int widths[6] = {4, 2, 2, 2, 2, 2};
    int f[6] = {};
    qsizetype p = 0;
    for (int i = 0; i < 6; ++i) {
        while (p < hex.size() && hex[p].isSpace())
            ++p;
        int digits = 0;
        int v = 0;
        // Each field reads at most its width in hex digits, and a field with no digits ends the
        // reading, leaving the later fields 0. From "0201020300000000" come year 0x0201=513, month
        // 2 and day 3, shown as "3/2/513 , 0:0:0 " with its trailing space.
        while (digits < widths[i] && p < hex.size() && hexValue(hex[p]) >= 0) {
            v = v * 16 + hexValue(hex[p++]);
            ++digits;
        }
        if (digits == 0)
            break;
        f[i] = v;
    }
    text = QStringLiteral("%1/%2/%3 , %4:%5:%6 ")
               .arg(f[2])
               .arg(f[1])
               .arg(f[0])
               .arg(f[3])
               .arg(f[4])
               .arg(f[5]);
}

bool ParseDottedQuad(QStringView text, quint8 (&octets)[4])
{
    int part = 0;
    int digits = 0;
    unsigned value = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char('.')) {
            if (digits == 0 || part == 4)
                return false;
            octets[part++] = quint8(value);
            digits = 0;
            value = 0;
            continue;
        }
        if (!isDigit(text[i]) || ++digits > 3)
            return false;
        value = value * 10 + unsigned(text[i].unicode() - u'0');
        if (value > 255)
            return false;
    }
    return part == 4;
}

int IsDottedQuad(const QString &text)
{
    quint8 octets[4];
    return ParseDottedQuad(text, octets) ? 1 : 0;
}

int CheckIpAddress(const QString &text)
{
    return IsDottedQuad(text) ? 0 : -1;
}

int CheckOptionalIpAddress(const QString &text)
{
    return text.isEmpty() ? 0 : CheckIpAddress(text);
}

int IsHexText(const QString &text)
{
    // Colons are let through with the hex digits, and empty text passes.
    for (const QChar c : text)
        if (hexValue(c) < 0 && c != QLatin1Char(':'))
            return 0;
    return 1;
}

int IsMacAddressText(const QString &text)
{
    const QList<QStringView> groups = QStringView(text).split(QLatin1Char(':'));
    if (groups.size() != 6)
        return 0;
    // Each of the six groups must be non-empty hex, but its length is not checked.
    for (const QStringView g : groups) {
        if (g.isEmpty())
            return 0;
        for (const QChar c : g)
            if (hexValue(c) < 0)
                return 0;
    }
    return 1;
}

void OctetsToIpText(const QString &octets, QString &text)
{
    // Only exactly four octets make an address; anything else clears the text.
    if (octets.size() != 4) {
        text.clear();
        return;
    }
    OctetsToDotted(octets, text);
}

void IpTextToOctets(const QString &text, QString &octets)
{
    quint8 bytes[4];
    if (!ParseDottedQuad(text, bytes)) {
        octets.clear();
        return;
    }
    SetStringBytes(octets, bytes, 4);
}

// 64-bit arithmetic: an index read from a device can be anything.
int UpstreamIndexFromSlotChannel(int slot, int channel)
{
    // A slot below 1 counts as 1 and a channel below 0 as 0: slot 2, channel 3 gives 4*2+3+1=12.
    return int(4LL * std::max(slot, 1) + std::max(channel, 0) + 1);
}

int SlotFromUpstreamIndex(int index)
{
    // Indexes count from 5 in groups of four, and a remainder of 0 closes the group: index 9 gives
    // slot 1, index 10 gives slot 2.
    const long long q = (static_cast<long long>(index) - 5) / 4;
    const long long r = (static_cast<long long>(index) - 5) % 4;
    return int(r == 0 ? q : q + 1);
}

int ChannelFromUpstreamIndex(int index)
{
    const long long r = (static_cast<long long>(index) - 5) % 4;
    // A remainder of 0 is channel 4: index 9 gives channel 4, index 10 gives channel 1.
    return int(r == 0 ? 4 : r);
}
