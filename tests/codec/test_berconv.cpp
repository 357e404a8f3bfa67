// BER conversion of object identifiers, integers, strings and variable bindings.
#include "cfgtestutil.h"
#include "codec/berconv.h"
#include "codec/codecreport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Diagnostics of refused input stay out of the test output.
class BerConv : public ::testing::Test
{
protected:
    CodecReport report;
    // Declared after report, so it is built after it and destroyed before it, and never points at
    // a dead report.
    CodecReportScope scope{&report};
};

struct OidCase
{
    const char *text;
    const char *ber;  // empty: refused
};

TEST_F(BerConv, ObjectIdentifiersEncodeAndReadBack)
{
    // The first content byte packs the first two arcs as 40*X+Y: 1.3 gives 43 (2B) and 0.39 gives
    // 39 (27). Under 2 the second arc may pass 39, so 2.999 gives 1079, which is 88 37 in base
    // 128. 4294967295 takes five base-128 groups. A first arc above 2, a second arc of 40 under 1,
    // and arcs past 32 bits are refused.
    const std::vector<OidCase> cases = {
        {"1.3.6.1.2.1.1.5.0", "06 08 2B 06 01 02 01 01 05 00"},
        {"1.3.6.1.4.1.4491.2", "06 08 2B 06 01 04 01 A3 0B 02"},
        {"0.0", "06 01 00"},
        {"1.8", "06 01 30"},
        {"0.39", "06 01 27"},
        {"2.999.1", "06 03 88 37 01"},
        {"1.3.4294967295", "06 06 2B 8F FF FF FF 7F"},
        {"3.1", ""},
        {"1.40", ""},
        {"1", ""},
        {"", ""},
        {"1..3", ""},
        {"1.3.", ""},
        {".1.3.6", ""},
        {"1.3.6a", ""},
        {"1.3.4294967296", ""},
    };
    for (const OidCase &c : cases) {
        uint8_t out[64] = {};
        // The return value counts content bytes only, while out receives the whole element with
        // its 06 tag and length, hence the size-2 check below.
        const int content = convert_oid_to_asn1(c.text, out, sizeof out);
        const Bytes expected = hex(c.ber);
        if (expected.empty()) {
            EXPECT_EQ(content, 0) << c.text;
            continue;
        }
        ASSERT_EQ(content, int(expected.size()) - 2) << c.text;
        EXPECT_EQ(toHex(out, expected.size()), toHex(expected)) << c.text;
        std::string back;
        // Decoding must give back the same content length and the exact text, so each accepted
        // identifier survives the round trip.
        EXPECT_EQ(convert_asn1_to_oid(expected.data(), expected.size(), back), content) << c.text;
        EXPECT_EQ(back, c.text);
    }
}

// Zero is the refusal value for decoding as for encoding. In the last case the arc 90 80 80 80 80
// 00 is 2 to the 32nd, one past what 32 bits hold.
TEST_F(BerConv, MalformedObjectIdentifiersAreRefused)
{
    const char *const cases[] = {
        "06 00",          // no content
        "06 02 2B 86",    // last sub-identifier cut short
        "06 03 2B 80 01", // sub-identifier padded with an empty group
        "06 05 2B 06 01", // length passes the data
        "06 80 2B 00 00", // indefinite length
        "04 01 2B",       // not an identifier
        "06 07 2B 90 80 80 80 80 00", // arc above 32 bits
    };
    for (const char *c : cases) {
        const Bytes b = hex(c);
        std::string text;
        EXPECT_EQ(convert_asn1_to_oid(b.data(), b.size(), text), 0) << c;
    }
}

struct IntCase
{
    char type;  // i, c, g, t
    int64_t value;
    const char *ber;
};

// INTEGER is two's complement in the fewest bytes: 128 needs a leading 00 so it does not read as
// negative, and -129 is FF 7F. Counter (41), gauge (42) and ticks (43) are unsigned, so 0x80000000
// or 0xFFFFFFFF take a fifth, 00 byte.
TEST_F(BerConv, IntegersUseTheShortestFormAndReadBack)
{
    const std::vector<IntCase> cases = {
        {'i', 127, "02 01 7F"},
        {'i', 128, "02 02 00 80"},
        {'i', -129, "02 02 FF 7F"},
        {'i', -1, "02 01 FF"},
        {'i', INT32_MIN, "02 04 80 00 00 00"},
        {'i', INT32_MAX, "02 04 7F FF FF FF"},
        {'c', 0x80000000LL, "41 05 00 80 00 00 00"},
        {'c', 128, "41 02 00 80"},
        {'g', 0xFFFFFFFFLL, "42 05 00 FF FF FF FF"},
        {'t', 0, "43 01 00"},
        {'t', 0x7FFFFF, "43 03 7F FF FF"},
    };
    for (const IntCase &c : cases) {
        uint8_t out[16] = {};
        int n = 0;
        switch (c.type) {
        // The letter picks the encoder; every letter other than i, c and g goes to the ticks
        // encoder.
        case 'i': n = convert_integer_to_asn1(int32_t(c.value), out, sizeof out); break;
        case 'c': n = convert_counter_to_asn1(uint32_t(c.value), out, sizeof out); break;
        case 'g': n = convert_gauge_to_asn1(uint32_t(c.value), out, sizeof out); break;
        default: n = convert_ticks_to_asn1(uint32_t(c.value), out, sizeof out); break;
        }
        const Bytes expected = hex(c.ber);
        ASSERT_EQ(n, int(expected.size())) << c.type << c.value;
        EXPECT_EQ(toHex(out, size_t(n)), toHex(expected)) << c.type << c.value;

        if (c.type == 'i') {
            int32_t back = 0;
            // The number decoders return 1 on success and -1 on refusal, unlike the identifier
            // decoder, which returns a length or 0.
            EXPECT_EQ(convert_asn1_to_integer(expected.data(), expected.size(), back), 1);
            EXPECT_EQ(back, int32_t(c.value));
        } else {
            uint32_t back = 0;
            const int ok = c.type == 'c'   ? convert_asn1_to_counter(expected.data(), expected.size(), back)
                           : c.type == 'g' ? convert_asn1_to_gauge(expected.data(), expected.size(), back)
                                           : convert_asn1_to_ticks(expected.data(), expected.size(), back);
            EXPECT_EQ(ok, 1) << c.ber;
            EXPECT_EQ(back, uint32_t(c.value)) << c.ber;
        }
    }
}

