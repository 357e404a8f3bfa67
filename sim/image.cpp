/*
 * Builds the device image from the line-based image format and generates card, upstream and modem
 * rows. load hands each line to addLine, which handles a leading ROWSTATUS, DEFAULT or INVALIDROW
 * keyword, or parses OID, type and value through parseValue into objects or defaults. Values are
 * kept as raw bytes in the layout net-snmp uses in a varbind, and valueText writes them back as
 * text that parseValue reads again. The generators erase whole table ranges and refill them,
 * relying on SNMP ordering to keep each table's cells contiguous after its entry OID. The row
 * helpers map a cell to its row through the registered RowStatus and INVALIDROW columns.
 */
#include "image.h"

#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace ctvsim {

namespace {

// Limit applied to every OCTETSTR value after quoting or hex decoding; it matches the error text
// in parseValue.
constexpr size_t kMaxStringValue = 65535;

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word.
std::string_view nextWord(std::string_view &s)
{
    s = trim(s);
    // On return, s starts at the following word; a blank s yields an empty word and stays empty.
    size_t end = 0;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])))
        ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    s = trim(s);
    return word;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

template <typename T> bool parseNumber(std::string_view text, T &out)
{
    // from_chars refuses a sign of '+', so a '+' is dropped when a digit follows; "+" alone or
    // "+-1" still fails.
    if (text.size() > 1 && text.front() == '+' && std::isdigit(static_cast<unsigned char>(text[1])))
        text.remove_prefix(1);
    const char *end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    // The whole text must be consumed, so "12x" fails, and a value out of range for T fails
    // through ec.
    return !text.empty() && ec == std::errc() && p == end;
}

// Colons, spaces and tabs between digits are skipped, so "de:ad be" gives three bytes. An odd
// digit count or a non-hex character fails with out left unchanged, because out is only cleared
// after the checks pass.
bool parseHex(std::string_view text, std::string &out)
{
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == ' ' || c == '\t')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        digits += c;
    }
    if (digits.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return true;
}

// The cells of modem i, column by column (DOCS-IF-MIB docsIfCmtsCmStatusEntry).
std::vector<std::pair<oid, Object>> modemCells(unsigned i)
{
    // Locally administered MACs and 10.1.0.0/16 upward keep generated modems apart from real ones.
    const std::string mac = {'\x02', '\x00', '\x00', static_cast<char>((i >> 16) & 0xff),
                             static_cast<char>((i >> 8) & 0xff), static_cast<char>(i & 0xff)};
    // For example, i = 300 gives 10.1.1.44.
    const unsigned ip = (10u << 24) + (1u << 16) + i;
    const std::string ipBytes = {static_cast<char>(ip >> 24), static_cast<char>((ip >> 16) & 0xff),
                                 static_cast<char>((ip >> 8) & 0xff), static_cast<char>(ip & 0xff)};
    // Column 5 cycles through ifIndex 6..21, so i = 17 returns to 6. Column 6 ranges from -30 to
    // 30. Every tenth modem has 2 in column 9 and the others have 6. All other cells are
    // read-only.
    return {
        {2, bytesObject(ASN_OCTET_STR, mac)},
        {3, bytesObject(ASN_IPADDRESS, ipBytes)},
        {4, integerObject(2)},
        // Upstream ifIndex 6..21: slots 1 to 4, channels 1 to 4.
        {5, integerObject(6 + static_cast<long>((i - 1) % 16))},
        {6, integerObject(static_cast<long>((i * 7) % 61) - 30)},
        {7, unsignedObject(ASN_GAUGE, 1000 + i % 500)},
        {9, integerObject(i % 10 == 0 ? 2 : 6, true)}, // writable: a modem can be moved by hand
        {10, unsignedObject(ASN_COUNTER, i * 1000ul)},
        {11, unsignedObject(ASN_COUNTER, i % 100)},
        {12, unsignedObject(ASN_COUNTER, i % 7)},
        {13, integerObject(300 + static_cast<long>(i % 60))},
    };
}

} // namespace

