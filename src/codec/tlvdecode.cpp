/*
 * Decodes DOCSIS TLV bytes into cm_config_data: configuration files through out_tlv, telephony
 * descriptors through out_tcd_at and decode_spd, and registration requests and responses.
 * decode_tlv_buffer installs the caller's report for the thread and dispatches on the selector.
 * For a registration request it also re-encodes the decoded options with selector 49 and compares
 * the CMTS MIC. Options the record has no field for, or holds only once, are copied whole into
 * foreign or per-descriptor generic buffers, and anything dropped is counted through codec_unkept.
 * SNMP entries are re-encoded after loading and marked raw when that round trip would change their
 * bytes.
 */
#include "codec/tlvcodec.h"

#include "codec/berconv.h"
#include "codec/tlvinternal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Most significant byte first: 00 00 01 2C gives 300.
uint32_t get_uint32_be(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A string value into a record text field, when it fits and holds no NUL that would cut it.
bool put_text(char *field, size_t size, const uint8_t *value, size_t length)
{
    // length >= size leaves room for the terminator, so a 16-byte field takes at most 15 bytes. A
    // NUL inside would make the stored text shorter than the option, so such values are refused
    // and left for the caller to keep raw.
    if (length >= size || std::memchr(value, 0, length))
        return false;
    std::memcpy(field, value, length);
    field[length] = '\0';
    return true;
}

// Keeps a whole option the record has no field for, to be written back unchanged.
void keep_foreign(conf_info &c, const uint8_t *option, size_t total, int selector, size_t at)
{
    // Only selector 48 keeps foreign options. For any other selector the option is dropped without
    // being counted.
    if (selector != TLV_SELECT_CONFIG)
        return;
    // An option is compared against the room left in foreign and is kept whole or not at all. One
    // that does not fit is counted as unkept, never truncated.
    if (total > sizeof c.foreign - c.foreign_len) {
        codec_unkept("option %d at position %zu does not fit with the options kept so far",
                     option[0], at);
        return;
    }
    std::memcpy(c.foreign + c.foreign_len, option, total);
    c.foreign_len += uint32_t(total);
}

void keep_generic(spd_info &spd, const uint8_t *option, size_t total, size_t at)
{
    if (total > sizeof spd.generic.data - spd.generic.len) {
        codec_unkept("telephony sub-option %d at position %zu does not fit with the others kept",
                     option[0], at);
        return;
    }
    std::memcpy(spd.generic.data + spd.generic.len, option, total);
    spd.generic.len += uint32_t(total);
    // SPD_GENERIC marks that the generic buffer holds at least one option.
    spd.flags |= SPD_GENERIC;
}

// Where a descriptor stands, for messages: its option type and its position in the file. base is
// the file position of the first byte the walk was given.
struct SpdPlace
{
    uint8_t type;
    // File position of the descriptor option's type byte.
    size_t at;
    size_t base;
};

// The maker's vendor-specific sub-option of a service provider descriptor (after its OUI, which
// follows the sub-option's header at vsoAt).
bool decode_spd_vso(spd_info &spd, const uint8_t *bytes, size_t from, size_t end,
                    const SpdPlace &place, size_t vsoAt)
{
    const size_t base = place.base;
    size_t i = from;
    while (i < end) {
        // Both the header and the value must end by end, the end of the enclosing vendor option.
        // For example, a sub-option of length 10 at i needs i + 12 <= end.
        if (i + 2 > end || i + 2 + bytes[i + 1] > end) {
            codec_fail("Option %d at position %zu: its vendor-specific option at position %zu is "
                       "cut short.",
                       place.type, place.at, base + vsoAt);
            return false;
        }
        const uint8_t type = bytes[i];
        const size_t len = bytes[i + 1];
        const uint8_t *v = bytes + i + 2;
        // Each known sub-option maps to its flag, so a repeat is noticed before the switch handles
        // it. Unknown types map to 0, which never matches.
        const uint32_t bit = type == 13    ? uint32_t(SPD_DHCP_HOPS)
                             : type == 129 ? uint32_t(SPD_VSO_STRING)
                             : type == 145 ? uint32_t(SPD_SRC_IP_ADDR)
                                           : 0u;
        // A repeat is counted once here. The case below still decides whether the new value
        // replaces the field.
        if (spd.flags & bit)
            codec_unkept(
                "vendor sub-option %d at position %zu repeats an earlier one, which is not kept",
                type, base + i);
        switch (type) {
        case 13:
            if (len == 1) {
                spd.dhcp_hops = v[0];
                spd.flags |= SPD_DHCP_HOPS;
            } else {
                codec_unkept("bad dhcp hops length %zu", len);
            }
            break;
        case 129:
            // vso_string needs a terminator, so its size minus one is the longest value. A longer
            // value fails the whole decode rather than being truncated.
            if (len >= sizeof spd.vso_string) {
                codec_fail("Option %d at position %zu: the DHCP options at position %zu are %zu "
                           "bytes long; at most %zu fit.",
                           place.type, place.at, base + i, len, sizeof spd.vso_string - 1);
                return false;
            }
            // Cleared first so that a shorter repeat leaves no bytes of the earlier value.
            std::memset(spd.vso_string, 0, sizeof spd.vso_string);
            std::memcpy(spd.vso_string, v, len);
            spd.flags |= SPD_VSO_STRING;
            // The bytes are all stored, but read as a C string the field ends at the first zero,
            // so the tail counts as unkept.
            if (std::memchr(v, 0, len))
                codec_unkept("DHCP options at position %zu hold a zero byte; the bytes after it "
                             "are not kept",
                             base + i);
            break;
        case 145:
            if (len == 4) {
                std::memcpy(spd.src_ip_addr, v, 4);
                spd.flags |= SPD_SRC_IP_ADDR;
            } else {
                codec_diag("bad src_ip_addr length %zu\n", len);
                codec_unkept("the source address at position %zu is not kept", base + i);
            }
            break;
        default:
            codec_diag("KORVEL's VSO: undefined option %d at position %zu\n", type, base + i);
            codec_unkept("vendor sub-option %d at position %zu is not kept", type, base + i);
            break;
        }
        i += 2 + len;
    }
    return true;
}

// The bit of spd_info::flags a sub-option fills; 0 for one without a field.
uint32_t spd_bit(uint8_t type, bool spec0)
{
    // spec swaps the meaning of types 10 to 12. With spec 0, 10 is the realm, 11 PPP
    // authentication and 12 the DHCP address. Otherwise 10 is the DHCP address, 11 the realm and
    // 12 PPP authentication.
    switch (type) {
    case 1: return SPD_FACTORY_DEFAULT;
    case 2: return SPD_ISPNAME;
    case 3: return SPD_PHONE1;
    case 4: return SPD_PHONE2;
    case 5: return SPD_PHONE3;
    case 6: return SPD_CONNMAX;
    case 7: return SPD_USERNAME;
    case 8: return SPD_PASSWORD;
    case 9: return SPD_DHCPAUTH;
    case 10: return spec0 ? SPD_REALM : SPD_DHCPADDR;
    case 11: return spec0 ? SPD_PPPAUTH : SPD_REALM;
    case 12: return spec0 ? SPD_DHCPADDR : SPD_PPPAUTH;
    case 13: return SPD_INACTIVITY_TIMER;
    case 43: return SPD_VSO;
    default: return 0;
    }
}

// One service provider descriptor; sub-options span [from, end) of bytes, which start at position
// base of the file.
bool decode_spd(spd_info &spd, const uint8_t *bytes, size_t from, size_t end, int selector,
                int spec, size_t base)
{
    // from points past the descriptor's two-byte header, so from - 2 is its type byte.
    const SpdPlace place{bytes[from - 2], base + from - 2, base};
    const bool spec0 = spec == 0;
    // These three must agree with spd_bit, or duplicate detection would test the wrong flag for
    // types 10 to 12.
    const uint8_t realmType = spec0 ? 10 : 11;
    const uint8_t pppType = spec0 ? 11 : 12;
    const uint8_t dhcpType = spec0 ? 12 : 10;
    // Even an empty descriptor is written back.
    spd.flags |= SPD_IN_USE;
    size_t i = from;
    while (i < end) {
        // A zero byte is single-byte padding with no length byte.
        if (bytes[i] == 0) {
            ++i;
            continue;
        }
        if (i + 2 > end || i + 2 + bytes[i + 1] > end) {
            codec_fail("Option %d at position %zu: its sub-option %d at position %zu runs past the "
                       "end of the option.",
                       place.type, place.at, bytes[i], base + i);
            return false;
        }
        const uint8_t type = bytes[i];
        const size_t len = bytes[i + 1];
        const uint8_t *v = bytes + i + 2;
        const size_t total = 2 + len;
        // A 255 inside a descriptor is stepped over with its length; it does not end the walk.
        if (type == 255) {
            // Kept further sub-options end at a 255 when they are written back.
            codec_unkept("telephony sub-option 255 at position %zu is not kept", base + i);
            i += total;
            continue;
        }
        // A type whose flag is already set is a duplicate and goes to generic, so it does not
        // overwrite the field. Types without a flag give 0 and pass on.
        if (spd.flags & spd_bit(type, spec0)) {
            // A second copy of a sub-option the record holds once stays as it stands.
            keep_generic(spd, bytes + i, total, base + i);
            i += total;
            continue;
        }
        // A one-byte field of any other length fails the whole decode, unlike text fields, which
        // fall back to generic.
        auto byteField = [&](uint8_t &field, uint32_t bit, const char *name) {
            if (len != 1) {
                codec_fail("Option %d at position %zu: its %s at position %zu is %zu bytes long "
                           "instead of 1.",
                           place.type, place.at, name, base + i, len);
                return false;
            }
            field = v[0];
            spd.flags |= bit;
            return true;
        };
        // A text the record cannot hold stays in the descriptor as it stands.
        auto textField = [&](char *field, uint32_t bit) {
            if (put_text(field, CFG_TEXT_SIZE, v, len))
                spd.flags |= bit;
            else
                keep_generic(spd, bytes + i, total, base + i);
        };
        if (type == 1) {
            if (!byteField(spd.factory_default, SPD_FACTORY_DEFAULT, "factory default flag"))
                return false;
            // A configuration file's descriptor is written without this flag; keep it as read.
            if (selector == TLV_SELECT_CONFIG)
                keep_generic(spd, bytes + i, total, base + i);
        } else if (type == 2) {
            textField(spd.ispname, SPD_ISPNAME);
        } else if (type == 3) {
            textField(spd.phone1, SPD_PHONE1);
        } else if (type == 4) {
            textField(spd.phone2, SPD_PHONE2);
        } else if (type == 5) {
            textField(spd.phone3, SPD_PHONE3);
        } else if (type == 6) {
            if (!byteField(spd.connmax, SPD_CONNMAX, "connection threshold"))
                return false;
        } else if (type == 7) {
            textField(spd.username, SPD_USERNAME);
        } else if (type == 8) {
            textField(spd.password, SPD_PASSWORD);
        } else if (type == 9) {
            if (!byteField(spd.dhcpauth, SPD_DHCPAUTH, "DHCP authenticate flag"))
                return false;
        } else if (type == realmType) {
            textField(spd.realm, SPD_REALM);
        } else if (type == pppType) {
            if (!byteField(spd.pppauth, SPD_PPPAUTH, "PPP authentication"))
                return false;
        } else if (type == dhcpType) {
            // The four bytes are copied as stored in the file. Any other length stays raw in
            // generic.
            if (len == 4) {
                std::memcpy(&spd.dhcpaddr, v, 4);
                spd.flags |= SPD_DHCPADDR;
            } else {
                codec_diag("bad token length tag %d, len %zu\n", type, len);
                keep_generic(spd, bytes + i, total, base + i);
            }
        } else if (type == 13) {
            if (len == 4) {
                // Read big-endian: 00 00 0E 10 gives 3600.
                spd.inactivity_timer = get_uint32_be(v);
                spd.flags |= SPD_INACTIVITY_TIMER;
            } else {
                codec_diag("out_tcd: inactivity_timer TLV length = %zu instead of %d ?!\n", len, 4);
                keep_generic(spd, bytes + i, total, base + i);
            }
        } else if (type == 43) {
            // Only a value opening with this fixed five-byte prefix is walked as vendor
            // sub-options, which start right after it at i + 2 + 5.
            static const uint8_t oui[5] = {8, 3, 0x00, 0x00, 0x5E};
            if (len >= 5 && std::memcmp(v, oui, 5) == 0) {
                spd.flags |= SPD_VSO;
                // SPD_VSO is set before the walk, so a second matching type 43 is caught by the
                // duplicate test above and kept raw.
                if (!decode_spd_vso(spd, bytes, i + 2 + 5, i + total, place, i))
                    return false;
            } else {
                keep_generic(spd, bytes + i, total, base + i); // another vendor's
            }
        } else {
            // Unknown sub-options are reported and kept whole in generic.
            codec_diag("parse error at position %zu, value %d\n", base + i, type);
            keep_generic(spd, bytes + i, total, base + i);
        }
        i += total;
    }
    return true;
}

// Compares what a set_obj's fields would encode: the name, the type letter without regard to case,
// and the value. The value is compared as four bytes for the numeric types c, g, i and t, and as a
// string otherwise.
bool set_obj_fields_equal(const set_obj &a, const set_obj &b)
{
    if (std::strncmp(a.oid, b.oid, sizeof a.oid) != 0)
        return false;
    const char ta = char(std::tolower(static_cast<unsigned char>(a.type)));
    if (ta != char(std::tolower(static_cast<unsigned char>(b.type))))
        return false;
    if (ta == 'c' || ta == 'g' || ta == 'i' || ta == 't')
        return std::memcmp(a.value, b.value, 4) == 0;
    // Strings compare only up to the first NUL within the field size.
    return std::strncmp(reinterpret_cast<const char *>(a.value),
                        reinterpret_cast<const char *>(b.value), sizeof a.value)
           == 0;
}

// Bit and option type of the options the record holds once.
struct Single
{
    uint8_t type;
    uint32_t bit;
};
// out_tlv consults this table. When a listed type arrives and its bit is already in c.flags, the
// copy goes to foreign. Types not listed, such as 4, 10, 11 and 14, may repeat and fill arrays.
constexpr Single kSingles[] = {
    {1, CFG_DS_FREQUENCY},
    {2, CFG_US_CHANNEL_ID},
    {3, CFG_NETWORK_ACCESS},
    {5, CFG_MODEM_CAPS},
    {8, CFG_VENDOR_ID},
    {9, CFG_SW_FILE},
    {17, CFG_BPI},
    {18, CFG_MAX_CPE},
    {19, CFG_TFTP_TIMESTAMP},
    {20, CFG_TFTP_MODEM_ADDR},
    {21, CFG_SW_SERVER},
};

} // namespace

