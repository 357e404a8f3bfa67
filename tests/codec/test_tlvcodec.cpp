// The configuration-file encoder and decoder: golden files made outside our code, the integrity
// checks, what is kept of options the record has no field for, and refusals.
#include "cfgtestutil.h"
#include "codec/berconv.h"
#include "codec/hmacmd5.h"
#include "codec/tlvcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The secret most golden files are signed with. It must be set for their CMTS MIC to come out the
// same when re-encoded.
const char *const kSecret = "cm-test-secret";

void useSecret(const char *secret)
{
    // set_shared_secret returns 1 when it accepts the secret. An ASSERT in a void helper only
    // returns from the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE or check
    // HasFatalFailure.
    ASSERT_EQ(set_shared_secret(secret, int(strlen(secret))), 1);
}

// Encodes for a configuration file, as the editor does.
Bytes encode(cm_config_data &data, CodecReport &report, int room = CFG_FILE_SIZE)
{
    Bytes out(size_t(room) + 16, 0xEE);  // guard bytes after the room
    // Only room bytes are offered to the encoder; the 16 bytes after them stay EE unless it writes
    // past that limit.
    const int n = in_tlv(&data, TLV_SELECT_CONFIG, out.data(), room, nullptr, 0, 1, &report);
    for (size_t i = size_t(room); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "written past the room at " << i;
    // A refusal (n <= 0) comes back as an empty vector, which tests use to spot a failed encoding.
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

Bytes encode(cm_config_data &data)
{
    CodecReport report;
    Bytes out = encode(data, report);
    // This overload requires the encoding to raise no error; use the one with a report when a
    // refusal is expected.
    EXPECT_EQ(report.error, "");
    return out;
}

std::unique_ptr<cm_config_data> decode(const Bytes &bytes, CodecReport &report)
{
    auto data = freshRecord();
    // Decoding starts from a zeroed record and must return 1; on failure the report's error is
    // printed.
    EXPECT_EQ(decode_tlv_buffer(data.get(), TLV_SELECT_CONFIG, bytes.data(), int(bytes.size()), 1, &report), 1)
        << report.error;
    return data;
}

std::unique_ptr<cm_config_data> decode(const Bytes &bytes)
{
    CodecReport report;
    auto data = decode(bytes, report);
    // This overload also requires that the decoder counted nothing it could not keep.
    EXPECT_EQ(report.unkept, 0);
    return data;
}

// The options of a file other than its integrity checks, end marker and padding, sorted.
std::multiset<Bytes> options(const Bytes &file)
{
    std::multiset<Bytes> out;
    size_t i = 0;
    while (i < file.size()) {
        // Types 0 and 255 (pad bytes and end markers) take one byte each and carry no length.
        if (file[i] == 0 || file[i] == 255) {
            ++i;
            continue;
        }
        // Only one-byte lengths are read here. A type byte as the very last byte makes at() throw,
        // which gtest reports as a failure of the test.
        const size_t n = 2 + size_t(file.at(i + 1));
        // Options 6 and 7, the two MICs, are left out because they change with content and secret.
        // Each other option is kept whole with its header, so two files compare equal when they
        // hold the same options in any order.
        if (file[i] != 6 && file[i] != 7)
            out.insert(Bytes(file.begin() + long(i), file.begin() + long(i + n)));
        i += n;
    }
    return out;
}

// The options a record encodes to, before the integrity checks.
Bytes body(cm_config_data &data)
{
    // Using the empty secret keeps the body free of any secret, but it also changes the
    // process-wide secret for the rest of the calling test.
    useSecret("");
    // useSecret's ASSERT only returns from useSecret, so its failure is checked here and an empty
    // body is returned.
    if (::testing::Test::HasFatalFailure())
        return {};
    Bytes out = encode(data);
    size_t end = out.size();
    while (end > 0 && out[end - 1] == 0)
        --end;  // padding
    // The last 37 bytes before the padding are the CM MIC (2+16), the CMTS MIC (2+16) and the end
    // marker: 18+18+1 = 37. Shorter output gives an empty body.
    return end >= 37 ? Bytes(out.begin(), out.begin() + long(end - 37)) : Bytes();
}

// exact: decoding and encoding must reproduce the file byte for byte; otherwise the same options
// in any order are enough.
struct Golden
{
    const char *file;
    const char *secret;
    bool exact;  // options laid out where the encoder writes them
};

TEST(ConfigCodec, GoldenFilesDecodeAndEncodeBack)
{
    const std::vector<Golden> goldens = {
        {"minimal.cfg", "", true},
        {"full10.cfg", kSecret, true},
        {"edge.cfg", kSecret, true},
        {"foreign11.cfg", kSecret, true},
        {"foreign11_mixed.cfg", kSecret, false},
        {"vso11.cfg", kSecret, true},
    };
    // For each golden file: decode with its secret and nothing unkept, encode back and compare,
    // decode and encode again to the same bytes, then try again with one byte less room.
    for (const Golden &g : goldens) {
        SCOPED_TRACE(g.file);
        const Bytes file = readData(g.file);
        ASSERT_FALSE(file.empty());
        // The file's own secret is needed for the CMTS MIC written back to equal the one in the
        // file.
        ASSERT_NO_FATAL_FAILURE(useSecret(g.secret));
        CodecReport report;
        auto data = decode(file, report);
        EXPECT_EQ(report.unkept, 0);

        const Bytes again = encode(*data);
        if (g.exact)
            EXPECT_EQ(toHex(again), toHex(file));
        else
            EXPECT_EQ(options(again), options(file));
        auto reread = decode(again);
        // Encoding what was read back must give the same bytes, so a second save never drifts from
        // the first.
        EXPECT_EQ(toHex(encode(*reread)), toHex(again));

        // One byte short of room: refused, naming what did not fit, nothing written past it.
        CodecReport tight;
        // again.size() - 1 is exactly one byte too small. encode's guard bytes also check that
        // nothing lands past that room.
        EXPECT_TRUE(encode(*reread, tight, int(again.size()) - 1).empty());
        EXPECT_NE(tight.error.find("does not fit in"), std::string::npos) << tight.error;
    }
}

// Network access 1 under an empty secret: option 3 takes bytes 0 to 2, the CM MIC value starts at
// 5 and the CMTS MIC value at 23, and the end marker is byte 39, so there is no padding.
TEST(ConfigCodec, NetworkAccessAloneWithAnEmptySecretIsTheFortyByteFile)
{
    auto data = freshRecord();
    data->conf.flags = CFG_NETWORK_ACCESS;
    data->conf.network_access = 1;
    ASSERT_NO_FATAL_FAILURE(useSecret(""));
    const Bytes out = encode(*data);
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(toHex(out), toHex(readData("minimal.cfg")));
    // Encoding sets the two MIC flags in the record it is given, so a save changes its input
    // record.
    EXPECT_EQ(data->conf.flags, uint32_t(CFG_NETWORK_ACCESS | CFG_CM_MIC | CFG_CMTS_MIC));

    auto back = decode(out);
    EXPECT_EQ(back->conf.flags, uint32_t(CFG_NETWORK_ACCESS | CFG_CM_MIC | CFG_CMTS_MIC));
    EXPECT_EQ(back->conf.network_access, 1);
    EXPECT_EQ(toHex(back->conf.cm_mic, 16), toHex(out.data() + 5, 16));
    EXPECT_EQ(toHex(back->conf.cmts_mic, 16), toHex(out.data() + 23, 16));
}

// Option 8 sits after network access. The CM MIC is the MD5 of all 8 bytes before it, but the CMTS
// MIC's HMAC covers only network access and the whole CM MIC option. 8+18+18+1 = 45 bytes, and
// three zero bytes follow to make 48.
TEST(ConfigCodec, VendorIdIsCoveredByTheCmMicOnly)
{
    auto data = freshRecord();
    data->conf.flags = CFG_NETWORK_ACCESS | CFG_VENDOR_ID;
    data->conf.network_access = 1;
    const uint8_t vendor[3] = {0x00, 0x10, 0x95};
    std::memcpy(data->conf.vendor_id, vendor, 3);
    ASSERT_NO_FATAL_FAILURE(useSecret(""));
    const Bytes out = encode(*data);
    ASSERT_EQ(out.size(), 48u);
    EXPECT_EQ(toHex(out.data(), 8), "03 01 01 08 03 00 10 95");
    EXPECT_EQ(toHex(out.data() + 45, 3), "00 00 00");

    uint8_t cm[16];
    Md5Digest(out.data(), 8, cm);
    EXPECT_EQ(toHex(out.data() + 10, 16), toHex(cm, 16));
    Bytes signedPart = hex("03 01 01 06 10");
    signedPart.insert(signedPart.end(), cm, cm + 16);
    uint8_t cmts[16];
    // A null key of length 0 stands for the empty secret.
    calculateHmacMd5(signedPart.data(), int(signedPart.size()), nullptr, 0, cmts);
    EXPECT_EQ(toHex(out.data() + 28, 16), toHex(cmts, 16));
}

// A 64-byte secret is exactly one MD5 block and is used as the key unchanged. The signed part is
// the first 21 bytes: network access and the whole CM MIC option.
TEST(ConfigCodec, SecretOfSixtyFourCharactersIsUsedWholeAndALongerOneRefused)
{
    auto data = freshRecord();
    data->conf.flags = CFG_NETWORK_ACCESS;
    data->conf.network_access = 1;
    const std::string key64(64, 'k');
    ASSERT_EQ(set_shared_secret(key64.c_str(), 64), 1);
    const Bytes first = encode(*data);

    Bytes signedPart(first.begin(), first.begin() + 21);
    uint8_t cmts[16];
    calculateHmacMd5(signedPart.data(), 21, reinterpret_cast<const uint8_t *>(key64.data()), 64, cmts);
    EXPECT_EQ(toHex(first.data() + 23, 16), toHex(cmts, 16));

    CodecReport report;
    const std::string key65(65, 'x');
    EXPECT_EQ(set_shared_secret(key65.c_str(), 65, &report), 0);
    EXPECT_NE(report.error, "");
    // The refused 65-byte secret left the 64-byte one in place, so the next encoding gives the
    // same bytes.
    EXPECT_EQ(toHex(encode(*data)), toHex(first));
}

// Each layout fills a fresh record and encodes it under the empty secret. The first bytes must be
// the expected options, and the byte right after them must be 6, so nothing else was written
// before the CM MIC.
TEST(ConfigCodec, OptionLayouts)
{
    struct Layout
    {
        const char *name;
        void (*fill)(conf_info &);
        const char *expected;  // the options before the integrity checks
    };
    const std::vector<Layout> layouts = {
        {"write access: TLV length is the whole identifier plus the access byte",
         [](conf_info &c) {
             // The identifier element 06 05 2B 06 01 02 01 is 7 bytes; the access byte makes the
             // option length 8.
             c.flags = CFG_SNMP_ACCESS;
             c.snmp_access_count = 1;
             setText(c.snmp_access[0].oid, sizeof c.snmp_access[0].oid, "1.3.6.1.2.1");
             c.snmp_access[0].access = 1;
         },
         "0A 08 06 05 2B 06 01 02 01 01"},
        {"maximum burst above 65535 keeps its low 16 bits",
         [](conf_info &c) {
             // 70000 is 0x11170; only the low 16 bits, 0x1170, are written as sub-option 6 of
             // length 2.
             c.flags = CFG_COS;
             c.cos_count = 1;
             c.cos_flags[0] = COS_MAX_BURST;
             c.cos[0].max_burst = 70000;
         },
         "04 04 06 02 11 70"},
        {"a MIB object built from its fields",
         [](conf_info &c) {
             // oid, type and value become a binding when saved: 30 0E, the 10-byte name element,
             // then 04 02 and the two characters. Option 11 wraps those 16 bytes.
             c.flags = CFG_SET_OBJS;
             c.set_obj_count = 1;
             setText(c.set_objs[0].oid, sizeof c.set_objs[0].oid, "1.3.6.1.2.1.1.5.0");
             c.set_objs[0].type = 's';
             setText(reinterpret_cast<char *>(c.set_objs[0].value), 128, "ab");
         },
         "0B 10 30 0E 06 08 2B 06 01 02 01 01 05 00 04 02 61 62"},
        {"CPE IP addresses are read, not written",
         [](conf_info &c) {
             // With only the CPE IP flag set, nothing is written before the CM MIC, so cpe_ip
             // never produces option 16.
             c.flags = CFG_CPE_IP;
             c.cpe_ip[0] = 0x0100000A;
         },
         ""},
        {"telephony descriptor of the editor's numbering",
         [](conf_info &c) {
             // Option 15 with the editor's sub-option numbers: realm 0B, PPP authentication 0C and
             // DHCP address 0A. The VSO and DHCP-hops flags give a 2B option whose 0D sub-option
             // carries the hop count 3. With factory_default left at zero, no sub-option for it
             // appears.
             spd_info &s = c.tcd.spd[0];
             c.tcd.spd_count = 1;
             s.flags = SPD_IN_USE | SPD_FACTORY_DEFAULT | SPD_REALM | SPD_PPPAUTH | SPD_DHCPADDR | SPD_VSO | SPD_DHCP_HOPS;
             setText(s.realm, sizeof s.realm, "r");
             s.pppauth = 1;
             s.dhcpaddr = 0x0101010A;
             s.dhcp_hops = 3;
         },
         "0F 16 0B 01 72 0C 01 01 0A 04 0A 01 01 01 2B 08 08 03 00 00 5E 0D 01 03"},
    };
    for (const Layout &l : layouts) {
        auto data = freshRecord();
        l.fill(data->conf);
        ASSERT_NO_FATAL_FAILURE(useSecret(""));
        const Bytes out = encode(*data);
        const Bytes expected = hex(l.expected);
        // 37 more bytes must follow: the two MIC options and the end marker.
        ASSERT_GE(out.size(), expected.size() + 37) << l.name;
        EXPECT_EQ(toHex(Bytes(out.begin(), out.begin() + long(expected.size()))), toHex(expected)) << l.name;
        EXPECT_EQ(out[expected.size()], 6) << l.name << ": the CM MIC follows";
    }
}

struct Refusal
{
    const char *name;
    void (*fill)(conf_info &);
    const char *message;  // part of the report's error
};

// Each record holds one thing the format cannot carry. Encoding must give no bytes, and the error
// must name the cause.
TEST(ConfigCodec, WhatCannotBeWrittenFailsTheEncodingWithAMessage)
{
    const std::vector<Refusal> refusals = {
        {"vendor option of 256 bytes",
         [](conf_info &c) {
             // A vendor option's value length is a single byte, so 256 cannot be written.
             c.vso_present[0] = 1;
             c.vso_len[0] = 256;
         },
         "vendor-specific option 1 is 256 bytes long"},
        {"MIB value that is not of its type",
         [](conf_info &c) {
             c.flags = CFG_SET_OBJS;
             c.set_obj_count = 1;
             setText(c.set_objs[0].oid, 128, "1.3.6.1.2.1.4.1.0");
             c.set_objs[0].type = 'a';
             setText(reinterpret_cast<char *>(c.set_objs[0].value), 128, "not-an-address");
         },
         "MIB object 1 (1.3.6.1.2.1.4.1.0): its value cannot be written as type 'a'"},
        {"MIB object of unknown type",
         [](conf_info &c) {
             c.flags = CFG_SET_OBJS;
             c.set_obj_count = 1;
             setText(c.set_objs[0].oid, 128, "1.3.6.1.2.1.4.1.0");
             c.set_objs[0].type = 'u';
             setText(reinterpret_cast<char *>(c.set_objs[0].value), 128, "UNKNOWN");
         },
         "MIB object 1"},
        {"write-access identifier that is not one",
         [](conf_info &c) {
             // Entries are counted from 1 in the message. The first identifier is valid, so the
             // second is the one named.
             c.flags = CFG_SNMP_ACCESS;
             c.snmp_access_count = 2;
             setText(c.snmp_access[0].oid, 128, "1.3.6");
             setText(c.snmp_access[1].oid, 128, "1.3.x");
         },
         "SNMP access entry 2: \"1.3.x\""},
        {"telephony descriptor over 255 bytes",
         [](conf_info &c) {
             spd_info &s = c.tcd.spd[0];
             c.tcd.spd_count = 1;
             // Three 127-character strings, each with a two-byte header: 3 × 129 = 387, past the
             // 255 a one-byte length holds.
             s.flags = SPD_IN_USE | SPD_USERNAME | SPD_PASSWORD | SPD_REALM;
             setText(s.username, 128, std::string(127, 'u'));
             setText(s.password, 128, std::string(127, 'p'));
             setText(s.realm, 128, std::string(127, 'r'));
         },
         "telephony descriptor 1 is 387 bytes long"},
        {"software file name without a terminator",
         [](conf_info &c) {
             c.flags = CFG_SW_FILE;
             // The name fills the whole field with no NUL, so it has no end within the field.
             std::memset(c.sw_file, 'f', sizeof c.sw_file);
         },
         "software file name is longer than 127 characters"},
        {"more classes than the record holds",
         [](conf_info &c) {
             c.flags = CFG_COS;
             // The count is refused at once, before any class is encoded.
             c.cos_count = 17;
         },
         "17 classes of service"},
        {"more than fits in a file",
         [](conf_info &c) {
             // Each object is 118 bytes with its option header: a 12-byte name element and a
             // 102-byte value inside a 2-byte sequence header. After network access, 43 objects
             // end at byte 5077, but 3 + 44 × 118 = 5195 passes 5120. The 44th is named from 1,
             // and its name holds its index, 43.
             c.flags = CFG_SET_OBJS | CFG_NETWORK_ACCESS;
             c.set_obj_count = CFG_MAX_SET_OBJS;
             for (int k = 0; k < CFG_MAX_SET_OBJS; ++k) {
                 setText(c.set_objs[k].oid, 128, "1.3.6.1.4.1.32473.9." + std::to_string(k));
                 c.set_objs[k].type = 's';
                 setText(reinterpret_cast<char *>(c.set_objs[k].value), 128, std::string(100, 'v'));
             }
         },
         "The configuration does not fit in 5120 bytes: no room for MIB object 44 (1.3.6.1.4.1.32473.9.43)"},
    };
    ASSERT_NO_FATAL_FAILURE(useSecret(""));
    for (const Refusal &r : refusals) {
        auto data = freshRecord();
        r.fill(data->conf);
        CodecReport report;
        EXPECT_TRUE(encode(*data, report).empty()) << r.name;
        EXPECT_NE(report.error.find(r.message), std::string::npos) << r.name << ": " << report.error;
    }
}

// Decoded objects show their value in the fields. Raw ones also keep the binding as read in ber
// and ber_len, so they go back unchanged unless edited.
TEST(ConfigCodec, EditedObjectsAreWrittenFromTheirFieldsAndUnreadableOnesAsRead)
{
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    auto data = decode(readData("edge.cfg"));
    conf_info &c = data->conf;
    ASSERT_EQ(c.set_obj_count, 9u);

    // What the edge file's MIB objects read as.
    struct Expect
    {
        char type;
        const char *text;
        int64_t number;
        bool raw;
    };
    // Numbers are compared as the four raw bytes at the start of value, cast through uint32, so
    // 0x80000000 and 0xFFFFFFFF compare as int32.
    const Expect expected[9] = {
        {'o', "0.0", 0, false},          {'c', nullptr, 0x80000000LL, false}, {'g', nullptr, 0xFFFFFFFFLL, false},
        {'s', "", 0, false},             {'s', nullptr, 0, true},             {'i', nullptr, -1, false},
        {'i', nullptr, 128, false},      {'u', "UNKNOWN", 0, true},           {'s', "a", 0, true},
    };
    for (int k = 0; k < 9; ++k) {
        const set_obj &o = c.set_objs[k];
        EXPECT_EQ(o.type, expected[k].type) << k;
        EXPECT_EQ(o.raw != 0, expected[k].raw) << k;
        if (expected[k].text)
            EXPECT_STREQ(reinterpret_cast<const char *>(o.value), expected[k].text) << k;
        else if (o.type != 's') {
            int32_t v;
            std::memcpy(&v, o.value, 4);
            EXPECT_EQ(v, int32_t(uint32_t(expected[k].number))) << k;
        }
    }
    // The 200-character string shows its first 127 characters; the file keeps all 200.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(c.set_objs[4].value)), std::string(127, 'x'));
    // The whole binding counts: 216 bytes of content plus a three-byte 30 81 D8 header, since 216
    // needs the long length form.
    EXPECT_EQ(c.set_objs[4].ber_len, 216 + 3);

    // Editing the value makes the object be written from its fields, so it reads back not raw. The
    // 'u' object still goes back as its stored bytes.
    setText(reinterpret_cast<char *>(c.set_objs[4].value), 128, "short");
    auto back = decode(encode(*data));
    const set_obj &edited = back->conf.set_objs[4];
    EXPECT_STREQ(reinterpret_cast<const char *>(edited.value), "short");
    EXPECT_EQ(edited.raw, 0);
    EXPECT_EQ(toHex(back->conf.set_objs[7].ber, back->conf.set_objs[7].ber_len),
              toHex(c.set_objs[7].ber, c.set_objs[7].ber_len));
}

TEST(ConfigCodec, EdgeFileReadsAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    auto data = decode(readData("edge.cfg"));
    const conf_info &c = data->conf;
    // A 127-character software file name fills the field, which leaves one byte for the NUL.
    EXPECT_EQ(std::string(c.sw_file), std::string(127, 'f'));
    ASSERT_EQ(c.snmp_access_count, 2u);
    EXPECT_STREQ(c.snmp_access[0].oid, "2.999.1");
    EXPECT_STREQ(c.snmp_access[1].oid, "0.0");
    EXPECT_EQ(c.cos_count, 1u);
    EXPECT_EQ(c.cos_flags[0], uint32_t(COS_CLASS_ID));
    // The baseline-privacy option is present with no timer set, and the capabilities option is
    // present without concatenation.
    EXPECT_TRUE(c.flags & CFG_BPI);
    EXPECT_EQ(c.bpi_flags, 0u);
    EXPECT_TRUE(c.flags & CFG_MODEM_CAPS);
    EXPECT_FALSE(c.flags & CFG_CONCAT_SUPPORT);
}

TEST(ConfigCodec, OptionsWithoutAFieldAreKeptAndWrittenBack)
{
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    const Bytes file = readData("foreign11.cfg");
    auto data = decode(file);
    const conf_info &c = data->conf;
    // Everything after TLV 9 up to the CM MIC is DOCSIS 1.1 and later: kept whole, in order.
    const Bytes kept = hex("18 11 01 02 00 01 06 02 00 00 07 01 07 08 04 00 0f 42 40"
                           "19 11 01 02 00 02 06 02 00 00 07 01 07 08 04 00 98 96 80"
                           "16 12 02 02 00 01 03 02 00 01 05 01 40 09 05 01 03 00 1c fc"
                           "1d 01 01"
                           "10 08 c0 a8 00 0a c0 a8 00 0b"
                           "27 01 01");
    EXPECT_EQ(toHex(c.foreign, c.foreign_len), toHex(kept));
    // TLV 16 is also shown in the record.
    EXPECT_TRUE(c.flags & CFG_CPE_IP);
    // cpe_ip holds the addresses in file byte order; the third slot stays zero.
    EXPECT_EQ(toHex(reinterpret_cast<const uint8_t *>(c.cpe_ip), 12), "c0 a8 00 0a c0 a8 00 0b 00 00 00 00");
}

// A DOCSIS 3.0 file with a PacketCable configuration: the option's two-byte length is read, it is
// kept whole and written back as it stands, and the integrity checks find the options after it.
TEST(ConfigCodec, PacketCableOptionWithItsTwoByteLengthIsKeptWhole)
{
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    const Bytes file = packetCableFile(kSecret);
    const Bytes option = packetCableOption();
    CodecReport report;
    auto data = decode(file, report);
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.unkept, 0);
    const conf_info &c = data->conf;
    EXPECT_EQ(toHex(c.foreign, c.foreign_len), toHex(option));
    EXPECT_EQ(c.max_cpe, 4);
    EXPECT_EQ(c.set_obj_count, 0u) << "the telephony adapter's objects are not the modem's";
    EXPECT_EQ(c.vso_present[0], 0);

    // A copy of the file with the low bit of one byte flipped.
    auto flipped = [&file](size_t at) {
        Bytes b = file;
        b[at] ^= 0x01;
        return b;
    };
    // The max CPE value byte: 3 bytes of network access, the whole option, then the 12 01 header.
    const size_t maxCpeAt = 3 + option.size() + 2;
    const struct
    {
        const char *name;
        Bytes bytes;
        int wrong;
    } checks[] = {
        {"as made", file, 0},
        {"inside the PacketCable option, which only the CM MIC covers", flipped(3 + 20), MIC_CM_MISMATCH},
        {"maximum CPEs after it", flipped(maxCpeAt), MIC_CM_MISMATCH | MIC_CMTS_MISMATCH},
    };
    for (const auto &k : checks)
        EXPECT_EQ(check_config_mics(k.bytes.data(), int(k.bytes.size())), k.wrong) << k.name;

    // The saved file must hold the option byte for byte and pass both MICs, and saving it again
    // must give the same bytes.
    const Bytes saved = encode(*data);
    EXPECT_NE(std::search(saved.begin(), saved.end(), option.begin(), option.end()), saved.end()) << toHex(saved);
    EXPECT_EQ(check_config_mics(saved.data(), int(saved.size())), 0);
    auto reread = decode(saved);
    EXPECT_EQ(toHex(reread->conf.foreign, reread->conf.foreign_len), toHex(option));
    EXPECT_EQ(toHex(encode(*reread)), toHex(saved));
}

// The integrity checks ahead of a kept option 254 are written anew at the end of the file: with no
// option of the record's own before it, 254 would open the written file, which then reads as an
// MTA file. That encoding is refused; with network access (which every save sets) it reads back.
TEST(ConfigCodec, KeptOption254NeverOpensAWrittenFile)
{
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    // The two MIC options hold filler values, then option 254 and the end marker follow. Decoding
    // keeps 254 in foreign.
    Bytes file = hex("06 10");
    file.resize(18, 0x11);
    file.insert(file.end(), {0x07, 0x10});
    file.resize(36, 0x22);
    file.insert(file.end(), {0xFE, 0x01, 0x01, 0xFF});
    auto data = decode(file);
    ASSERT_EQ(toHex(data->conf.foreign, data->conf.foreign_len), "fe 01 01");

    CodecReport report;
    EXPECT_EQ(toHex(encode(*data, report)), "");
    EXPECT_NE(report.error.find("would open with option 254"), std::string::npos) << report.error;

    // With network access set, option 3 is written ahead of the kept 254, as the first six bytes
    // show.
    data->conf.flags |= CFG_NETWORK_ACCESS;
    data->conf.network_access = 1;
    const Bytes saved = encode(*data);
    ASSERT_GE(saved.size(), 6u);
    EXPECT_EQ(toHex(saved.data(), 6), "03 01 01 fe 01 01");
    auto reread = decode(saved);
    EXPECT_EQ(toHex(reread->conf.foreign, reread->conf.foreign_len), "fe 01 01");
    EXPECT_EQ(toHex(encode(*reread)), toHex(saved));
}

// Each list option is repeated twice past its capacity. The list fills to capacity, the last two
// copies are kept whole in foreign, and writing back gives the same options.
TEST(ConfigCodec, ListsBeyondTheirCapacityKeepTheRestAsItStands)
{
    struct ListCase
    {
        const char *name;
        const char *option;
        int capacity;
        // A pointer to the record's count member for this list, read through .*.
        uint32_t conf_info::*count;
    };
    const std::vector<ListCase> cases = {
        {"write access", "0A 04 06 01 2B 01", CFG_MAX_SNMP_ACCESS, &conf_info::snmp_access_count},
        {"MIB objects", "0B 0A 30 08 06 03 2B 06 01 02 01 05", CFG_MAX_SET_OBJS, &conf_info::set_obj_count},
        {"CPE MAC addresses", "0E 06 00 01 02 03 04 05", CFG_MAX_CPE_MAC, &conf_info::cpe_mac_count},
    };
    ASSERT_NO_FATAL_FAILURE(useSecret(""));
    for (const ListCase &l : cases) {
        const Bytes one = hex(l.option);
        Bytes file;
        for (int k = 0; k < l.capacity + 2; ++k)
            file.insert(file.end(), one.begin(), one.end());
        auto data = decode(file);
        EXPECT_EQ(data->conf.*l.count, uint32_t(l.capacity)) << l.name;
        EXPECT_EQ(data->conf.foreign_len, 2 * one.size()) << l.name;
        EXPECT_EQ(options(encode(*data)), options(file)) << l.name;
    }

    // An eleventh vendor-specific option as well.
    Bytes vsos;
    // Eleven one-byte vendor options 2B 01 k. The record shows them up to vso_present[9], and the
    // eleventh, with value 0A, is kept as it stands.
    for (int k = 0; k < 11; ++k) {
        const Bytes v = hex("2B 01");
        vsos.insert(vsos.end(), v.begin(), v.end());
        vsos.push_back(uint8_t(k));
    }
    auto data = decode(vsos);
    EXPECT_EQ(data->conf.vso_present[9], 1u);
    EXPECT_EQ(toHex(data->conf.foreign, data->conf.foreign_len), "2b 01 0a");
    EXPECT_EQ(options(encode(*data)), options(vsos));
}

TEST(ConfigCodec, BaselinePrivacyBeyondTheSevenTimersIsWrittenBackAsRead)
{
    struct Case
    {
        const char *name;
        const char *option;   // TLV 17 as read
        uint32_t bits;        // timers the record shows
        const char *edited;   // after the first timer becomes 0x11223344
    };
    // bits is the mask of timers the record shows, and sub-option 1 is bpi[0]. A repeated timer
    // shows the later value, 10, and an edit writes it once. On an edit the timers come first and
    // the other sub-options follow as read. A 2-byte timer is not shown at all, so that case is
    // not edited.
    const Case cases[] = {
        {"SA map timers", "11 0f 01 04 00 00 00 0a 08 04 00 00 00 05 09 01 03", 0x1,
         "11 0f 01 04 11 22 33 44 08 04 00 00 00 05 09 01 03"},
        {"unknown sub-option first", "11 0a 63 02 ab cd 01 04 00 00 00 0a", 0x1,
         "11 0a 01 04 11 22 33 44 63 02 ab cd"},
        {"a timer twice", "11 0c 01 04 00 00 00 01 01 04 00 00 00 0a", 0x1, "11 06 01 04 11 22 33 44"},
        {"a timer of 2 bytes", "11 04 02 02 00 01", 0x0, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Options after the baseline-privacy option are read too.
        const Bytes file = hex(std::string("03 01 01 ") + k.option + " 12 01 04 0e 06 00 01 02 03 04 05");
        CodecReport report;
        auto data = decode(file, report);
        EXPECT_EQ(report.unkept, 0);
        const conf_info &c = data->conf;
        EXPECT_EQ(c.bpi_flags, k.bits);
        EXPECT_EQ(c.max_cpe, 4);
        EXPECT_EQ(c.cpe_mac_count, 1u);
        if (k.bits & 1) {
            EXPECT_EQ(c.bpi[0], 10u);
        }
        const Bytes again = encode(*data);
        // Unedited, the option goes back as read, unknown sub-options and repeats included.
        EXPECT_EQ(options(again), options(file));
        if (!k.edited)
            continue;
        data->conf.bpi[0] = 0x11223344;
        const Bytes edited = encode(*data);
        EXPECT_NE(toHex(edited).find(toHex(hex(k.edited))), std::string::npos) << toHex(edited);
    }
}

// A name of 140 characters does not fit the 128-byte fields. The record shows its first 124
// characters and "...", and the access entry and object between ordinary neighbours go back in
// place from the bytes as read.
TEST(ConfigCodec, NamesLongerThanTheRecordKeepTheirPlace)
{
    std::string name = "1.3.6.1.4.1.32473";
    while (name.size() < 140)
        name += ".99";
    uint8_t oidBer[300];
    // The content is 49 bytes (1 for 1.3, 4 for the next arcs, 3 for 32473 and one per .99), short
    // enough for a one-byte length. The element is therefore 2 + content bytes.
    const int content = convert_oid_to_asn1(name, oidBer, sizeof oidBer);
    ASSERT_GT(content, 0);
    const Bytes oid(oidBer, oidBer + 2 + content);
    Bytes access = {10, uint8_t(oid.size() + 1)};
    access.insert(access.end(), oid.begin(), oid.end());
    access.push_back(1);
    // A binding of the name and the integer 7 (02 01 07), so the sequence length is the name
    // element plus 3.
    Bytes binding = {0x30, uint8_t(oid.size() + 3)};
    binding.insert(binding.end(), oid.begin(), oid.end());
    for (uint8_t b : {0x02, 0x01, 0x07})
        binding.push_back(b);
    Bytes object = {11, uint8_t(binding.size())};
    object.insert(object.end(), binding.begin(), binding.end());

    const Bytes firstAccess = hex("0A 04 06 01 2B 01"), lastAccess = hex("0A 04 06 01 2B 00");
    const Bytes firstObject = hex("0B 0A 30 08 06 03 2B 06 01 02 01 05");
    Bytes file = hex("03 01 01");
    for (const Bytes *b : std::initializer_list<const Bytes *>{&firstAccess, &access, &lastAccess, &firstObject, &object, &firstObject})
        file.insert(file.end(), b->begin(), b->end());

    ASSERT_NO_FATAL_FAILURE(useSecret(""));
    auto data = decode(file);
    const conf_info &c = data->conf;
    // Nothing goes to foreign: both long entries keep their places in the lists.
    EXPECT_EQ(c.foreign_len, 0u);
    ASSERT_EQ(c.snmp_access_count, 3u);
    ASSERT_EQ(c.set_obj_count, 3u);
    EXPECT_EQ(std::string(c.snmp_access[1].oid), name.substr(0, 124) + "...");
    EXPECT_EQ(std::string(c.set_objs[1].oid), name.substr(0, 124) + "...");
    EXPECT_EQ(c.set_objs[1].raw, 1);
    const Bytes again = encode(*data);
    // The written file starts with the input byte for byte; only the MICs and end marker follow.
    EXPECT_EQ(toHex(again).substr(0, toHex(file).size()), toHex(file));
}

// Every list is filled to capacity and all seven timers are set. After encoding and decoding, the
// whole conf_info must match memory for memory, padding included, which relies on both records
// starting zeroed.
TEST(ConfigCodec, RecordWithEveryListFullRoundTrips)
{
    auto data = freshRecord();
    conf_info &c = data->conf;
    c.flags = CFG_NETWORK_ACCESS | CFG_COS | CFG_BPI | CFG_SNMP_ACCESS | CFG_SET_OBJS | CFG_CPE_MAC;
    c.network_access = 1;
    c.cos_count = CFG_MAX_COS;
    for (int k = 0; k < CFG_MAX_COS; ++k) {
        c.cos_flags[k] = 0x7F;
        cos_entry &e = c.cos[k];
        e.class_id = uint8_t(k + 1);
        e.priority = uint8_t(k % 8);
        e.max_burst = uint32_t(1000 + k);
        e.max_ds_rate = 1000000u * uint32_t(k);
        e.max_us_rate = 64000u + uint32_t(k);
        e.min_us_rate = 1000u * uint32_t(k);
        e.privacy = 1;
    }
    c.bpi_flags = 0x7F;
    for (int i = 0; i < 7; ++i)
        c.bpi[i] = 100u * (i + 1);
    c.snmp_access_count = CFG_MAX_SNMP_ACCESS;
    for (int k = 0; k < CFG_MAX_SNMP_ACCESS; ++k) {
        setText(c.snmp_access[k].oid, 128, "1.3.6.1.4.1.32473." + std::to_string(k * 1000));
        c.snmp_access[k].access = k % 2;
    }
    c.set_obj_count = CFG_MAX_SET_OBJS;
    for (int k = 0; k < CFG_MAX_SET_OBJS; ++k) {
        setText(c.set_objs[k].oid, 128, "1.3.6.1.4.1.32473.5." + std::to_string(k));
        // Types cycle through i, c, g and t. The values k*70001-40 start at -40 and pass 16 bits
        // from k=1, so the integer forms are written at several lengths.
        c.set_objs[k].type = "icgt"[k % 4];
        const int32_t v = k * 70001 - 40;
        std::memcpy(c.set_objs[k].value, &v, 4);
    }
    c.cpe_mac_count = CFG_MAX_CPE_MAC;
    for (int k = 0; k < CFG_MAX_CPE_MAC; ++k)
        std::memset(c.cpe_mac[k], k + 1, 6);
    for (int k = 0; k < CFG_MAX_VSO; ++k) {
        c.vso_present[k] = 1;
        // Every vendor option is 20 bytes of its own fill byte, so a mix-up between slots would
        // show.
        c.vso_len[k] = 20;
        std::memset(c.vso_data[k], 0x40 + k, 20);
    }
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    const Bytes file = encode(*data);
    ASSERT_FALSE(file.empty());
    auto back = decode(file);
    EXPECT_EQ(std::memcmp(&back->conf, &data->conf, sizeof(conf_info)), 0);
}

// Each refusal names the broken option by its type and the position where it begins in the file.
TEST(ConfigCodec, MalformedFilesAreRefusedWithAReason)
{
    // Seventeen classes of 5 bytes each, so the seventeenth begins at 16 × 5 = 80.
    std::string seventeenClasses;
    for (int k = 0; k < 17; ++k)
        seventeenClasses += "04 03 01 01 01 ";
    // Option 15 of 0x6F bytes wraps a 2B option of 0x6D bytes. Its sub-option 81 at position 12
    // has length 0x66 = 102, filled with 102 'd' bytes, more than the record holds.
    Bytes longDhcpOptions = hex("03 01 01 0F 6F 2B 6D 08 03 00 00 5E 81 66");
    longDhcpOptions.resize(longDhcpOptions.size() + 102, 'd');
    struct Case
    {
        const char *name;
        Bytes file;
        const char *reason;  // part of the reason given
    };
    // Positions count from the start of the file. A broken sub-option of option 17 is named by its
    // own type and position, so 2 at 8. Inside option 15 the descriptor is named first and then
    // the sub-option.
    const std::vector<Case> cases = {
        {"option running past the end", hex("03 01 01 04 05 01 01 05"), "Option 4 at position 3 runs past"},
        {"length byte missing", hex("03 01 01 09"), "Option 9 at position 3 runs past"},
        {"unknown class-of-service sub-option", hex("03 01 01 04 03 09 01 01"), "Option 4 at position 3:"},
        {"class-of-service sub-option of the wrong length", hex("04 04 01 02 00 01"), "Option 4 at position 0:"},
        {"seventeen classes", hex(seventeenClasses), "Option 4 at position 80:"},
        {"CM MIC of 15 bytes", hex("06 0F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "Option 6 at position 0:"},
        {"baseline-privacy sub-option cut short", hex("11 06 01 04 00 00 00 01 02"), "Option 2 at position 8 runs past"},
        {"MIB object that is not a binding", hex("0B 03 02 01 00"), "Option 11 at position 0:"},
        {"downstream frequency of 3 bytes", hex("01 03 00 00 01"), "Option 1 at position 0:"},
        {"concatenation support of 2 bytes", hex("05 04 01 02 00 01"), "Option 5 at position 0:"},
        {"modem capability cut short", hex("03 01 01 05 03 02 05 01"), "Option 5 at position 3:"},
        {"telephony sub-option cut short", hex("03 01 01 0F 03 03 05 41"),
         "Option 15 at position 3: its sub-option 3 at position 5 runs past"},
        {"telephony flag of 2 bytes", hex("03 01 01 0F 04 06 02 00 01"), "Option 15 at position 3: its connection threshold at position 5"},
        {"the maker's telephony option cut short", hex("03 01 01 0F 09 2B 07 08 03 00 00 5E 0D 05"),
         "Option 15 at position 3: its vendor-specific option at position 5 is cut short"},
        {"DHCP options longer than the record holds", longDhcpOptions, "Option 15 at position 3: the DHCP options at position 12"},
        {"PacketCable option whose two-byte length runs past the end", hex("03 01 01 40 01 00 FE 01 01 03 01 01"),
         "Option 64 at position 3 runs past"},
        {"PacketCable option cut inside its length", hex("03 01 01 40 01"), "Option 64 at position 3 runs past"},
        {"PacketCable MTA file", hex("FE 01 01 0B 0F 30 0D 06 08 2B 06 01 02 01 01 05 00 04 01 61 FE 01 FF"),
         "It is a PacketCable MTA configuration file"},
        {"option 254 after end markers and pad bytes", hex("FF FF FF FE 00 00 0B 00 00"),
         "It is a PacketCable MTA configuration file"},
    };
    for (const Case &c : cases) {
        auto data = freshRecord();
        CodecReport report;
        EXPECT_EQ(decode_tlv_buffer(data.get(), TLV_SELECT_CONFIG, c.file.data(), int(c.file.size()), 1, &report), 0)
            << c.name;
        EXPECT_NE(report.error.find(c.reason), std::string::npos) << c.name << ": " << report.error;
    }
    // What came before the refusal stays.
    const Bytes file = hex("03 01 01 04 03 09 01 01");
    auto data = freshRecord();
    CodecReport report;
    EXPECT_EQ(decode_tlv_buffer(data.get(), TLV_SELECT_CONFIG, file.data(), int(file.size()), 1, &report), 0);
    // Option 3 was stored before decoding stopped, so a refusal can leave a partly filled record.
    EXPECT_EQ(data->conf.network_access, 1);
}

// Option 16 is cut to the max CPE value only when option 18 comes first. With a maximum of 1 read
// first, the second address stays out of the record.
TEST(ConfigCodec, CpeAddressesAreCutToTheMaximumOnlyWhenItComesFirst)
{
    struct Case
    {
        const char *file;
        uint32_t second;  // cpe_ip[1]
    };
    const Case cases[] = {
        {"10 08 0A 00 00 01 0A 00 00 02 12 01 01", 0x0200000A},
        {"12 01 01 10 08 0A 00 00 01 0A 00 00 02", 0},
    };
    for (const Case &c : cases) {
        auto data = decode(hex(c.file));
        EXPECT_EQ(data->conf.cpe_ip[0], 0x0100000Au) << c.file;
        EXPECT_EQ(data->conf.cpe_ip[1], c.second) << c.file;
        // Either way the option goes back into the file whole.
        EXPECT_EQ(toHex(data->conf.foreign, data->conf.foreign_len), "10 08 0a 00 00 01 0a 00 00 02");
    }
}

TEST(ConfigCodec, PartsOfOptionsTheRecordCannotHoldAreCounted)
{
    struct Case
    {
        const char *name;
        const char *file;
        int unkept;
    };
    // Each loss is a piece the record has no field or room for. The decoding still succeeds and
    // goes on past it.
    const Case cases[] = {
        {"repeated class-of-service sub-option before network access", "04 06 01 01 01 01 01 02 03 01 01", 1},
        {"unknown sub-option of the maker's telephony option", "0F 0A 2B 08 08 03 00 00 5E 63 01 00", 1},
        {"source address of 3 bytes", "0F 0C 2B 0A 08 03 00 00 5E 91 03 01 02 03", 1},
        {"repeated class-of-service sub-option", "04 06 01 01 01 01 01 02", 1},
        {"repeated baseline-privacy timer (the option is kept whole)", "11 0C 01 04 00 00 00 0A 01 04 00 00 00 14", 0},
        {"nothing lost", "03 01 01 12 01 04", 0},
    };
    for (const Case &c : cases) {
        CodecReport report;
        auto data = decode(hex(c.file), report);
        EXPECT_EQ(report.unkept, c.unkept) << c.name;
    }
    CodecReport report;
    auto data = decode(hex(cases[0].file), report);
    EXPECT_EQ(data->conf.network_access, 1) << "the option after the class is read";
}

TEST(ConfigCodec, ModemCapabilitiesAreWrittenBackAsRead)
{
    struct Case
    {
        const char *name;
        const char *option;   // TLV 5 as read
        int concat;           // concatenation support the record shows; -1 none
        const char *edited;   // after concatenation support becomes `to`
        uint8_t to;
    };
    // The record shows the last concatenation copy read. An edit rewrites its value in place, adds
    // it at the front when absent, and writes a repeated one once.
    const Case cases[] = {
        {"a further capability", "05 06 01 01 01 02 01 00", 1, "05 06 01 01 00 02 01 00", 0},
        {"concatenation after another", "05 06 02 01 00 01 01 01", 1, "05 06 02 01 00 01 01 00", 0},
        {"without concatenation", "05 03 02 01 07", -1, "05 06 01 01 01 02 01 07", 1},
        {"concatenation twice", "05 06 01 01 01 01 01 00", 0, "05 03 01 01 01", 1},
    };
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes file = hex(std::string("03 01 01 ") + k.option + " 12 01 04");
        CodecReport report;
        auto data = decode(file, report);
        EXPECT_EQ(report.unkept, 0);
        conf_info &c = data->conf;
        // -1 stands for the concatenation flag being unset.
        EXPECT_EQ(c.flags & CFG_CONCAT_SUPPORT ? int(c.concat_support) : -1, k.concat);
        EXPECT_EQ(c.max_cpe, 4);
        EXPECT_EQ(options(encode(*data)), options(file));
        c.flags |= CFG_CONCAT_SUPPORT;
        c.concat_support = k.to;
        const Bytes edited = encode(*data);
        EXPECT_NE(toHex(edited).find(toHex(hex(k.edited))), std::string::npos) << toHex(edited);
        // What an edit wrote reads back as written.
        CodecReport second;
        auto again = decode(edited, second);
        // Decoding the edited file and encoding it again gives the same bytes.
        EXPECT_EQ(toHex(encode(*again)), toHex(edited));
    }
}

TEST(ConfigCodec, SecondCopiesOfOptionsHeldOnceAreWrittenBackOrCounted)
{
    struct Case
    {
        const char *name;
        const char *file;
        int unkept;
        const char *written;  // the options written back; empty: the file's own
    };
    // The first three repeats go back as read with nothing lost. For the maker's option twice, the
    // 06 01 02 between the copies is written ahead of both. Sub-option 255 is dropped and counted,
    // and of a repeated vendor sub-option only the later value, 04, stays.
    const Case cases[] = {
        {"baseline privacy twice", "11 06 01 04 00 00 00 0A 11 06 01 04 00 00 00 14", 0, ""},
        {"modem capabilities twice", "05 03 01 01 01 05 03 01 01 00", 0, ""},
        {"telephony phone number twice", "0F 0A 03 03 35 35 35 03 03 36 36 36", 0, ""},
        {"the maker's telephony option twice",
         "0F 17 2B 08 08 03 00 00 5E 0D 01 03 06 01 02 2B 08 08 03 00 00 5E 0D 01 04",
         0, "0F 17 06 01 02 2B 08 08 03 00 00 5E 0D 01 03 2B 08 08 03 00 00 5E 0D 01 04"},
        {"telephony sub-option 255", "0F 07 FF 01 00 14 02 AA BB", 1, "0F 04 14 02 AA BB"},
        {"vendor sub-option twice in the maker's option", "0F 0D 2B 0B 08 03 00 00 5E 0D 01 03 0D 01 04", 1,
         "0F 0A 2B 08 08 03 00 00 5E 0D 01 04"},
    };
    for (const Case &c : cases) {
        const Bytes file = hex(c.file);
        CodecReport report;
        auto data = decode(file, report);
        EXPECT_EQ(report.unkept, c.unkept) << c.name;
        // An empty written string means the file's own options are expected.
        const Bytes expected = *c.written ? hex(c.written) : file;
        EXPECT_EQ(options(encode(*data)), options(expected)) << c.name;
    }
}

TEST(ConfigCodec, TelephonySubOptionsWithoutAFieldStayInTheirDescriptor)
{
    // A known sub-option, an unknown one, another vendor's option, an overlong realm; then a
    // second descriptor, which the record does not hold.
    const std::string realm(130, 'r');
    Bytes realmOption = {0x0B, uint8_t(realm.size())};
    realmOption.insert(realmOption.end(), realm.begin(), realm.end());
    Bytes first = hex("03 03 35 35 35  14 02 AA BB  2B 05 08 03 00 00 0C");
    first.insert(first.end(), realmOption.begin(), realmOption.end());
    Bytes file = hex("03 01 01 0F");
    file.push_back(uint8_t(first.size()));
    file.insert(file.end(), first.begin(), first.end());
    const Bytes second = hex("0F 04 06 01 05 00");
    file.insert(file.end(), second.begin(), second.end());

    auto data = decode(file);
    const spd_info &s = data->conf.tcd.spd[0];
    EXPECT_EQ(data->conf.tcd.spd_count, 1u);
    EXPECT_STREQ(s.phone1, "555");
    // The 130-byte realm does not fit its field, so the realm flag stays clear. With the other
    // sub-options the record has no field for, it goes into generic, which is the descriptor minus
    // the 5 bytes of the phone number.
    EXPECT_FALSE(s.flags & SPD_REALM);
    EXPECT_TRUE(s.flags & SPD_GENERIC);
    EXPECT_EQ(s.generic.len, first.size() - 5);
    // The second descriptor is kept whole in foreign.
    EXPECT_EQ(toHex(data->conf.foreign, data->conf.foreign_len), toHex(second));

    const Bytes out = body(*data);
    ASSERT_GE(out.size(), file.size());
    // The descriptor is rebuilt with the phone number first and the generic bytes after it in
    // their order, then the second descriptor, so the body starts with the file.
    EXPECT_EQ(toHex(Bytes(out.begin(), out.begin() + long(file.size()))), toHex(file));
}

// spec 1 writes option 15 with realm 0B, PPP authentication 0C and address 0A; spec 0 writes
// option 18 with realm 0A, authentication 0B and address 0C. Read back with the same spec, both
// give the same fields.
TEST(ConfigCodec, TelephonyDescriptorsUseEitherNumbering)
{
    struct Numbering
    {
        int spec;
        const char *descriptor;
    };
    const Numbering cases[] = {
        {1, "0F 0C 0B 01 72 0C 01 01 0A 04 0A 01 01 01"},
        {0, "12 0C 0A 01 72 0B 01 01 0C 04 0A 01 01 01"},
    };
    for (const Numbering &n : cases) {
        auto data = freshRecord();
        spd_info &s = data->conf.tcd.spd[0];
        data->conf.tcd.spd_count = 1;
        s.flags = SPD_IN_USE | SPD_REALM | SPD_PPPAUTH | SPD_DHCPADDR;
        setText(s.realm, 128, "r");
        s.pppauth = 1;
        s.dhcpaddr = 0x0101010A;
        Bytes out(64);
        // in_tcd writes only the descriptor, with no MICs, so 64 bytes are enough here.
        const int len = in_tcd(&data->conf.tcd, out.data(), int(out.size()), TLV_SELECT_CONFIG, n.spec);
        ASSERT_GT(len, 0);
        out.resize(size_t(len));
        EXPECT_EQ(toHex(out), toHex(hex(n.descriptor))) << n.spec;

        tcd_info back{};
        EXPECT_EQ(out_tcd(&back, out.data(), len, TLV_SELECT_CONFIG, n.spec), 1);
        EXPECT_STREQ(back.spd[0].realm, "r");
        EXPECT_EQ(back.spd[0].pppauth, 1);
        EXPECT_EQ(back.spd[0].dhcpaddr, 0x0101010Au);
    }
}

TEST(ConfigCodec, RegistrationMessagesAndTheTelephonyDescriptorMessage)
{
    // Request: built from a saved file, checked against it by its CMTS MIC.
    ASSERT_NO_FATAL_FAILURE(useSecret(kSecret));
    const Bytes file = readData("full10.cfg");
    auto data = decode(file);
    data->reg_msg.list_present = 1;
    data->reg_msg.list_count = 2;
    data->reg_msg.list[0] = 0x0A000064;
    data->reg_msg.list[1] = 0x0A000065;
    data->reg_msg.modem_ip = 0x0A000005;
    data->reg_msg.msg_flags = REG_MODEM_IP;
    Bytes req(CFG_FILE_SIZE);
    const int n = in_tlv(data.get(), TLV_SELECT_REG_REQ, req.data(), int(req.size()), file.data(),
                         int(file.size()) - 1, 1);
    ASSERT_GT(n, 0);
    req.resize(size_t(n));
    // The two list addresses come first as an 8-byte option, then the modem address as an 0C
    // option of 4 bytes.
    EXPECT_EQ(toHex(Bytes(req.begin(), req.begin() + 16)), "30 08 0a 00 00 64 0a 00 00 65 0c 04 0a 00 00 05");
    auto seen = freshRecord();
    EXPECT_EQ(decode_tlv_buffer(seen.get(), TLV_SELECT_REG_REQ, req.data(), n, 1), 1);
    EXPECT_EQ(seen->reg_msg.list_count, 2u);
    EXPECT_EQ(seen->reg_msg.list[1], 0x0A000065u);
    EXPECT_EQ(seen->reg_msg.modem_ip, 0x0A000005u);
    ASSERT_NO_FATAL_FAILURE(useSecret("another secret"));
    auto other = freshRecord();
    CodecReport quiet;
    // Under another secret the request's CMTS MIC no longer matches, so decoding refuses it.
    EXPECT_EQ(decode_tlv_buffer(other.get(), TLV_SELECT_REG_REQ, req.data(), n, 1, &quiet), 0);

    // A request from a file whose contents no longer match its CM MIC is refused.
    Bytes changed = file;
    // One changed byte inside the file makes its stored CM MIC wrong, so no request is built and
    // the report says why.
    changed[6] ^= 1;
    CodecReport report;
    EXPECT_EQ(in_tlv(data.get(), TLV_SELECT_REG_REQ, req.data(), CFG_FILE_SIZE, changed.data(),
                     int(changed.size()) - 1, 1, &report),
              0);
    EXPECT_NE(report.error, "");

    // Response.
    auto rsp = freshRecord();
    reg_msg_info &m = rsp->reg_msg;
    m.msg_flags = REG_NOT_AVAIL | REG_CLASS_DATA | REG_MODEM_CAPS | REG_CONCAT_SUPPORT | REG_VENDOR_ID;
    m.not_avail_count = 2;
    std::memcpy(m.not_avail[0], "\x01\x02\x03", 3);
    std::memcpy(m.not_avail[1], "\x04\x05\x06", 3);
    m.class_count = 2;
    m.class_data[0] = {1, 0x1234};
    m.class_data[1] = {2, 0x0042};
    m.concat_support = 1;
    std::memcpy(m.vendor_id, "\x00\x10\x95", 3);
    Bytes msg(256);
    const int rn = in_tlv(rsp.get(), TLV_SELECT_REG_RSP, msg.data(), int(msg.size()), nullptr, 0, 1);
    ASSERT_GT(rn, 0);
    auto rback = freshRecord();
    EXPECT_EQ(decode_tlv_buffer(rback.get(), TLV_SELECT_REG_RSP, msg.data(), rn, 1), 1);
    EXPECT_EQ(rback->reg_msg.not_avail_count, 2u);
    EXPECT_EQ(rback->reg_msg.not_avail[1][2], 6);
    EXPECT_EQ(rback->reg_msg.class_count, 2u);
    EXPECT_EQ(rback->reg_msg.class_data[0].service_id, 0x1234u);
    EXPECT_EQ(rback->reg_msg.concat_support, 1);
    EXPECT_EQ(toHex(rback->reg_msg.vendor_id, 3), "00 10 95");

    // Telephony channel descriptor: several descriptors, the factory flag included.
    auto tcd = freshRecord();
    tcd->tcd_msg.spd_count = 2;
    for (int k = 0; k < 2; ++k) {
        spd_info &s = tcd->tcd_msg.spd[k];
        s.flags = SPD_IN_USE | SPD_FACTORY_DEFAULT | SPD_ISPNAME;
        // factory_default is 0 for one descriptor and 1 for the other, to show that each keeps its
        // own.
        s.factory_default = uint8_t(k);
        setText(s.ispname, 128, k ? "second" : "first");
    }
    Bytes t(256);
    const int tn = in_tlv(tcd.get(), TLV_SELECT_TCD, t.data(), int(t.size()), nullptr, 0, 1);
    ASSERT_GT(tn, 0);
    EXPECT_EQ(t[0], 1) << "descriptor type of the message";
    auto tback = freshRecord();
    EXPECT_EQ(decode_tlv_buffer(tback.get(), TLV_SELECT_TCD, t.data(), tn, 1), 1);
    EXPECT_EQ(tback->tcd_msg.spd_count, 2u);
    EXPECT_STREQ(tback->tcd_msg.spd[1].ispname, "second");
    EXPECT_EQ(tback->tcd_msg.spd[1].factory_default, 1);
    // Only known sub-options were written, so nothing goes to the generic bytes when read back.
    EXPECT_FALSE(tback->tcd_msg.spd[1].flags & SPD_GENERIC);
}

} // namespace