// The leading dot is optional. Each arc must be unsigned decimal that fits in 32 bits, so an empty
// arc as in "1..2" or after a trailing dot fails, as does more than MAX_OID_LEN arcs. On failure
// out may hold the arcs read so far.
bool parseOid(std::string_view text, Oid &out)
{
    out.clear();
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    while (true) {
        size_t dot = text.find('.');
        std::string_view arc = text.substr(0, dot);
        unsigned long v = 0;
        // The explicit '+' test is needed because parseNumber itself accepts a leading '+'.
        if (arc.empty() || arc.front() == '+' || !parseNumber(arc, v) || v > 0xffffffffUL)
            return false;
        out.push_back(static_cast<oid>(v));
        if (out.size() > MAX_OID_LEN)
            return false;
        if (dot == std::string_view::npos)
            return true;
        text.remove_prefix(dot + 1);
    }
}

std::string oidText(const Oid &o)
{
    // Each arc is preceded by a dot: {1, 3, 6} gives ".1.3.6", and an empty OID gives "".
    std::string s;
    for (oid arc : o) {
        s += '.';
        s += std::to_string(arc);
    }
    return s;
}

bool OidLess::operator()(const Oid &a, const Oid &b) const
{
    // Arcs are compared in turn and a prefix sorts before its extensions, so an entry OID's cells
    // directly follow it. The lower_bound scans in this file depend on this.
    return snmp_oid_compare(a.data(), a.size(), b.data(), b.size()) < 0;
}

bool startsWith(const Oid &o, const Oid &prefix)
{
    // An OID counts as starting with itself.
    return o.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), o.begin());
}

long integerOf(const Object &value)
{
    long v = 0;
    // Only an INTEGER of exactly sizeof(long) bytes is read; a stored 0 and a non-integer both
    // give 0.
    if (value.type == ASN_INTEGER && value.raw.size() == sizeof v)
        std::memcpy(&v, value.raw.data(), sizeof v);
    return v;
}

Object integerObject(long v, bool writable)
{
    Object o;
    o.type = ASN_INTEGER;
    // raw holds the long's native bytes, the layout integerOf and valueText copy back.
    o.raw.assign(reinterpret_cast<const char *>(&v), sizeof v);
    o.writable = writable;
    return o;
}

Object unsignedObject(u_char type, unsigned long v)
{
    Object o;
    o.type = type;
    o.raw.assign(reinterpret_cast<const char *>(&v), sizeof v);
    // The result is read-only; callers that need a writable value set the flag afterwards.
    return o;
}

Object bytesObject(u_char type, const std::string &bytes)
{
    Object o;
    o.type = type;
    o.raw = bytes;
    return o;
}

std::string valueText(const Object &value)
{
    const std::string &raw = value.raw;
    switch (value.type) {
    case ASN_INTEGER: {
        long v = 0;
        // At most sizeof(long) bytes are copied into a zeroed value, so a short raw does not
        // overrun.
        std::memcpy(&v, raw.data(), std::min(raw.size(), sizeof v));
        return std::to_string(v);
    }
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS: {
        unsigned long v = 0;
        std::memcpy(&v, raw.data(), std::min(raw.size(), sizeof v));
        return std::to_string(v);
    }
    case ASN_IPADDRESS: {
        char text[INET_ADDRSTRLEN] = "";
        in_addr a{};
        // The address bytes are in network order, as parseValue and addressModems store them.
        std::memcpy(&a, raw.data(), std::min(raw.size(), sizeof a));
        inet_ntop(AF_INET, &a, text, sizeof text);
        return text;
    }
    case ASN_OBJECT_ID: {
        Oid o(raw.size() / sizeof(oid));
        std::memcpy(o.data(), raw.data(), o.size() * sizeof(oid));
        // The leading dot is dropped, which parseOid accepts either way.
        return o.empty() ? std::string() : oidText(o).substr(1);
    }
    default:
        break;
    }
    // Anything with a control or non-ASCII byte becomes hex, so bytes 02 00 print as "0x0200" and
    // parseHex reads them back.
    const bool printable = std::all_of(raw.begin(), raw.end(), [](char c) { return c >= ' ' && c < 0x7f; });
    if (!printable) {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex = "0x";
        for (unsigned char c : raw)
            hex += {digits[c >> 4], digits[c & 15]};
        return hex;
    }
    // Quoting preserves text that trim would cut, text starting with a quote, and text that would
    // otherwise read as hex. For example, the text 0xff prints as "0xff", and an empty string
    // prints as "".
    if (raw.empty() || raw.front() == ' ' || raw.back() == ' ' || raw.front() == '"' || raw.starts_with("0x")
        || raw.starts_with("0X"))
        return '"' + raw + '"';
    return raw;
}