// Zeroes the field, then copies the name if it fits with its terminator. Otherwise it keeps size -
// 4 characters followed by "..." and the zero from the memset: with size 8, "abcdefghij" becomes
// "abcd...".
void put_name(char *field, size_t size, const std::string &name)
{
    std::memset(field, 0, size);
    if (name.size() < size) {
        std::memcpy(field, name.data(), name.size());
        return;
    }
    std::memcpy(field, name.data(), size - 4);
    std::memcpy(field + size - 4, "...", 3);
}

// Loads one BER variable binding into obj. Returns -1 for a malformed binding or one longer than
// ber, and 1 otherwise.
int load_set_obj(set_obj &obj, const uint8_t *bytes, size_t length)
{
    VarBind vb;
    const VarBindParse parsed = parse_varbind(bytes, length, vb);
    // Both checks come before the memset, so a refused binding leaves obj untouched.
    if (parsed == VarBindParse::Malformed || length > sizeof obj.ber)
        return -1;
    std::memset(&obj, 0, sizeof obj);
    std::memcpy(obj.ber, bytes, length);
    obj.ber_len = uint8_t(length);
    put_name(obj.oid, sizeof obj.oid, vb.oid);
    obj.type = vb.type;
    // A binding the fields cannot express, or an 'o' text that would not fit value with its
    // terminator, is shown as type 'u' with the text UNKNOWN.
    const bool unfit =
        parsed == VarBindParse::Unfit || (vb.type == 'o' && vb.text.size() >= sizeof obj.value);
    if (unfit) {
        obj.type = 'u';
        std::memcpy(obj.value, "UNKNOWN", 8);
    } else if (vb.type == 'c' || vb.type == 'g' || vb.type == 'i' || vb.type == 't') {
        // Numeric types store the four bytes at vb.number.
        std::memcpy(obj.value, &vb.number, 4);
    } else {
        // Strings longer than the field keep their start for display; ber keeps them whole.
        std::memcpy(obj.value, vb.text.data(), std::min(vb.text.size(), sizeof obj.value - 1));
    }
    // Kept as read whenever the fields would not write the same bytes back.
    uint8_t again[CFG_SET_OBJ_BER];
    // The re-encoding runs under a throwaway report, so its messages reach neither the caller's
    // report nor standard output.
    CodecReport quiet;
    CodecReportScope scope(&quiet);
    const int n = convert_varbind_to_asn1(obj.oid, obj.value, obj.type, again, sizeof again);
    // raw is 1 when encoding the fields again does not give exactly the read bytes, for instance
    // after put_name shortened the name. ber always holds the read bytes.
    obj.raw = (n != int(length) || std::memcmp(again, bytes, length) != 0) ? 1 : 0;
    return 1;
}

