/*
 * Builds and reads the bindings of one PDU. A binding is added only when its dotted OID parses
 * within the sub-identifier bounds and its value fits the syntax: a decimal number in range, a
 * dotted quad, an OID, octets within a length limit or hexadecimal text. The value is cut to the
 * given length before the check. The reading accessors give empty results for indexes out of
 * range.
 */
#include "comm/snmppdu.h"

#include "comm/snmputility.h"
#include "platform/chartext.h"

#include <limits>

namespace {

QByteArray trimmed(const QByteArray &v)
{
    return v.trimmed();
}

// Digits only after trimming, with no sign; more than 20 characters is refused before the loop,
// leading zeros included. The overflow test runs before each step: for "18446744073709551616", v
// is 1844674407370955161 at the last digit 6, above (max - 6) / 10 = 1844674407370955160, so it
// fails.
bool parseUnsigned(const QByteArray &text, std::uint64_t max, std::uint64_t &out)
{
    const QByteArray t = trimmed(text);
    if (t.isEmpty() || t.size() > 20)
        return false;
    std::uint64_t v = 0;
    for (char c : t) {
        if (!chartext::isDigit(c))
            return false;
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    if (v > max)
        return false;
    out = v;
    return true;
}

// The sign is optional; a negative magnitude may reach 2147483648 and a positive one 2147483647,
// so "-2147483648" fits and "2147483648" does not.
bool parseInteger32(const QByteArray &text)
{
    QByteArray t = trimmed(text);
    bool negative = false;
    if (!t.isEmpty() && (t.at(0) == '-' || t.at(0) == '+')) {
        negative = t.at(0) == '-';
        t.remove(0, 1);
    }
    std::uint64_t v = 0;
    if (!parseUnsigned(t, negative ? 2147483648ULL : 2147483647ULL, v))
        return false;
    return true;
}

// Hex digits and colons only; an empty text passes.
bool isHexText(const QByteArray &text)
{
    for (char c : text)
        if (!chartext::isHexDigit(c) && c != ':')
            return false;
    return true;
}

} // namespace

// One leading dot is dropped. The loop runs to i == n so that the last sub-identifier is stored
// like the others: "1.3.6" gives 3, while "1..3", "1.3." and "1" give -1 (an empty part, or fewer
// than two parts).
int CSnmp_pdu::ParseOid(QStringView view, std::uint32_t (&out)[SNMP_MAX_OID_LEN])
{
    if (view.startsWith(u'.'))
        view = view.mid(1);
    if (view.isEmpty())
        return -1;
    int count = 0;
    std::uint64_t current = 0;
    int digits = 0;
    const QChar *p = view.data();
    const qsizetype n = view.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || p[i] == u'.') {
            if (digits == 0 || count >= SNMP_MAX_OID_LEN)
                return -1;
            out[count++] = std::uint32_t(current);
            current = 0;
            digits = 0;
            continue;
        }
        const char16_t c = p[i].unicode();
        if (!chartext::isDigit(c))
            return -1;
        current = current * 10 + std::uint64_t(c - u'0');
        // The digit limit also refuses zero-padded parts, such as eleven digits worth 1; the value
        // limit keeps each part within 32 bits.
        if (++digits > 10 || current > 0xFFFFFFFFULL)
            return -1;
    }
    return count >= 2 ? count : -1;
}

bool CSnmp_pdu::ParseOid(const QString &text, QVector<std::uint32_t> &out)
{
    std::uint32_t ids[SNMP_MAX_OID_LEN];
    const int count = ParseOid(QStringView(text), ids);
    // out is emptied even on failure.
    out.clear();
    if (count < 0)
        return false;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.push_back(ids[i]);
    return true;
}

bool CSnmp_pdu::ValueFitsSyntax(const QByteArray &value, int syntax)
{
    std::uint64_t v = 0;
    // A NULL binding fits whatever it carries; an unknown syntax never fits.
    switch (syntax) {
    case SNMP_SYNTAX_NULL: return true;
    case SNMP_SYNTAX_INT: return parseInteger32(value);
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: return parseUnsigned(value, 0xFFFFFFFFULL, v);
    case SNMP_SYNTAX_CNTR64:
        return parseUnsigned(value, std::numeric_limits<std::uint64_t>::max(), v);
    case SNMP_SYNTAX_IPADDR: {
        quint8 octets[4];
        return ParseDottedQuad(QString::fromLatin1(value), octets);
    }
    case SNMP_SYNTAX_OID: {
        std::uint32_t ids[SNMP_MAX_OID_LEN];
        return ParseOid(QString::fromLatin1(value), ids) >= 0;
    }
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE: return value.size() <= SNMP_MAX_VALUE_LEN;
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_NSAPADDR: return value.size() <= 2 * SNMP_MAX_VALUE_LEN && isHexText(value);
    default: return false;
    }
}

int CSnmp_pdu::AddToVbItem(const QString &oid, const QString &value, int syntax)
{
    // Wire values are held one octet per character; anything beyond Latin-1 is no octet.
    for (QChar c : value)
        if (c.unicode() > 0xFF)
            return 0;
    const QByteArray bytes = value.toLatin1();
    return AddToVbItem(oid, bytes, syntax, int(bytes.size()));
}

int CSnmp_pdu::AddToVbItem(const QString &oid, const QByteArray &value, int syntax, int length)
{
    // Refused: a negative length, a length beyond the bytes given, or a PDU already holding
    // SNMP_MAX_VARBINDS bindings.
    if (length < 0 || length > value.size() || m_varbinds.size() >= SNMP_MAX_VARBINDS)
        return 0;
    std::uint32_t ids[SNMP_MAX_OID_LEN];
    if (ParseOid(QStringView(oid), ids) < 0)
        return 0;
    Varbind vb;
    vb.oid = oid.startsWith(u'.') ? oid.mid(1) : oid;
    vb.syntax = syntax;
    // A NULL binding keeps an empty value whatever was passed, and the syntax check runs on the
    // cut value.
    if (syntax != SNMP_SYNTAX_NULL)
        vb.value = value.left(length);
    if (!ValueFitsSyntax(vb.value, syntax))
        return 0;
    m_varbinds.push_back(vb);
    return 1;
}

QString CSnmp_pdu::GetVbItemOid(int index) const
{
    return index >= 0 && index < m_varbinds.size() ? m_varbinds[index].oid : QString();
}

QByteArray CSnmp_pdu::GetVbItemValue(int index) const
{
    return index >= 0 && index < m_varbinds.size() ? m_varbinds[index].value : QByteArray();
}

int CSnmp_pdu::GetVbItemDataLength(int index) const
{
    return index >= 0 && index < m_varbinds.size() ? int(m_varbinds[index].value.size()) : 0;
}

int CSnmp_pdu::GetVbItemSyntax(int index) const
{
    return index >= 0 && index < m_varbinds.size() ? m_varbinds[index].syntax : 0;
}

void CSnmp_pdu::SetErrors(int status, int index, int libraryCode)
{
    m_errStat = status;
    m_errIndex = index;
    m_errComm = libraryCode;
}