bool parseValue(std::string_view type, std::string_view text, Object &out, std::string &error)
{
    text = trim(text);
    if (equalsNoCase(type, "INTEGER")) {
        long v = 0;
        // The value is stored as a long but limited to the 32-bit signed range.
        if (!parseNumber(text, v) || v < INT32_MIN || v > INT32_MAX) {
            error = "bad INTEGER value '" + std::string(text) + "'";
            return false;
        }
        out = integerObject(v);
        return true;
    }
    struct Unsigned { const char *name; u_char type; };
    for (const Unsigned &u : {Unsigned{"COUNTER", ASN_COUNTER}, Unsigned{"GAUGE", ASN_GAUGE},
                              Unsigned{"TIMETICKS", ASN_TIMETICKS}}) {
        if (!equalsNoCase(type, u.name))
            continue;
        unsigned long v = 0;
        // A leading '-' is refused outright, and values above 32 bits are rejected even where
        // unsigned long is wider.
        if (text.starts_with('-') || !parseNumber(text, v) || v > 0xffffffffUL) {
            error = "bad " + std::string(u.name) + " value '" + std::string(text) + "'";
            return false;
        }
        out = unsignedObject(u.type, v);
        return true;
    }
    if (equalsNoCase(type, "OCTETSTR")) {
        std::string bytes;
        // A quoted value is taken verbatim between the quotes, with no escapes; inner quotes stay
        // in the string.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            bytes = text.substr(1, text.size() - 2);
        } else if (text.starts_with("0x") || text.starts_with("0X")) {
            if (!parseHex(text.substr(2), bytes)) {
                error = "bad hexadecimal OCTETSTR value '" + std::string(text) + "'";
                return false;
            }
        } else {
            // Bare text arrives already trimmed, so outer blanks are kept only in the quoted form.
            bytes = text;
        }
        if (bytes.size() > kMaxStringValue) {
            error = "OCTETSTR value longer than 65535 bytes";
            return false;
        }
        out = bytesObject(ASN_OCTET_STR, bytes);
        return true;
    }
    if (equalsNoCase(type, "OID")) {
        Oid value;
        if (!parseOid(text, value)) {
            error = "bad OID value '" + std::string(text) + "'";
            return false;
        }
        // The OID is stored as its array of oid values, the layout valueText copies back.
        out = bytesObject(ASN_OBJECT_ID, std::string(reinterpret_cast<const char *>(value.data()),
                                                     value.size() * sizeof(oid)));
        return true;
    }
    if (equalsNoCase(type, "IPADDR")) {
        in_addr a{};
        // Only dotted-quad IPv4 text is accepted; the four bytes stay in network order.
        if (inet_pton(AF_INET, std::string(text).c_str(), &a) != 1) {
            error = "bad IPADDR value '" + std::string(text) + "'";
            return false;
        }
        out = bytesObject(ASN_IPADDRESS, std::string(reinterpret_cast<const char *>(&a), 4));
        return true;
    }
    // Each type name is compared ignoring case, so "gauge" works as well as "GAUGE".
    error = "unknown type '" + std::string(type) + "'";
    return false;
}