// An SNMP access option is a BER object identifier followed by exactly one access byte. Returns -1
// when it is not that or is longer than ber.
int load_snmp_access(snmp_access_entry &entry, const uint8_t *bytes, size_t length)
{
    uint8_t tag;
    size_t oidLength;
    const size_t h = read_ber_header(bytes, length, tag, oidLength);
    std::string oid;
    // The sizes must add up exactly: a 10-byte identifier with a 2-byte header makes a 13-byte
    // option.
    if (!h || h + oidLength + 1 != length || length > sizeof entry.ber
        || convert_asn1_to_oid(bytes, length, oid) <= 0)
        return -1;
    std::memset(&entry, 0, sizeof entry);
    put_name(entry.oid, sizeof entry.oid, oid);
    entry.access = bytes[length - 1];
    uint8_t again[300];
    CodecReport quiet;
    CodecReportScope scope(&quiet);
    // same needs the name to fit untruncated and its re-encoding to match the header and
    // identifier bytes. The access byte is stored separately and is not compared.
    const bool same = oid.size() < sizeof entry.oid
                      && convert_oid_to_asn1(oid, again, sizeof again) == int(oidLength)
                      && std::memcmp(again, bytes, h + oidLength) == 0;
    // ber is filled only for raw entries; otherwise it stays zeroed by the memset.
    if (!same) {
        std::memcpy(entry.ber, bytes, length);
        entry.ber_len = uint8_t(length);
        entry.raw = 1;
    }
    return 1;
}