// 00 80 00 00 00 is 2 to the 31st, past int32, and 01 00 00 00 00 is 2 to the 32nd, past uint32.
// An empty counter and a gauge tag given to the counter decoder are refused as well.
TEST_F(BerConv, IntegersThatDoNotFit32BitsAreRefused)
{
    int32_t i;
    uint32_t u;
    const Bytes int5 = hex("02 05 00 80 00 00 00");
    const Bytes counter5 = hex("41 05 01 00 00 00 00");
    const Bytes empty = hex("41 00");
    const Bytes wrongTag = hex("42 01 01");
    EXPECT_EQ(convert_asn1_to_integer(int5.data(), int5.size(), i), -1);
    EXPECT_EQ(convert_asn1_to_counter(counter5.data(), counter5.size(), u), -1);
    EXPECT_EQ(convert_asn1_to_counter(empty.data(), empty.size(), u), -1);
    EXPECT_EQ(convert_asn1_to_counter(wrongTag.data(), wrongTag.size(), u), -1);
}

// Hex text needs an even, nonzero count of hex digits, in either case. The result is a 04 element,
// and its length is returned with the two header bytes.
TEST_F(BerConv, OctetStrings)
{
    uint8_t out[200] = {};
    ASSERT_EQ(convert_hex_string_to_asn1("0aFf", out, sizeof out), 4);
    EXPECT_EQ(toHex(out, 4), "04 02 0a ff");
    EXPECT_EQ(convert_hex_string_to_asn1("abc", out, sizeof out), 0);
    EXPECT_EQ(convert_hex_string_to_asn1("0g", out, sizeof out), 0);
    EXPECT_EQ(convert_hex_string_to_asn1("", out, sizeof out), 0);

    // 128 bytes take the long length form; 129 are refused.
    const std::string s128(128, 'z');
    // Header 04 81 80 (the long form, since 128 does not fit in seven bits) plus 128 content bytes
    // gives 131.
    ASSERT_EQ(convert_display_string_to_asn1(s128, out, sizeof out), 131);
    EXPECT_EQ(toHex(out, 3), "04 81 80");
    EXPECT_EQ(convert_display_string_to_asn1(std::string(129, 'z'), out, sizeof out), 0);

    // The empty string reads back as empty, not as a failure.
    ASSERT_EQ(convert_display_string_to_asn1("", out, sizeof out), 2);
    std::string back = "x";
    // An empty string returns 0 and a wrong tag -1, so callers must test for -1 rather than for
    // zero.
    EXPECT_EQ(convert_asn1_to_string(out, 2, back), 0);
    EXPECT_EQ(back, "");
    const Bytes notString = hex("02 01 00");
    EXPECT_EQ(convert_asn1_to_string(notString.data(), notString.size(), back), -1);
}

// Every room is short by at least a byte: the identifier element needs 10, the string 8 and the
// counter 7. out is filled with EE first, so any byte written before the refusal would show.
TEST_F(BerConv, EncodersNeverPassTheirRoom)
{
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(convert_oid_to_asn1("1.3.6.1.2.1.1.5.0", out, 4), 0);
    EXPECT_EQ(convert_display_string_to_asn1("abcdef", out, 5), 0);
    EXPECT_EQ(convert_counter_to_asn1(0x80000000u, out, 6), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], 0xEE) << i;
}

struct VarBindCase
{
    const char *oid;
    char type;
    const char *text;  // for a, h, o, s
    int32_t number;    // for c, g, i, t
    const char *ber;   // empty: refused
};