bool Image::addLine(std::string_view line, std::string &error)
{
    // Blank lines and lines starting with '#' are accepted and add nothing.
    std::string_view rest = trim(line);
    if (rest.empty() || rest.front() == '#')
        return true;
    std::string_view first = nextWord(rest);
    const bool isRowStatus = equalsNoCase(first, "ROWSTATUS");
    const bool isDefault = equalsNoCase(first, "DEFAULT");
    const bool isInvalidRow = equalsNoCase(first, "INVALIDROW");
    // After a keyword, the OID is the following word.
    if (isRowStatus || isDefault || isInvalidRow)
        first = nextWord(rest);
    Oid name;
    if (!parseOid(first, name)) {
        error = "bad OID '" + std::string(first) + "'";
        return false;
    }
    // Every name must lie strictly below .1.3.6.1; that OID itself is refused.
    if (!startsWith(name, kServedRoot) || name.size() == kServedRoot.size()) {
        error = "OID " + oidText(name) + " does not lie under .1.3.6.1";
        return false;
    }
    if (isInvalidRow) {
        const std::string value(nextWord(rest));
        char *end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        // Exactly one integer must follow the column, with nothing after it.
        if (value.empty() || *end != '\0' || !rest.empty()) {
            error = "INVALIDROW needs a column and one integer value";
            return false;
        }
        // At least two arcs beyond the root are required, since the entry is taken as the column
        // less its last arc.
        if (name.size() < kServedRoot.size() + 2) {
            error = "INVALIDROW column " + oidText(name) + " is no table column";
            return false;
        }
        invalidRowColumns.emplace_back(name, number);
        return true;
    }
    if (isRowStatus) {
        if (!rest.empty()) {
            error = "unexpected text after ROWSTATUS column";
            return false;
        }
        // A repeated ROWSTATUS line is quietly ignored, whereas a repeated object is an error.
        if (std::find(rowStatusColumns.begin(), rowStatusColumns.end(), name) == rowStatusColumns.end())
            rowStatusColumns.push_back(name);
        return true;
    }
    std::string_view type = nextWord(rest);
    bool writable = false;
    // "rw:INTEGER" gives a writable INTEGER; a bare "rw:" is left whole and is then reported as an
    // unknown type.
    if (type.size() > 3 && equalsNoCase(type.substr(0, 3), "rw:")) {
        writable = true;
        type.remove_prefix(3);
    }
    if (type.empty()) {
        error = "missing TYPE";
        return false;
    }
    Object value;
    if (!parseValue(type, rest, value, error))
        return false;
    // The flag is set after parsing because parseValue's helpers build read-only objects.
    value.writable = writable;
    auto &target = isDefault ? defaults : objects;
    // Duplicates are checked per map, so one OID may appear both as DEFAULT and as an object.
    if (!target.emplace(name, value).second) {
        error = "duplicate " + std::string(isDefault ? "DEFAULT " : "") + "object " + oidText(name);
        return false;
    }
    return true;
}