// Reloads entry.ber and compares the name and access with the entry's current fields, which tells
// whether an edited entry still matches its stored bytes.
bool snmp_access_unchanged(const snmp_access_entry &entry)
{
    snmp_access_entry read{};
    return load_snmp_access(read, entry.ber, entry.ber_len) == 1
           && std::strncmp(read.oid, entry.oid, sizeof read.oid) == 0
           && read.access == entry.access;
}

// Reads sub-options 1 to 7, each a four-byte timer, into bpi[sub - 1] and sets bit sub - 1 in
// flags. Returns -1 when a sub-option overruns and 0 when anything else appears (another type, a
// wrong length or a repeated timer). Returns 1 when only distinct timers were seen.
int read_bpi_timers(const uint8_t *bytes, size_t length, uint32_t bpi[7], uint32_t &flags)
{
    flags = 0;
    bool onlyTimers = true;
    size_t j = 0;
    while (j < length) {
        if (j + 2 > length || j + 2 + bytes[j + 1] > length)
            return -1;
        const uint8_t sub = bytes[j];
        const size_t sl = bytes[j + 1];
        if (sub >= 1 && sub <= 7 && sl == 4) {
            // Sub-option 3 sets bit value 4 and lands in bpi[2].
            const uint32_t bit = 1u << (sub - 1);
            if (flags & bit)
                onlyTimers = false;
            bpi[sub - 1] = get_uint32_be(bytes + j + 2);
            flags |= bit;
        } else {
            onlyTimers = false;
        }
        j += 2 + sl;
    }
    return onlyTimers ? 1 : 0;
}

// Bit 1 of the result means sub-option 1 (concatenation support) was read. Bit 2 means another
// type or a second copy was seen. Returns -1 for an overrun and -2 when sub-option 1 is not one
// byte long. The last copy's byte is left in concat.
int read_modem_caps(const uint8_t *bytes, size_t length, uint8_t &concat)
{
    int found = 0;
    // The step reads bytes[j + 1] only after the body has checked it for this j.
    for (size_t j = 0; j < length; j += 2 + size_t(bytes[j + 1])) {
        if (j + 2 > length || j + 2 + bytes[j + 1] > length)
            return -1;
        if (bytes[j] != 1) {
            found |= 2;
            continue;
        }
        if (bytes[j + 1] != 1)
            return -2;
        if (found & 1)
            found |= 2; // a second copy
        concat = bytes[j + 2];
        found |= 1;
    }
    return found;
}

