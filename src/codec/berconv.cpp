/*
 * Converts between SNMP values and their BER encodings: OIDs, octet strings written from text or
 * hex, IPv4 addresses, INTEGER, and the unsigned Counter, Gauge and TimeTicks types, plus a
 * variable binding (a SEQUENCE of name and value). Encoders write tag, length and content into a
 * caller buffer of the given room and return the byte count, or 0 when the input is invalid or
 * does not fit. Decoders first check the header with read_ber_header against the available bytes.
 * Only the short length form and the 0x81/0x82 long forms are used, so content is at most 65535
 * bytes. convert_varbind_to_asn1 and parse_varbind combine the per-type converters, and failures
 * are reported through codec_diag.
 */
#include "codec/berconv.h"

#include "codec/codecreport.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// At most this many arcs; SNMP allows 128 sub-identifiers.
constexpr size_t kMaxArcs = 128;

// Writes a definite length: one byte below 128, 0x81 plus one byte below 256, otherwise 0x82 plus
// two bytes. For example, 200 gives 81 C8 and 300 gives 82 01 2C.
size_t put_length(uint8_t *out, size_t length)
{
    if (length < 0x80) {
        out[0] = uint8_t(length);
        return 1;
    }
    if (length < 0x100) {
        out[0] = 0x81;
        out[1] = uint8_t(length);
        return 2;
    }
    out[0] = 0x82;
    out[1] = uint8_t(length >> 8);
    out[2] = uint8_t(length);
    return 3;
}

// Tag, length and content; 0 when it does not fit.
int put_tlv(uint8_t tag, const uint8_t *content, size_t length, uint8_t *out, size_t room)
{
    // ber_length_size must agree with put_length so that total counts exactly the bytes written.
    const size_t total = 1 + ber_length_size(length) + length;
    // Lengths above 65535 are refused because put_length has no form beyond two length bytes.
    if (length > 0xFFFF || total > room)
        return 0;
    out[0] = tag;
    const size_t h = 1 + put_length(out + 1, length);
    if (length)
        std::memcpy(out + h, content, length);
    return int(total);
}

// Emits base-128 groups, most significant first, with the top bit set on all but the last; 200
// becomes 81 48.
void put_base128(std::vector<uint8_t> &out, uint64_t value)
{
    uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n > 1)
        out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

int put_unsigned(uint8_t tag, uint32_t value, uint8_t *out, size_t room)
{
    uint8_t content[5];
    size_t n;
    // Picks the fewest bytes that keep the top bit clear, so 0x80 is written as 00 80 and
    // 0xFFFFFFFF as 00 FF FF FF FF.
    if (value <= 0x7F)
        n = 1;
    else if (value <= 0x7FFF)
        n = 2;
    else if (value <= 0x7FFFFF)
        n = 3;
    else if (value <= 0x7FFFFFFF)
        n = 4;
    else
        n = 5; // a zero byte keeps the top bit from reading as a sign
    // Bytes are filled from the least significant end; in the five-byte case the leftmost byte
    // stays zero.
    for (size_t i = 0; i < n; ++i)
        content[n - 1 - i] = i < 4 ? uint8_t(value >> (8 * i)) : 0;
    return put_tlv(tag, content, n, out, room);
}