bool Image::load(const std::string &path, std::string &error)
{
    // Binary mode leaves a CR at the end of each line, but trim in addLine removes it as white
    // space.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the image file";
        return false;
    }
    std::string line;
    unsigned number = 0;
    while (std::getline(in, line)) {
        // Line numbers in errors count from 1.
        ++number;
        std::string reason;
        if (line.find('\0') != std::string::npos) {
            error = path + ":" + std::to_string(number) + ": NUL byte in line";
            return false;
        }
        // Loading stops at the first bad line, and the lines before it stay in the image.
        if (!addLine(line, reason)) {
            error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    // End of file also stops getline; only bad() marks a real read error.
    if (in.bad()) {
        error = path + ": read error";
        return false;
    }
    return true;
}

void Image::generateCards(unsigned k, bool master)
{
    for (const Oid &table : {kCardEntry, kChannelEntry, kUpChannelEntry, kUpExtEntry, kBurstEntry, kModEntry}) {
        // The entry OID sorts before all its cells, so lower_bound finds the table's first cell,
        // and the scan stops at the first OID outside the table.
        auto first = objects.lower_bound(table);
        auto last = first;
        while (last != objects.end() && startsWith(last->first, table))
            ++last;
        objects.erase(first, last);
    }
    // Writes the cell entry.column.instance, replacing any value already there.
    auto put = [this](const Oid &entry, unsigned column, const Oid &instance, Object value) {
        Oid name = entry;
        name.push_back(column);
        name.insert(name.end(), instance.begin(), instance.end());
        objects[name] = std::move(value);
    };
    // Card types: empty(1), masterCableTovrinhubline(2), upstreamManagementCard(3).
    auto card = [&](unsigned slot, long type, const std::string &ident) {
        put(kCardEntry, 2, {slot}, integerObject(type, true));
        Object text = bytesObject(ASN_OCTET_STR, ident);
        put(kCardEntry, 3, {slot}, text);
    };
    if (master)
        card(0, 2, "ctv/nic/mod");
    else
        card(0, 1, "");
    // Channels 1 and 2 of slot s get ifIndex 4s+2 and 4s+3: slot 1 gives 6 and 7, slot 2 gives 10
    // and 11. generateModems assigns modems by the same formula.
    for (unsigned slot = 1; slot <= k; ++slot) {
        card(slot, 3, "2.1 1.0 revB");
        for (unsigned channel = 1; channel <= 2; ++channel) {
            put(kChannelEntry, 3, {slot, channel}, integerObject(1, true)); // connect(1)
            generateUpstream(4 * slot + channel + 1);
        }
    }
    // The slot after the last upstream card is always present and empty.
    card(k + 1, 1, "");
}

// The rows of one upstream channel, each at its ifIndex: its DOCS-IF-MIB channel row, whose
// modulation profile (indexed by the same number) has a row per interval usage code, its
// extension row and its burst rows. Every frequency differs.
void Image::generateUpstream(unsigned ifIndex)
{
    auto put = [this](const Oid &entry, unsigned column, const Oid &instance, Object value) {
        Oid name = entry;
        name.push_back(column);
        name.insert(name.end(), instance.begin(), instance.end());
        objects[name] = std::move(value);
    };
    auto gauge = [](unsigned long v) {
        Object o = unsignedObject(ASN_GAUGE, v);
        o.writable = true;
        return o;
    };
    auto text = [](const std::string &t) {
        Object o = bytesObject(ASN_OCTET_STR, t);
        o.writable = true;
        return o;
    };
    // ifIndex 6 gives 5,600,000; each ifIndex differs by 100,000.
    const long frequency = 5000000 + 100000 * static_cast<long>(ifIndex);
    const long width = 3200000;
    // The value cycles 1..4 with ifIndex: 6 gives 1, 7 gives 2, and 10 gives 1 again.
    put(kUpChannelEntry, 1, {ifIndex}, integerObject(static_cast<long>((ifIndex + 2) % 4 + 1))); // 6 is 1, as in the image
    put(kUpChannelEntry, 2, {ifIndex}, integerObject(frequency, true));
    put(kUpChannelEntry, 3, {ifIndex}, integerObject(width, true));
    // Column 4 holds the ifIndex itself as a gauge.
    put(kUpChannelEntry, 4, {ifIndex}, gauge(ifIndex));
    put(kUpChannelEntry, 5, {ifIndex}, gauge(4));
    put(kUpChannelEntry, 6, {ifIndex}, unsignedObject(ASN_GAUGE, 9000 + ifIndex));
    for (unsigned column : {7u, 9u})
        put(kUpChannelEntry, column, {ifIndex}, integerObject(0, true));
    put(kUpChannelEntry, 8, {ifIndex}, integerObject(4, true));
    put(kUpChannelEntry, 10, {ifIndex}, integerObject(5, true));

    put(kUpExtEntry, 1, {ifIndex}, integerObject(static_cast<long>(ifIndex)));
    put(kUpExtEntry, 2, {ifIndex}, integerObject(0));
    put(kUpExtEntry, 3, {ifIndex}, integerObject(0, true));
    put(kUpExtEntry, 4, {ifIndex}, text("a5a5"));
    put(kUpExtEntry, 5, {ifIndex}, integerObject(2560, true));
    put(kUpExtEntry, 6, {ifIndex}, integerObject(frequency));
    put(kUpExtEntry, 7, {ifIndex}, integerObject(width));
    put(kUpExtEntry, 8, {ifIndex}, integerObject(4));
    // Columns 9 to 13 take these fixed writable values.
    for (auto [column, value] : {std::pair{9u, 100L}, {10u, 100L}, {11u, 50L}, {12u, 60L}, {13u, 10L}})
        put(kUpExtEntry, column, {ifIndex}, integerObject(value, true));

    // Interval usage codes 1 to 6: request, request/data, initial and periodic ranging, short and
    // long data.
    for (unsigned iuc = 1; iuc <= 6; ++iuc) {
        const long qam16 = iuc >= 5 ? 3 : 2; // data in qam16, the rest in qpsk
        // Modulation rows are indexed by (ifIndex, iuc), so each upstream has six rows.
        put(kModEntry, 1, {ifIndex, iuc}, integerObject(static_cast<long>(ifIndex)));
        put(kModEntry, 2, {ifIndex, iuc}, integerObject(static_cast<long>(iuc)));
        put(kModEntry, 3, {ifIndex, iuc}, integerObject(1, true)); // active(1)
        put(kModEntry, 4, {ifIndex, iuc}, integerObject(qam16, true));
        // Only interval usage code 3 gets 128; the others get 64.
        put(kModEntry, 5, {ifIndex, iuc}, integerObject(iuc == 3 ? 128 : 64, true));
        put(kModEntry, 6, {ifIndex, iuc}, integerObject(2, true));
        put(kModEntry, 7, {ifIndex, iuc}, integerObject(iuc >= 5 ? 10 : 2, true));
        put(kModEntry, 8, {ifIndex, iuc}, integerObject(78, true));
        put(kModEntry, 9, {ifIndex, iuc}, integerObject(338, true));
        put(kModEntry, 10, {ifIndex, iuc}, integerObject(0, true));
        put(kModEntry, 11, {ifIndex, iuc}, unsignedObject(ASN_GAUGE, 8));
        put(kModEntry, 12, {ifIndex, iuc}, integerObject(2, true));
        put(kModEntry, 13, {ifIndex, iuc}, integerObject(1, true));

        // Burst rows use the same (ifIndex, iuc) index as the modulation rows.
        put(kBurstEntry, 1, {ifIndex, iuc}, integerObject(static_cast<long>(ifIndex)));
        put(kBurstEntry, 2, {ifIndex, iuc}, integerObject(static_cast<long>(iuc)));
        put(kBurstEntry, 3, {ifIndex, iuc}, integerObject(64, true));
        put(kBurstEntry, 4, {ifIndex, iuc}, text("cc"));
        put(kBurstEntry, 5, {ifIndex, iuc}, integerObject(8, true));
        put(kBurstEntry, 6, {ifIndex, iuc}, integerObject(10, true));
        put(kBurstEntry, 7, {ifIndex, iuc}, integerObject(3, true));
        put(kBurstEntry, 8, {ifIndex, iuc}, integerObject(1, true));
        put(kBurstEntry, 9, {ifIndex, iuc}, integerObject(0, true));
        put(kBurstEntry, 10, {ifIndex, iuc}, integerObject(0, true));
    }
}

void Image::generateModems(unsigned n, unsigned cards)
{
    // The whole status table is cleared first, so any modem rows loaded from the image are
    // dropped.
    auto first = objects.lower_bound(kCmStatusEntry);
    auto last = first;
    while (last != objects.end() && startsWith(last->first, kCmStatusEntry))
        ++last;
    objects.erase(first, last);
    for (unsigned i = 1; i <= n; ++i) {
        for (auto &[column, value] : modemCells(i)) {
            if (column == 5 && cards > 0) {
                // 4 x slot + channel + 1 over the connected channels, in turn.
                const unsigned k = (i - 1) % (2 * cards);
                // With cards = 2, modems 1 to 4 get ifIndex 6, 7, 10 and 11, and modem 5 starts
                // again at 6.
                value = integerObject(static_cast<long>(4 * (k / 2 + 1) + (k % 2 + 1) + 1));
            }
            Oid name = kCmStatusEntry;
            name.push_back(column);
            name.push_back(i);
            // The table was emptied and each column appears once per modem, so every emplace
            // inserts.
            objects.emplace(std::move(name), std::move(value));
        }
    }
}

bool Image::addressModems(uint32_t base)
{
    Oid column = kCmStatusEntry;
    column.push_back(3);
    std::vector<Object *> cells;
    // upper_bound skips the column OID itself; the cells follow in instance order.
    for (auto it = objects.upper_bound(column); it != objects.end() && startsWith(it->first, column); ++it)
        cells.push_back(&it->second);
    if (!cells.empty() && (base + static_cast<uint32_t>(cells.size() - 1)) >> 24 != 127)
        return false;
    uint32_t address = base;
    for (Object *cell : cells) {
        const std::string bytes = {static_cast<char>(address >> 24), static_cast<char>((address >> 16) & 0xff),
                                   static_cast<char>((address >> 8) & 0xff), static_cast<char>(address & 0xff)};
        *cell = bytesObject(ASN_IPADDRESS, bytes);
        ++address;
    }
    return true;
}

bool Image::rowOf(const Oid &name, Oid &rowStatusCell) const
{
    for (const Oid &column : rowStatusColumns) {
        // Entry = column less its last arc; name = entry.anyColumn.instance
        const size_t entryLength = column.size() - 1;
        // Any column of the same entry matches, because only the column's entry prefix is
        // compared. The name must also be longer than the column, so it carries an instance.
        if (name.size() <= column.size() || !std::equal(column.begin(), column.begin() + entryLength, name.begin()))
            continue;
        rowStatusCell = column;
        // For example, RowStatus column E.5 and name E.2.7.1 give E.5.7.1; the first registered
        // column that matches wins.
        rowStatusCell.insert(rowStatusCell.end(), name.begin() + column.size(), name.end());
        return true;
    }
    return false;
}

const Oid *Image::rowStatusColumnOf(const Oid &name) const
{
    // Unlike rowOf, only cells of the RowStatus column itself match.
    for (const Oid &column : rowStatusColumns)
        if (name.size() > column.size() && startsWith(name, column))
            return &column;
    return nullptr;
}

std::vector<std::pair<Oid, Object>> Image::defaultCells(const Oid &rowStatusColumn, const Oid &instance) const
{
    std::vector<std::pair<Oid, Object>> cells;
    const Oid entry(rowStatusColumn.begin(), rowStatusColumn.end() - 1);
    for (const auto &[column, value] : defaults) {
        // Only defaults for sibling columns of the same entry are used; defaults for the RowStatus
        // column itself or for other tables are skipped.
        if (column.size() != rowStatusColumn.size() || !startsWith(column, entry) || column == rowStatusColumn)
            continue;
        Oid cell = column;
        // Each default column is extended with the new row's instance.
        cell.insert(cell.end(), instance.begin(), instance.end());
        cells.emplace_back(cell, value);
    }
    return cells;
}

void Image::destroyRow(const Oid &rowStatusCell)
{
    const Oid *column = rowStatusColumnOf(rowStatusCell);
    // A cell that belongs to no registered RowStatus column erases nothing.
    if (!column)
        return;
    const Oid entry(column->begin(), column->end() - 1);
    const Oid instance(rowStatusCell.begin() + column->size(), rowStatusCell.end());
    for (auto it = objects.lower_bound(entry); it != objects.end() && startsWith(it->first, entry);) {
        const Oid &name = it->first;
        // A cell belongs to the row when its arcs after the column length equal the instance and
        // it has no further arcs. Cells of other rows, or with a longer index, are kept.
        if (name.size() == column->size() + instance.size()
            && std::equal(instance.begin(), instance.end(), name.begin() + column->size()))
            it = objects.erase(it);
        else
            ++it;
    }
}

const std::pair<Oid, long> *Image::invalidRowColumnOf(const Oid &name) const
{
    for (const auto &entry : invalidRowColumns) {
        const Oid &column = entry.first;
        // name = table entry . any column . instance
        if (name.size() > column.size() && std::equal(column.begin(), column.end() - 1, name.begin()))
            return &entry;
    }
    return nullptr;
}

void Image::removeRow(const Oid &column, const Oid &name)
{
    const Oid entry(column.begin(), column.end() - 1);
    // The instance is taken as the arcs after the column's length, so name must lie in column's
    // table, as invalidRowColumnOf ensures.
    const Oid instance(name.begin() + static_cast<long>(column.size()), name.end());
    for (auto it = objects.lower_bound(entry); it != objects.end() && startsWith(it->first, entry);) {
        const Oid &cell = it->first;
        // The same row test as destroyRow: an equal instance and an exact length.
        if (cell.size() == column.size() + instance.size()
            && std::equal(instance.begin(), instance.end(), cell.begin() + static_cast<long>(column.size())))
            it = objects.erase(it);
        else
            ++it;
    }
}

} // namespace ctvsim