// Reloads obj.ber into a scratch set_obj under a silent report and compares its fields with obj's,
// so edits to the fields are detected against the stored bytes.
bool set_obj_unchanged(const set_obj &obj)
{
    set_obj read{};
    CodecReport quiet;
    CodecReportScope scope(&quiet);
    return load_set_obj(read, obj.ber, obj.ber_len) == 1 && set_obj_fields_equal(obj, read);
}

namespace {

// out_tcd over bytes that start at position base of a file, so that messages name file positions.
int out_tcd_at(tcd_info *tcd, const uint8_t *bytes, int length, int selector, int spec, size_t base)
{
    // A bad spec, missing bytes or a non-positive length give 0 descriptors rather than a failure.
    if (spec != 0 && spec != 1) {
        codec_diag("out_tcd: bad spec value %d\n", spec);
        return 0;
    }
    if (!tcd || !bytes || length <= 0)
        return 0;
    const size_t n = size_t(length);
    int k = 0;
    size_t i = 0;
    while (i < n) {
        const uint8_t type = bytes[i];
        if (type == 0) {
            ++i;
            continue;
        }
        // 255 ends the descriptors; anything after it is ignored.
        if (type == 255)
            break;
        // Only types 1, 15 and 18 are descriptors. Any other type is skipped one byte at a time
        // and still advances k, so the next descriptor goes to the following slot.
        if (type != 1 && type != 15 && type != 18) {
            codec_diag("parse error at position %zu, value %d\n", base + i, type);
            ++i;
            ++k;
            continue;
        }
        if (i + 2 > n || i + 2 + bytes[i + 1] > n) {
            codec_fail("Option %d at position %zu runs past the end of the data.", type, base + i);
            return -1;
        }
        const size_t end = i + 2 + bytes[i + 1];
        // Past CFG_MAX_SPD slots, descriptors are walked and counted as unkept. The return value
        // is capped at CFG_MAX_SPD.
        if (k >= CFG_MAX_SPD) {
            codec_unkept("telephony descriptor at position %zu: at most %d are kept", base + i,
                         CFG_MAX_SPD);
        } else if (!decode_spd(tcd->spd[k], bytes, i + 2, end, selector, spec, base)) {
            return -1;
        }
        ++k;
        i = end;
    }
    return k < CFG_MAX_SPD ? k : CFG_MAX_SPD;
}

} // namespace

int out_tcd(tcd_info *tcd, const uint8_t *bytes, int length, int selector, int spec)
{
    return out_tcd_at(tcd, bytes, length, selector, spec, 0);
}