// A binding is a 30 sequence of the 06 name and the typed value. s, S and h give the same octet
// string, a gives a 40 element of four address bytes, and -2 to the 31st under c is written as the
// unsigned 2 to the 31st. An address octet above 255, odd hex, an unknown type and a bad name all
// return 0.
TEST_F(BerConv, VariableBindingsEncodeFromTheRecordFields)
{
    const std::string longText(200, 'x');
    const std::vector<VarBindCase> cases = {
        {"1.3.6.1.2.1.1.5.0", 's', "ab", 0, "30 0E 06 08 2B 06 01 02 01 01 05 00 04 02 61 62"},
        {"1.3.6.1.2.1.1.5.0", 'S', "ab", 0, "30 0E 06 08 2B 06 01 02 01 01 05 00 04 02 61 62"},
        {"1.3.6.1.2.1.1.5.0", 'h', "6162", 0, "30 0E 06 08 2B 06 01 02 01 01 05 00 04 02 61 62"},
        {"1.3.6.1.2.1.1.5.0", 's', "", 0, "30 0C 06 08 2B 06 01 02 01 01 05 00 04 00"},
        {"1.3.6.1.2.1.1.2.0", 'o', "0.0", 0, "30 0D 06 08 2B 06 01 02 01 01 02 00 06 01 00"},
        {"1.3.6.1.2.1.4.1.0", 'a', "10.0.0.5", 0, "30 10 06 08 2B 06 01 02 01 04 01 00 40 04 0A 00 00 05"},
        {"1.3.6.1.2.1.4.1.0", 'i', "", -1, "30 0D 06 08 2B 06 01 02 01 04 01 00 02 01 FF"},
        {"1.3.6.1.2.1.4.1.0", 'c', "", INT32_MIN, "30 11 06 08 2B 06 01 02 01 04 01 00 41 05 00 80 00 00 00"},
        {"1.3.6.1.2.1.4.1.0", 'a', "10.0.0.300", 0, ""},
        {"1.3.6.1.2.1.4.1.0", 'h', "abc", 0, ""},
        {"1.3.6.1.2.1.4.1.0", 'u', "UNKNOWN", 0, ""},
        {"1.3.x", 's', "ab", 0, ""},
    };
    for (const VarBindCase &c : cases) {
        uint8_t value[128] = {};
        // Matches how the value field carries data: numbers as their four raw bytes at its start,
        // text as a NUL-terminated string.
        if (std::strchr("cgitCGIT", c.type))
            std::memcpy(value, &c.number, 4);
        else
            std::strncpy(reinterpret_cast<char *>(value), c.text, sizeof value - 1);
        uint8_t out[262] = {};
        const int n = convert_varbind_to_asn1(c.oid, value, c.type, out, sizeof out);
        const Bytes expected = hex(c.ber);
        // For refused cases the expected length is 0, so this also checks the refusal value.
        EXPECT_EQ(n, int(expected.size())) << c.oid << ' ' << c.type << ' ' << c.text;
        if (n > 0) {
            EXPECT_EQ(toHex(out, size_t(n)), toHex(expected));
        }
    }
}

TEST_F(BerConv, VariableBindingsReadBack)
{
    // h comes back as s with the same bytes; unknown value types are told apart from garbage.
    VarBind vb;
    const Bytes hexString = hex("30 0E 06 08 2B 06 01 02 01 01 05 00 04 02 61 62");
    ASSERT_EQ(parse_varbind(hexString.data(), hexString.size(), vb), VarBindParse::Ok);
    EXPECT_EQ(vb.oid, "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(vb.type, 's');
    EXPECT_EQ(vb.text, "ab");

    const Bytes counter64 = hex("30 11 06 08 2B 06 01 02 01 01 05 00 46 05 01 00 00 00 00");
    // Unfit means a well-formed binding whose value the fields cannot show, here a 64-bit counter
    // (tag 46). For it, convert_asn1_to_varbind gives 0.
    EXPECT_EQ(parse_varbind(counter64.data(), counter64.size(), vb), VarBindParse::Unfit);
    EXPECT_EQ(convert_asn1_to_varbind(counter64.data(), counter64.size(), vb), 0);

    const Bytes ip5 = hex("30 11 06 08 2B 06 01 02 01 01 05 00 40 05 01 02 03 04 05");
    EXPECT_EQ(parse_varbind(ip5.data(), ip5.size(), vb), VarBindParse::Unfit);

    const char *const malformed[] = {
        "31 0C 06 08 2B 06 01 02 01 01 05 00 04 00",  // not a sequence
        "30 0C 04 08 2B 06 01 02 01 01 05 00 04 00",  // name not an identifier
        "30 0C 06 08 2B 06 01 02 01 01 05 00 04",     // value cut short
        "30 40 06 08 2B 06 01 02 01 01 05 00 04 00",  // sequence passes the data
        "30 0B 06 08 2B 06 01 02 01 01 05 00 04",     // no room for the value's length
    };
    // Cut or mislabelled bindings give Malformed, not Unfit, so a caller can tell garbage from a
    // value it only cannot show.
    for (const char *m : malformed) {
        const Bytes b = hex(m);
        EXPECT_EQ(parse_varbind(b.data(), b.size(), vb), VarBindParse::Malformed) << m;
    }
}

} // namespace