// Content bytes most significant first, sign-extended from the first; five bytes only with a
// leading zero byte and only for the unsigned types.
int get_number(const uint8_t *ber, size_t avail, uint8_t expectedTag, bool allowFive,
               uint32_t &value)
{
    uint8_t tag;
    size_t length;
    const size_t h = read_ber_header(ber, avail, tag, length);
    if (!h || tag != expectedTag)
        return -1;
    const uint8_t *c = ber + h;
    // Five content bytes are accepted only with a leading zero, which is what put_unsigned writes
    // for values above 0x7FFFFFFF.
    if (length == 5 && allowFive && c[0] == 0) {
        ++c;
        length = 4;
    }
    if (length < 1 || length > 4)
        return -1;
    // Starting from all ones when the first byte has its top bit set makes shorter contents
    // sign-extend; INTEGER content FF reads as -1.
    uint32_t v = (c[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (size_t i = 0; i < length; ++i)
        v = (v << 8) | c[i];
    value = v;
    return 1;
}

size_t text_length(const uint8_t *value)
{
    // Value buffers are read as text of at most 128 bytes; a result of 128 means no terminator was
    // found within that range.
    return strnlen(reinterpret_cast<const char *>(value), 128);
}

} // namespace

size_t ber_length_size(size_t length)
{
    return length < 0x80 ? 1 : length < 0x100 ? 2 : 3;
}

size_t read_ber_header(const uint8_t *ber, size_t avail, uint8_t &tag, size_t &length)
{
    // Returns the header size, or 0 when the header is cut off, uses another length form, or its
    // content runs past avail; a nonzero result therefore means length content bytes follow.
    if (avail < 2)
        return 0;
    tag = ber[0];
    size_t h;
    if (ber[1] < 0x80) {
        length = ber[1];
        h = 2;
    } else if (ber[1] == 0x81 && avail >= 3) {
        length = ber[2];
        h = 3;
    } else if (ber[1] == 0x82 && avail >= 4) {
        length = size_t(ber[2]) << 8 | ber[3];
        h = 4;
    } else {
        return 0;
    }
    // Comparing against avail - h avoids overflow in the sum.
    if (length > avail - h)
        return 0;
    return h;
}

// Accepts one or more decimal digits up to 4294967295; the check after each digit stops before
// overflow, so "4294967296" fails.
bool oid_arc_value(std::string_view digits, uint32_t &value)
{
    if (digits.empty())
        return false;
    uint64_t v = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + uint64_t(ch - '0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = uint32_t(v);
    return true;
}

int convert_oid_to_asn1(std::string_view text, uint8_t *out, size_t room)
{
    if (text.empty())
        return 0;
    std::vector<uint32_t> arcs;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        uint32_t arc;
        // An empty part, from a leading, trailing or doubled dot, fails, as does a 129th arc.
        if (!oid_arc_value(part, arc) || arcs.size() == kMaxArcs)
            return 0;
        arcs.push_back(arc);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (arcs.size() < 2)
        return 0;
    if (arcs[0] > 2) {
        codec_diag("convert_oid_to_asn1: First sub-OID = %u ?!! Can't be true.\n", arcs[0]);
        return 0;
    }
    // Under first arcs 0 and 1 the second arc must be below 40 so that the combined value decodes
    // back to the same pair; under 2 it may be any size.
    if (arcs[0] < 2 && arcs[1] >= 40)
        return 0;
    std::vector<uint8_t> content;
    put_base128(content, uint64_t(arcs[0]) * 40 + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i)
        put_base128(content, arcs[i]);
    // Returns the content length rather than the bytes written; the varbind encoder adds the
    // header size itself.
    return put_tlv(BER_OBJECT_ID, content.data(), content.size(), out, room) ? int(content.size())
                                                                             : 0;
}

int convert_asn1_to_oid(const uint8_t *ber, size_t avail, std::string &text)
{
    uint8_t tag;
    size_t length;
    const size_t h = read_ber_header(ber, avail, tag, length);
    if (!h)
        return 0;
    if (tag != BER_OBJECT_ID) {
        codec_diag("convert_asn1_to_oid: Type = %d  |!\n", tag);
        return 0;
    }
    if (length == 0)
        return 0;
    const uint8_t *c = ber + h;
    std::string result;
    uint64_t arc = 0;
    bool first = true;
    bool inArc = false;
    for (size_t i = 0; i < length; ++i) {
        if (!inArc && c[i] == 0x80)
            return 0; // a sub-identifier may not start with an empty group
        arc = (arc << 7) | (c[i] & 0x7F);
        // The first sub-identifier may exceed 32 bits by up to 80, since it also carries arc0 ×
        // 40.
        if (arc > uint64_t(0xFFFFFFFFu) + (first ? 80u : 0u))
            return 0;
        inArc = (c[i] & 0x80) != 0;
        if (inArc)
            continue;
        char digits[32];
        if (first) {
            // The first sub-identifier splits as 0 below 40, 1 below 80, otherwise 2, and the rest
            // becomes the second arc; 0x2B (43) gives "1.3".
            const uint64_t a = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            std::snprintf(digits, sizeof digits, "%llu.%llu", static_cast<unsigned long long>(a),
                          static_cast<unsigned long long>(arc - a * 40));
            first = false;
        } else {
            std::snprintf(digits, sizeof digits, ".%llu", static_cast<unsigned long long>(arc));
        }
        result += digits;
        arc = 0;
    }
    // Content that ends inside a sub-identifier is refused.
    if (inArc)
        return 0;
    text = result;
    // Returns the content length; text is left untouched on any failure.
    return int(length);
}

int convert_display_string_to_asn1(std::string_view text, uint8_t *out, size_t room)
{
    if (text.size() > 128) {
        codec_diag("convert_display_string_to_asn1: Display String is %d bytes long ?!!!\n",
                   int(text.size()));
        return 0;
    }
    return put_tlv(BER_OCTET_STRING, reinterpret_cast<const uint8_t *>(text.data()), text.size(),
                   out, room);
}

int convert_hex_string_to_asn1(std::string_view hex, uint8_t *out, size_t room)
{
    // Takes 2 to 128 hex digits in an even count, so at most 64 bytes result; "0aFF" gives 0A FF.
    if (hex.empty() || hex.size() > 128 || hex.size() % 2)
        return 0;
    uint8_t bytes[64];
    for (size_t i = 0; i < hex.size(); ++i) {
        const char ch = hex[i];
        int nibble;
        if (ch >= '0' && ch <= '9')
            nibble = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            nibble = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            nibble = ch - 'A' + 10;
        else
            return 0;
        if (i % 2 == 0)
            bytes[i / 2] = uint8_t(nibble << 4);
        else
            bytes[i / 2] |= uint8_t(nibble);
    }
    return put_tlv(BER_OCTET_STRING, bytes, hex.size() / 2, out, room);
}

int convert_asn1_to_string(const uint8_t *ber, size_t avail, std::string &bytes)
{
    uint8_t tag;
    size_t length;
    const size_t h = read_ber_header(ber, avail, tag, length);
    if (!h)
        return -1;
    if (tag != BER_OCTET_STRING) {
        codec_diag("convert_asn1_to_string: This isn't ASN.1 encoded Octet String, type = %d !!!\n",
                   tag);
        return -1;
    }
    bytes.assign(reinterpret_cast<const char *>(ber + h), length);
    // Returns the content length, which is 0 for an empty string, so failure uses -1 instead.
    return int(length);
}

int convert_ipaddr_to_asn1(const char *text, uint8_t *out, size_t room)
{
    in_addr addr{};
    if (!text || !inet_aton(text, &addr)) {
        codec_diag("convert_ipaddr_to_asn1: Invalid IP address %s\n", text ? text : "");
        return 0;
    }
    // s_addr is in network byte order, so the bytes go out in dotted order.
    return put_tlv(BER_IPADDRESS, reinterpret_cast<const uint8_t *>(&addr.s_addr), 4, out, room);
}

int convert_asn1_to_ipaddr(const uint8_t *ber, size_t avail, std::string &text)
{
    uint8_t tag;
    size_t length;
    const size_t h = read_ber_header(ber, avail, tag, length);
    if (!h)
        return 0;
    if (tag != BER_IPADDRESS) {
        codec_diag("convert_asn1_to_ipaddr: This isn't ASN.1 encoded IpAddr value, Type = %d!!!\n",
                   tag);
        return 0;
    }
    if (length != 4) {
        codec_diag("convert_asn1_to_ipaddr: The length of IP address is %d |\n", int(length));
        return 0;
    }
    char buffer[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, ber + h, buffer, sizeof buffer))
        return 0;
    text = buffer;
    // Returns the length of the dotted text, not of the encoding.
    return int(text.size());
}

int convert_integer_to_asn1(int32_t value, uint8_t *out, size_t room)
{
    size_t n;
    // Uses the fewest two's-complement bytes: -1 becomes FF, 128 becomes 00 80, and -129 becomes
    // FF 7F.
    if (value >= -0x80 && value <= 0x7F)
        n = 1;
    else if (value >= -0x8000 && value <= 0x7FFF)
        n = 2;
    else if (value >= -0x800000 && value <= 0x7FFFFF)
        n = 3;
    else
        n = 4;
    uint8_t content[4];
    const uint32_t bits = uint32_t(value);
    for (size_t i = 0; i < n; ++i)
        content[n - 1 - i] = uint8_t(bits >> (8 * i));
    return put_tlv(BER_INTEGER, content, n, out, room);
}

int convert_counter_to_asn1(uint32_t value, uint8_t *out, size_t room)
{
    return put_unsigned(BER_COUNTER, value, out, room);
}

int convert_gauge_to_asn1(uint32_t value, uint8_t *out, size_t room)
{
    return put_unsigned(BER_GAUGE, value, out, room);
}

int convert_ticks_to_asn1(uint32_t value, uint8_t *out, size_t room)
{
    return put_unsigned(BER_TIMETICKS, value, out, room);
}

int convert_asn1_to_integer(const uint8_t *ber, size_t avail, int32_t &value)
{
    uint32_t v;
    // INTEGER takes at most four content bytes; the five-byte form is refused.
    if (get_number(ber, avail, BER_INTEGER, false, v) != 1)
        return -1;
    value = int32_t(v);
    return 1;
}

int convert_asn1_to_counter(const uint8_t *ber, size_t avail, uint32_t &value)
{
    return get_number(ber, avail, BER_COUNTER, true, value);
}

int convert_asn1_to_gauge(const uint8_t *ber, size_t avail, uint32_t &value)
{
    return get_number(ber, avail, BER_GAUGE, true, value);
}

int convert_asn1_to_ticks(const uint8_t *ber, size_t avail, uint32_t &value)
{
    return get_number(ber, avail, BER_TIMETICKS, true, value);
}

int convert_varbind_to_asn1(const char *oid, const uint8_t *value, char type, uint8_t *out,
                            size_t room)
{
    uint8_t name[600];
    // The OID text is read for at most 128 bytes and need not be terminated within them.
    const int nameContent =
        convert_oid_to_asn1(std::string_view(oid, strnlen(oid, 128)), name, sizeof name);
    if (!nameContent)
        return 0;
    // The full name size is rebuilt from the content length that convert_oid_to_asn1 returns.
    const size_t nameLength = 1 + ber_length_size(size_t(nameContent)) + size_t(nameContent);

    uint8_t val[600];
    int valueLength = 0;
    // One value buffer serves every type: its first four bytes are read as a number in host order,
    // and the text types need a terminator within 128 bytes.
    const size_t textLength = text_length(value);
    const std::string_view text(reinterpret_cast<const char *>(value), textLength);
    const bool terminated = textLength < 128;
    int32_t number;
    std::memcpy(&number, value, sizeof number);
    switch (type) {
    case 'a':
    case 'A':
        if (terminated)
            valueLength =
                convert_ipaddr_to_asn1(reinterpret_cast<const char *>(value), val, sizeof val);
        break;
    case 'c':
    // Counter, gauge and ticks reuse those same four bytes as an unsigned number.
    case 'C': valueLength = convert_counter_to_asn1(uint32_t(number), val, sizeof val); break;
    case 'g':
    case 'G': valueLength = convert_gauge_to_asn1(uint32_t(number), val, sizeof val); break;
    case 'i':
    case 'I': valueLength = convert_integer_to_asn1(number, val, sizeof val); break;
    case 't':
    case 'T': valueLength = convert_ticks_to_asn1(uint32_t(number), val, sizeof val); break;
    case 'h':
    case 'H':
        if (terminated)
            valueLength = convert_hex_string_to_asn1(text, val, sizeof val);
        break;
    case 'o':
    case 'O':
        if (terminated) {
            const int content = convert_oid_to_asn1(text, val, sizeof val);
            // convert_oid_to_asn1 returns only the content length, so the header size is added
            // back here.
            valueLength = content ? int(1 + ber_length_size(size_t(content))) + content : 0;
        }
        break;
    case 's':
    case 'S':
        if (terminated)
            valueLength = convert_display_string_to_asn1(text, val, sizeof val);
        break;
    default: codec_diag("convert_varbind_to_asn1: Unknown type %c\n", type); return 0;
    }
    if (valueLength <= 0) {
        codec_diag("convert_varbind_to_asn1: Conversion of value to ASN.1 failed\n");
        return 0;
    }
    // The SEQUENCE content is the name TLV followed by the value TLV.
    const size_t content = nameLength + size_t(valueLength);
    const size_t total = 1 + ber_length_size(content) + content;
    if (total > room)
        return 0;
    out[0] = BER_SEQUENCE;
    size_t h = 1 + put_length(out + 1, content);
    std::memcpy(out + h, name, nameLength);
    std::memcpy(out + h + nameLength, val, size_t(valueLength));
    return int(total);
}

// Returns Malformed when the outer SEQUENCE, the name OID or the value header cannot be read, and
// Unfit when the value's tag is unknown or its content does not convert. vb.oid may already be
// filled when a later step fails.
VarBindParse parse_varbind(const uint8_t *ber, size_t avail, VarBind &vb)
{
    uint8_t tag;
    size_t length;
    const size_t h = read_ber_header(ber, avail, tag, length);
    if (!h || tag != BER_SEQUENCE) {
        codec_diag("convert_asn1_to_varbind: This isn't an ASN.1 encoded VarBind, tag = %d\n",
                   avail ? ber[0] : 0);
        return VarBindParse::Malformed;
    }
    const uint8_t *p = ber + h;
    const uint8_t *end = p + length;

    size_t nameLength;
    const size_t nh = read_ber_header(p, size_t(end - p), tag, nameLength);
    if (!nh || convert_asn1_to_oid(p, size_t(end - p), vb.oid) == 0) {
        codec_diag("convert_asn1_to_varbind: Conversion of name from ASN.1 failed\n");
        return VarBindParse::Malformed;
    }
    p += nh + nameLength;

    size_t valueLength;
    const size_t vh = read_ber_header(p, size_t(end - p), tag, valueLength);
    if (!vh) {
        codec_diag("convert_asn1_to_varbind: Conversion of value from ASN.1 failed\n");
        return VarBindParse::Malformed;
    }
    // The value converter sees only this value's own bytes.
    const size_t avail2 = vh + valueLength;
    bool ok = false;
    const char *kind = nullptr;
    switch (tag) {
    case BER_INTEGER: {
        vb.type = 'i';
        int32_t v = 0;
        ok = convert_asn1_to_integer(p, avail2, v) == 1;
        // The signed result is kept in the shared unsigned number field.
        vb.number = uint32_t(v);
        kind = "integer";
        break;
    }
    case BER_OCTET_STRING:
        vb.type = 's';
        ok = convert_asn1_to_string(p, avail2, vb.text) >= 0;
        kind = "string";
        break;
    case BER_OBJECT_ID:
        vb.type = 'o';
        ok = convert_asn1_to_oid(p, avail2, vb.text) > 0;
        kind = "oid(value)";
        break;
    case BER_IPADDRESS:
        vb.type = 'a';
        ok = convert_asn1_to_ipaddr(p, avail2, vb.text) > 0;
        kind = "IP address";
        break;
    case BER_COUNTER:
        vb.type = 'c';
        ok = convert_asn1_to_counter(p, avail2, vb.number) == 1;
        kind = "counter";
        break;
    case BER_GAUGE:
        vb.type = 'g';
        ok = convert_asn1_to_gauge(p, avail2, vb.number) == 1;
        kind = "gauge";
        break;
    case BER_TIMETICKS:
        vb.type = 't';
        ok = convert_asn1_to_ticks(p, avail2, vb.number) == 1;
        kind = "ticks";
        break;
    default:
        codec_diag("convert_asn1_to_varbind: Unknown value's Type %2x\n", tag);
        return VarBindParse::Unfit;
    }
    if (!ok) {
        codec_diag("convert_asn1_to_varbind: Conversion of %s from ASN.1 failed\n", kind);
        return VarBindParse::Unfit;
    }
    return VarBindParse::Ok;
}

int convert_asn1_to_varbind(const uint8_t *ber, size_t avail, VarBind &vb)
{
    // Both Malformed and Unfit become 0.
    return parse_varbind(ber, avail, vb) == VarBindParse::Ok ? 1 : 0;
}