// Resets the counts, and foreign for selector 48, then walks the options, storing known ones in
// conf and keeping the rest whole. Returns the position after the last option, or -1 at the first
// refused option.
int out_tlv(conf_info *conf, const uint8_t *bytes, int length, int selector, int spec)
{
    if (!conf)
        return -1;
    conf_info &c = *conf;
    // Only the counts and foreign are reset here; c.flags and the other fields keep what the
    // record held.
    c.snmp_access_count = 0;
    c.cos_count = 0;
    c.set_obj_count = 0;
    c.cpe_mac_count = 0;
    if (selector == TLV_SELECT_CONFIG)
        c.foreign_len = 0;
    const size_t n = bytes && length > 0 ? size_t(length) : 0;
    bool tcdRead = false;
    int vsoCount = 0;
    size_t i = 0;
    // The telephony (MTA) configuration file of PacketCable opens and closes with option 254.
    if (selector == TLV_SELECT_CONFIG && opens_as_mta_file(bytes, n)) {
        codec_fail("It is a PacketCable MTA configuration file (it opens with option 254), not a "
                   "cable-modem configuration file.");
        return -1;
    }
    while (i < n) {
        const uint8_t type = bytes[i];
        // Pad bytes 0 and end markers 255 are skipped one byte each; the walk does not stop at
        // 255.
        if (type == 0 || type == 255) {
            ++i;
            continue;
        }
        size_t header = 0;
        size_t len = 0;
        // option_extent gives the header size and the value length, and returns false when the
        // option passes n.
        if (!option_extent(bytes, i, n, header, len)) {
            codec_fail("Option %d at position %zu runs past the end of the file.", type, i);
            return -1;
        }
        const uint8_t *v = bytes + i + header;
        const size_t total = header + len;
        const uint8_t *option = bytes + i;
        // keep copies the whole option, header included, into foreign. refuse reports the failure
        // and yields -1, which becomes the walk's result.
        auto keep = [&] { keep_foreign(c, option, total, selector, i); };
        auto refuse = [&](const char *what) {
            codec_fail("Option %d at position %zu: %s.", type, i, what);
            return -1;
        };

        // A second copy of an option the record holds once is kept as it stands.
        bool repeated = false;
        for (const Single &s : kSingles) {
            if (s.type == type && (c.flags & s.bit))
                repeated = true;
        }
        if (repeated) {
            keep();
            i += total;
            continue;
        }
        // A registration request skips these types entirely: they are neither stored nor kept.
        if (selector == TLV_SELECT_REG_REQ
            && (type == 9 || type == 10 || type == 11 || type == 14 || type == 15)) {
            i += total;
            continue;
        }

        switch (type) {
        case 1:
            if (len != 4)
                return refuse("the downstream frequency is not 4 bytes long");
            c.ds_frequency = int32_t(get_uint32_be(v));
            c.flags |= CFG_DS_FREQUENCY;
            break;
        case 2:
            if (len != 1)
                return refuse("the upstream channel id is not 1 byte long");
            c.us_channel_id = v[0];
            c.flags |= CFG_US_CHANNEL_ID;
            break;
        case 3:
            if (len != 1)
                return refuse("network access is not 1 byte long");
            c.network_access = v[0];
            c.flags |= CFG_NETWORK_ACCESS;
            break;
        case 4: {
            // Each type 4 fills one cos slot. A class beyond CFG_MAX_COS refuses the file instead
            // of going to foreign.
            if (c.cos_count >= CFG_MAX_COS)
                return refuse("more than 16 classes of service");
            const size_t k = c.cos_count;
            cos_entry &cos = c.cos[k];
            size_t j = 0;
            while (j < len) {
                if (j + 2 > len || j + 2 + v[j + 1] > len)
                    return refuse("a class-of-service sub-option runs past the end of its class");
                const uint8_t sub = v[j];
                const size_t sl = v[j + 1];
                const uint8_t *sv = v + j + 2;
                // sizes[sub] is the length sub-option sub must have. Index 0 is unused because 0
                // is refused above.
                static const uint8_t sizes[8] = {0, 1, 4, 4, 1, 4, 2, 1};
                if (sub < 1 || sub > 7)
                    return refuse("a class-of-service sub-option is not known");
                if (sl != sizes[sub])
                    return refuse("a class-of-service sub-option has the wrong length");
                const uint32_t bit = 1u << (sub - 1);
                // A repeated sub-option is counted, then overwritten by the later value.
                if (c.cos_flags[k] & bit)
                    codec_unkept(
                        "class of service %zu: sub-option %d appears twice; only the last is kept",
                        k + 1, sub);
                c.cos_flags[k] |= bit;
                switch (sub) {
                case 1: cos.class_id = sv[0]; break;
                case 2: cos.max_ds_rate = get_uint32_be(sv); break;
                case 3: cos.max_us_rate = get_uint32_be(sv); break;
                case 4: cos.priority = sv[0]; break;
                case 5: cos.min_us_rate = get_uint32_be(sv); break;
                // Two bytes, big-endian: 01 F4 gives 500.
                case 6: cos.max_burst = uint32_t(sv[0]) << 8 | sv[1]; break;
                default: cos.privacy = sv[0]; break;
                }
                j += 2 + sl;
            }
            c.flags |= CFG_COS;
            ++c.cos_count;
            break;
        }
        case 5: {
            // The bit is set before reading and cleared again on failure.
            c.flags |= CFG_MODEM_CAPS;
            const int r = read_modem_caps(v, len, c.concat_support);
            if (r < 0) {
                c.flags &= ~uint32_t(CFG_MODEM_CAPS);
                return refuse(r == -1
                                  ? "a modem-capability sub-option runs past the end of the option"
                                  : "concatenation support is not 1 byte long");
            }
            if (r & 1)
                c.flags |= CFG_CONCAT_SUPPORT;
            // More than concatenation support: the option goes back as read.
            c.caps_kept.len = (r & 2) ? uint32_t(len) : 0;
            if (r & 2)
                std::memcpy(c.caps_kept.data, v, len);
            break;
        }
        case 6:
            if (len != 16) {
                c.flags &= ~uint32_t(CFG_CM_MIC);
                return refuse("the CM MIC is not 16 bytes long");
            }
            std::memcpy(c.cm_mic, v, 16);
            c.flags |= CFG_CM_MIC;
            break;
        case 7:
            if (len != 16) {
                c.flags &= ~uint32_t(CFG_CMTS_MIC);
                return refuse("the CMTS MIC is not 16 bytes long");
            }
            std::memcpy(c.cmts_mic, v, 16);
            c.flags |= CFG_CMTS_MIC;
            break;
        case 8:
            if (len != 3)
                return refuse("the vendor id is not 3 bytes long");
            std::memcpy(c.vendor_id, v, 3);
            c.flags |= CFG_VENDOR_ID;
            break;
        case 9:
            // A text that does not fit or holds a zero byte goes to foreign instead.
            if (put_text(c.sw_file, sizeof c.sw_file, v, len))
                c.flags |= CFG_SW_FILE;
            else
                keep();
            break;
        case 10: {
            // The object identifier, then exactly one access byte.
            if (c.snmp_access_count >= CFG_MAX_SNMP_ACCESS) {
                keep();
                break;
            }
            // load_snmp_access writes into the next slot. On failure the slot is untouched and the
            // count does not advance.
            if (load_snmp_access(c.snmp_access[c.snmp_access_count], v, len) < 0) {
                codec_diag("conversion from ASN1 to OID failed\n");
                keep();
                break;
            }
            ++c.snmp_access_count;
            c.flags |= CFG_SNMP_ACCESS;
            break;
        }
        case 11: {
            // An empty value or a full table sends the option to foreign, but a binding that will
            // not parse refuses the whole file.
            if (len == 0 || c.set_obj_count >= CFG_MAX_SET_OBJS) {
                keep();
                break;
            }
            const int r = load_set_obj(c.set_objs[c.set_obj_count], v, len);
            if (r < 0) {
                codec_diag("out_conf: Decoding of VarBind failed\n. Unable to decode the file");
                return refuse("the MIB object is not an SNMP variable binding");
            }
            ++c.set_obj_count;
            c.flags |= CFG_SET_OBJS;
            break;
        }
        case 14:
            if (len != 6 || c.cpe_mac_count >= CFG_MAX_CPE_MAC) {
                keep();
                break;
            }
            std::memcpy(c.cpe_mac[c.cpe_mac_count++], v, 6);
            c.flags |= CFG_CPE_MAC;
            break;
        case 15: {
            // Only the first type 15 is decoded; later ones go to foreign.
            if (tcdRead) {
                keep();
                break;
            }
            // The whole option, header included, is passed, so out_tcd_at takes type 15 itself as
            // the descriptor. base i makes its messages name file positions.
            const int r = out_tcd_at(&c.tcd, option, int(total), selector, spec, i);
            if (r < 0)
                return -1;
            c.tcd.spd_count = uint32_t(r);
            tcdRead = true;
            break;
        }
        case 16:
            // Shown in the record; the option itself is written back as read.
            if (len % 4 == 0) {
                size_t count = len / 4;
                if (count > CFG_MAX_CPE_IP)
                    count = CFG_MAX_CPE_IP;
                if ((c.flags & CFG_MAX_CPE) && count > c.max_cpe)
                    count = c.max_cpe;
                std::memcpy(c.cpe_ip, v, 4 * count);
                c.flags |= CFG_CPE_IP;
            }
            keep();
            break;
        case 17: {
            uint32_t timers[7] = {};
            uint32_t bits = 0;
            const int r = read_bpi_timers(v, len, timers, bits);
            if (r < 0)
                return refuse("a baseline-privacy sub-option runs past the end of the option");
            c.flags |= CFG_BPI;
            // bpi_flags is replaced by this option's bits, and only the timers that appeared
            // overwrite bpi.
            c.bpi_flags = bits;
            for (int t = 0; t < 7; ++t) {
                if (bits & (1u << t))
                    c.bpi[t] = timers[t];
            }
            // Sub-options beyond the seven timers: the option goes back as read.
            c.bpi_kept.len = r == 0 ? uint32_t(len) : 0;
            if (r == 0)
                std::memcpy(c.bpi_kept.data, v, len);
            break;
        }
        case 18:
            if (len != 1) {
                keep();
                break;
            }
            c.max_cpe = v[0];
            c.flags |= CFG_MAX_CPE;
            break;
        case 19:
        case 20:
        case 21:
            if (len != 4) {
                keep();
                break;
            }
            if (type == 19) {
                c.tftp_timestamp = get_uint32_be(v);
                c.flags |= CFG_TFTP_TIMESTAMP;
            } else if (type == 20) {
                std::memcpy(&c.tftp_modem_addr, v, 4);
                c.flags |= CFG_TFTP_MODEM_ADDR;
            } else {
                std::memcpy(&c.sw_server, v, 4);
                c.flags |= CFG_SW_SERVER;
            }
            break;
        case 43:
            // Up to CFG_MAX_VSO type 43 options fill the vso arrays in order; any more go to
            // foreign.
            if (vsoCount >= CFG_MAX_VSO) {
                keep();
                break;
            }
            c.vso_present[vsoCount] = 1;
            c.vso_len[vsoCount] = uint32_t(len);
            std::memcpy(c.vso_data[vsoCount], v, len);
            ++vsoCount;
            break;
        default: keep(); break;
        }
        i += total;
    }
    return int(i);
}

// Takes only the TLV 48 list and the TLV 12 address and stops once both are found. Unlike out_tlv,
// it also stops at a 0 or 255 byte or at an option that overruns, and returns that position.
int out_req_tlv(reg_msg_info *msg, const uint8_t *bytes, int length)
{
    if (!msg)
        return 0;
    reg_msg_info &m = *msg;
    m.list_count = 0;
    const size_t n = bytes && length > 0 ? size_t(length) : 0;
    bool haveList = false;
    bool haveIp = false;
    size_t i = 0;
    while (i < n && !(haveList && haveIp)) {
        const uint8_t type = bytes[i];
        if (type == 0 || type == 255)
            break;
        if (i + 2 > n || i + 2 + bytes[i + 1] > n)
            break;
        const size_t len = bytes[i + 1];
        const uint8_t *v = bytes + i + 2;
        if (type == 48) {
            m.list_present = 1;
            m.msg_flags |= REG_LIST;
            // Up to 64 four-byte entries are read and a trailing partial entry is ignored, so a
            // 10-byte value gives 2.
            for (size_t k = 0; k + 4 <= len && m.list_count < 64; k += 4)
                m.list[m.list_count++] = get_uint32_be(v + k);
            haveList = true;
        } else if (type == 12 && len == 4) {
            // Only a four-byte address counts; any other type 12 is stepped over.
            m.modem_ip = get_uint32_be(v);
            m.msg_flags |= REG_MODEM_IP;
            haveIp = true;
        }
        i += 2 + len;
    }
    return int(i);
}

// Fills the response part of reg_msg: service-class data, not-available entries, the list, modem
// capabilities, the vendor id and a vendor-option flag. msg_flags is not cleared, so bits add to
// what the record held.
int out_rsp_tlv(reg_msg_info *msg, const uint8_t *bytes, int length)
{
    if (!msg)
        return -1;
    reg_msg_info &m = *msg;
    m.class_count = 0;
    m.not_avail_count = 0;
    const size_t n = bytes && length > 0 ? size_t(length) : 0;
    size_t i = 0;
    while (i < n) {
        const uint8_t type = bytes[i];
        if (type == 0) {
            ++i;
            continue;
        }
        if (type == 255)
            break;
        if (i + 2 > n || i + 2 + bytes[i + 1] > n) {
            codec_fail("Option %d at position %zu runs past the end of the message.", type, i);
            return -1;
        }
        const size_t len = bytes[i + 1];
        const uint8_t *v = bytes + i + 2;
        switch (type) {
        case 48:
            m.msg_flags |= REG_LIST;
            m.list_present = 1;
            // A later type 48 replaces the list of an earlier one.
            m.list_count = 0;
            for (size_t k = 0; k + 4 <= len && m.list_count < 64; k += 4)
                m.list[m.list_count++] = get_uint32_be(v + k);
            break;
        case 13:
            m.msg_flags |= REG_NOT_AVAIL;
            // An entry must be 3 bytes long and at most 25 are kept; others are counted as unkept.
            if (len == 3 && m.not_avail_count < 25)
                std::memcpy(m.not_avail[m.not_avail_count++], v, 3);
            else
                codec_unkept("not-available entry at position %zu is not kept", i);
            break;
        case 1: {
            m.msg_flags |= REG_CLASS_DATA;
            if (m.class_count >= 8) {
                codec_unkept("service class data at position %zu: at most 8 are kept", i);
                break;
            }
            reg_class_data &cd = m.class_data[m.class_count++];
            // Sub-options are read while they fit, and the walk stops quietly at the first one
            // that overruns. Sub-option 1 of length 1 is the class id; sub-option 2 of length 2 is
            // a big-endian service id.
            for (size_t j = 0; j + 2 <= len && j + 2 + v[j + 1] <= len; j += 2 + size_t(v[j + 1])) {
                if (v[j] == 1 && v[j + 1] == 1)
                    cd.class_id = v[j + 2];
                else if (v[j] == 2 && v[j + 1] == 2)
                    cd.service_id = uint32_t(v[j + 2]) << 8 | v[j + 3];
            }
            break;
        }
        case 5:
            m.msg_flags |= REG_MODEM_CAPS;
            // Only concatenation support, sub-option 1 of length 1, is taken; the last copy wins.
            for (size_t j = 0; j + 2 <= len && j + 2 + v[j + 1] <= len; j += 2 + size_t(v[j + 1])) {
                if (v[j] == 1 && v[j + 1] == 1) {
                    m.concat_support = v[j + 2];
                    m.msg_flags |= REG_CONCAT_SUPPORT;
                }
            }
            break;
        case 8:
            if (len == 3) {
                std::memcpy(m.vendor_id, v, 3);
                m.msg_flags |= REG_VENDOR_ID;
            }
            break;
        // Vendor options are only noted by a flag.
        case 43: m.msg_flags |= REG_VSO_SEEN; break;
        default: break;
        }
        i += 2 + len;
    }
    return int(i);
}

int decode_tlv_buffer(cm_config_data *data, int selector, const uint8_t *bytes, int length,
                      int spec, CodecReport *report)
{
    // Installed first so that every message below, including the helpers' messages, lands in
    // report. The previous report is restored on any return.
    CodecReportScope scope(report);
    if (!data)
        return 0;
    // A null pointer with length 0 passes as empty input.
    if (length < 0 || (!bytes && length > 0)) {
        codec_fail("There are no bytes to decode.");
        return 0;
    }
    switch (selector) {
    case TLV_SELECT_CONFIG: return out_tlv(&data->conf, bytes, length, selector, spec) < 0 ? 0 : 1;
    case TLV_SELECT_REG_REQ: {
        // The request's list and address are read first. The position where that walk stopped is
        // not needed.
        const int at = out_req_tlv(&data->reg_msg, bytes, length);
        (void)at;
        if (out_tlv(&data->conf, bytes, length, selector, spec) < 0)
            return 0;
        conf_info &c = data->conf;
        // Both MICs must be present for the request to be checked.
        if ((c.flags & (CFG_CM_MIC | CFG_CMTS_MIC)) != (CFG_CM_MIC | CFG_CMTS_MIC)) {
            codec_fail("The registration request lacks a MIC.");
            return 0;
        }
        // The read CMTS MIC is saved because the check compares it with c.cmts_mic after the
        // re-encoding with selector 49. A difference refuses the request.
        uint8_t kept[16];
        std::memcpy(kept, c.cmts_mic, 16);
        uint8_t buffer[CFG_FILE_SIZE];
        if (encode_config(&c, buffer, sizeof buffer, TLV_SELECT_REG_CHECK, spec) < 0)
            return 0;
        if (std::memcmp(kept, c.cmts_mic, 16) != 0) {
            codec_fail("The CMTS MIC of the registration request does not match.");
            return 0;
        }
        return 1;
    }
    case TLV_SELECT_REG_RSP: return out_rsp_tlv(&data->reg_msg, bytes, length) < 0 ? 0 : 1;
    case TLV_SELECT_TCD: {
        const int r = out_tcd(&data->tcd_msg, bytes, length, selector, spec);
        if (r < 0)
            return 0;
        data->tcd_msg.spd_count = uint32_t(r);
        return 1;
    }
    // An unknown selector decodes nothing and still reports success.
    default: return 1;
    }
}
