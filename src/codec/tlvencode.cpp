/*
 * Encodes configuration records, registration requests and responses, and telephony descriptors
 * into TLV bytes, where each option is a type byte, a length byte and up to 255 value bytes. Every
 * option passes through a bounded Writer: the first option that does not fit or cannot be built
 * marks it failed, and each later step then stops. encode_conf writes a record's options in a
 * fixed order. For a configuration file it then adds the CM MIC, an MD5 over the bytes before it,
 * and the CMTS MIC, an HMAC-MD5 keyed with the one global secret that set_shared_secret fills, so
 * the secret must be set before signing. The exported functions choose the message by selector,
 * and check_config_mics recomputes both MICs over bytes already encoded.
 */
#include "codec/tlvcodec.h"

#include "codec/berconv.h"
#include "codec/hmacmd5.h"
#include "codec/tlvinternal.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Holds at most 64 characters and its terminator; set_shared_secret writes it and keeps it
// terminated, and every CMTS MIC in this file is keyed with it.
char g_secret[65] = "";

// The CMTS MIC of the options in [from, end) of bytes, keyed with g_secret: the options of the
// signed types type by type, each type's in file order, the options kept from an opened file
// (DOCSIS 1.1 ones, an eleventh vendor option, ...) included. cmMic, when given, is the TLV 6 that
// stands for type 6; otherwise the range's own TLV 6 is signed.
void sign_cmts(const uint8_t *bytes, size_t from, size_t end, const uint8_t *cmMic, uint8_t out[16])
{
    // This order is the signing order, not file order. Types absent from the range add nothing,
    // and type 6 is hashed after 43. A range holding options 3, 1, 6 is therefore fed to the MAC
    // as 1, 3, 6.
    static const uint8_t cmtsSigned[] = {1,  2,  3,  4,  17, 43, 6,  18, 19, 20, 22,
                                         23, 24, 25, 28, 29, 26, 35, 36, 37, 40};
    HmacMd5 mac(reinterpret_cast<const uint8_t *>(g_secret), strlen(g_secret));
    // Each of the 21 types rescans the whole range, so all options of one type are hashed together
    // and in the order they appear.
    for (uint8_t type : cmtsSigned) {
        if (type == 6 && cmMic) {
            // cmMic is always 18 bytes: the caller prefixes the 16-byte digest with type 6 and
            // length 16.
            mac.update(cmMic, 18);
            continue;
        }
        for (size_t p = from; p < end;) {
            // Pad bytes 0 and end markers 255 are single bytes with no length, so they are stepped
            // over and never signed.
            if (bytes[p] == 0 || bytes[p] == 255) {
                ++p;
                continue;
            }
            size_t header = 0;
            size_t length = 0;
            // When option_extent reports no extent, the rest of the range is left out for this
            // type.
            if (!option_extent(bytes, p, end, header, length))
                break;
            const size_t total = header + length;
            if (bytes[p] == type)
                mac.update(bytes + p, total);
            p += total;
        }
    }
    mac.final(out);
}

// The output of one encoding: never writes past room; the first failure stops everything after it.
class Writer
{
public:
    // room is the buffer's size in bytes, and nothing is written until a caller asks.
    Writer(uint8_t *out, size_t room) : m_out(out), m_room(room) {}

    bool failed() const { return m_failed; }
    size_t pos() const { return m_pos; }
    const uint8_t *data() const { return m_out; }
    size_t left() const { return m_room - m_pos; }

    // Room for n more bytes; otherwise the encoding fails naming what did not fit.
    bool need(size_t n, const std::string &what)
    {
        // Once failed, need refuses every request even when bytes are left, so nothing is appended
        // after the first failure.
        if (m_failed)
            return false;
        if (n > left()) {
            codec_diag("no room for %s\n", what.c_str());
            codec_fail("The configuration does not fit in %zu bytes: no room for %s.", m_room,
                       what.c_str());
            m_failed = true;
            return false;
        }
        return true;
    }
    bool fail()
    {
        m_failed = true;
        return false;
    }
    // Asking for one byte more than is left always fails, which reports what did not fit with the
    // same message as need and sets the failure.
    bool noRoom(const std::string &what) { return need(left() + 1, what); }

    // For writers that fill the buffer themselves: where to write, then how far they got.
    uint8_t *cursor() { return m_out + m_pos; }
    // p must lie within the buffer at or after cursor(); pos becomes its offset from the buffer's
    // start.
    void advanceTo(const uint8_t *p) { m_pos = size_t(p - m_out); }

    // byte, bytes and u32 do not check room; each caller reserves the bytes first through need,
    // option or open.
    void byte(uint8_t b) { m_out[m_pos++] = b; }
    void bytes(const void *p, size_t n)
    {
        if (n)
            std::memcpy(m_out + m_pos, p, n);
        m_pos += n;
    }
    void u32(uint32_t v)
    {
        uint8_t *p = m_out + m_pos;
        put_uint32_be(v, p);
        m_pos += 4;
    }

    // A whole option of known size.
    bool option(uint8_t type, const void *value, size_t length, const std::string &what)
    {
        // A value over 255 bytes cannot be given in the single length byte, so it is refused
        // before any room check and the message names its length.
        if (length > 255)
            return tooLong(what, length);
        // The option needs its 2 header bytes plus its value, so a 4-byte value needs 6 bytes.
        if (!need(2 + length, what))
            return false;
        byte(type);
        byte(uint8_t(length));
        bytes(value, length);
        return true;
    }
    bool optionU32(uint8_t type, uint32_t v, const std::string &what)
    {
        uint8_t b[4];
        uint8_t *p = b;
        put_uint32_be(v, p);
        return option(type, b, 4, what);
    }

    // An option whose length is known only after its sub-options: open() returns where the
    // length byte is, close() fills it in.
    bool open(uint8_t type, const std::string &what, size_t &lengthAt)
    {
        if (!need(2, what))
            return false;
        byte(type);
        // lengthAt is the offset of the placeholder length byte, and close counts everything
        // written after it.
        lengthAt = m_pos;
        byte(0);
        return true;
    }
    bool close(size_t lengthAt, const std::string &what)
    {
        if (m_failed)
            return false;
        // Example: if open writes the type at 10 and the length at 11, then after two 6-byte
        // sub-options pos is 24, and n = 24 - 11 - 1 = 12.
        const size_t n = m_pos - lengthAt - 1;
        if (n > 255)
            return tooLong(what, n);
        // When n exceeds 255, the placeholder stays 0 and the writer is already marked failed.
        m_out[lengthAt] = uint8_t(n);
        return true;
    }

    bool tooLong(const std::string &what, size_t n)
    {
        codec_fail("%s is %zu bytes long; an option holds at most 255 bytes.", what.c_str(), n);
        m_failed = true;
        return false;
    }

private:
    uint8_t *m_out;
    size_t m_room;
    size_t m_pos = 0;
    bool m_failed = false;
};

// index is zero-based but shown one-based: ("class of service", 0) gives "class of service 1".
std::string numbered(const char *what, size_t index)
{
    return std::string(what) + " " + std::to_string(index + 1);
}

// The length of a text field, or -1 when it fills its whole buffer without a terminator.
int field_length(const char *text, size_t size)
{
    // strnlen stops at size, so a field with no terminator is never read past its buffer. With
    // size 8, "abc" gives 3 and eight characters give -1.
    const size_t n = strnlen(text, size);
    return n == size ? -1 : int(n);
}

// Only the characters go into the option, never the terminator.
bool string_option(Writer &w, uint8_t type, const char *text, size_t size, const std::string &what)
{
    const int n = field_length(text, size);
    if (n < 0) {
        codec_fail("The %s is longer than %zu characters.", what.c_str(), size - 1);
        return w.fail();
    }
    return w.option(type, text, size_t(n), what);
}

// Each count later bounds a loop over a fixed array, so each is checked here before anything is
// written. A section's count is checked only when its flag is set, because its loop runs only
// then.
bool check_counts(const conf_info &c)
{
    struct Limit
    {
        uint32_t flag;
        uint32_t count;
        uint32_t capacity;
        const char *what;
    };
    const Limit limits[] = {
        {CFG_COS, c.cos_count, CFG_MAX_COS, "classes of service"},
        {CFG_SNMP_ACCESS, c.snmp_access_count, CFG_MAX_SNMP_ACCESS, "SNMP write-access entries"},
        {CFG_SET_OBJS, c.set_obj_count, CFG_MAX_SET_OBJS, "MIB objects"},
        {CFG_CPE_MAC, c.cpe_mac_count, CFG_MAX_CPE_MAC, "CPE MAC addresses"},
    };
    for (const Limit &l : limits) {
        if ((c.flags & l.flag) && l.count > l.capacity) {
            codec_fail("The configuration holds %u %s; at most %u fit.", l.count, l.what,
                       l.capacity);
            return false;
        }
    }
    if (c.tcd.spd_count > CFG_MAX_SPD) {
        codec_fail("The configuration holds %u telephony descriptors; at most %d fit.",
                   c.tcd.spd_count, CFG_MAX_SPD);
        return false;
    }
    if (c.foreign_len > sizeof c.foreign) {
        codec_fail("The options kept from the opened file are damaged.");
        return false;
    }
    return true;
}

// The class is wrapped in option 4, and each sub-option 1 to 7 is written in number order, only
// when its bit in bits is set.
bool encode_class(Writer &w, const cos_entry &cos, uint32_t bits, size_t index)
{
    const std::string what = numbered("class of service", index);
    size_t at;
    if (!w.open(4, what, at))
        return false;
    auto u8 = [&](uint8_t type, uint8_t v) { return w.option(type, &v, 1, what); };
    if ((bits & COS_CLASS_ID) && !u8(1, cos.class_id))
        return false;
    if ((bits & COS_MAX_DS_RATE) && !w.optionU32(2, cos.max_ds_rate, what))
        return false;
    if ((bits & COS_MAX_US_RATE) && !w.optionU32(3, cos.max_us_rate, what))
        return false;
    if ((bits & COS_PRIORITY) && !u8(4, cos.priority))
        return false;
    if ((bits & COS_MIN_US_RATE) && !w.optionU32(5, cos.min_us_rate, what))
        return false;
    if (bits & COS_MAX_BURST) {
        // max_burst goes in big-endian over two bytes: 1522 (0x05F2) is written as 05 F2.
        const uint8_t burst[2] = {uint8_t(cos.max_burst >> 8), uint8_t(cos.max_burst)};
        if (!w.option(6, burst, 2, what))
            return false;
    }
    if ((bits & COS_PRIVACY) && !u8(7, cos.privacy))
        return false;
    return w.close(at, what);
}

// Opens an option whose sub-options may have been kept as read from a file.
bool open_with_kept(Writer &w, uint8_t type, const char *what, const raw_block &kept, size_t &at)
{
    if (!w.open(type, what, at))
        return false;
    // A kept length beyond its buffer is refused here, before any kept byte is read or copied.
    if (kept.len > sizeof kept.data) {
        codec_fail("The %s option kept from the opened file is damaged.", what);
        return w.fail();
    }
    return true;
}

// The kept sub-options as they stand, and the option's end.
bool close_as_read(Writer &w, const raw_block &kept, size_t at, const char *what)
{
    // Copies the kept sub-options unchanged, so their order and any sub-options this code does not
    // interpret stay as they were read.
    if (!w.need(kept.len, what))
        return false;
    w.bytes(kept.data, kept.len);
    return w.close(at, what);
}

// When the kept block decodes to exactly the current timer flags and values, it is copied as read.
// Otherwise timers 1 to 7 are written from c.bpi, followed by the kept sub-options that are not
// timers.
bool encode_bpi(Writer &w, const conf_info &c)
{
    const char *what = "baseline privacy";
    const raw_block &kept = c.bpi_kept;
    size_t at;
    if (!open_with_kept(w, 17, what, kept, at))
        return false;
    uint32_t timers[7] = {};
    uint32_t bits = 0;
    const bool keptReadable =
        kept.len > 0 && read_bpi_timers(kept.data, kept.len, timers, bits) >= 0;
    bool asRead = keptReadable && bits == c.bpi_flags;
    for (int i = 0; asRead && i < 7; ++i)
        asRead = !(bits & (1u << i)) || timers[i] == c.bpi[i];
    if (asRead)
        return close_as_read(w, kept, at, what);
    for (uint8_t i = 0; i < 7; ++i) {
        if ((c.bpi_flags & (1u << i)) && !w.optionU32(uint8_t(i + 1), c.bpi[i], what))
            return false;
    }
    // Timers edited since the file was read: its other sub-options follow them.
    for (size_t j = 0; keptReadable && j < kept.len; j += 2 + size_t(kept.data[j + 1])) {
        const uint8_t sub = kept.data[j];
        const uint8_t length = kept.data[j + 1];
        // Sub-options 1 to 7 of length 4 are the timers just written from c.bpi, so they are
        // dropped; any other sub-option, including a 1 to 7 of another length, is copied.
        if (!(sub >= 1 && sub <= 7 && length == 4)
            && !w.option(sub, kept.data + j + 2, length, what))
            return false;
    }
    return w.close(at, what);
}

// The low bit of found tells whether the kept block holds a sub-option 1. The block is copied as
// read when that matches the current concatenation flag and, when present, the current value.
bool encode_caps(Writer &w, const conf_info &c)
{
    const char *what = "modem capabilities";
    const raw_block &kept = c.caps_kept;
    size_t at;
    if (!open_with_kept(w, 5, what, kept, at))
        return false;
    const bool concat = c.flags & CFG_CONCAT_SUPPORT;
    uint8_t concatRead = 0;
    const int found = kept.len > 0 ? read_modem_caps(kept.data, kept.len, concatRead) : -1;
    if (found >= 0 && bool(found & 1) == concat && (!concat || concatRead == c.concat_support))
        return close_as_read(w, kept, at, what);
    // Concatenation support changed since the file was read: it takes the place of the copy read
    // (or comes first), the other sub-options stay in their order.
    auto putConcat = [&] { return !concat || w.option(1, &c.concat_support, 1, what); };
    // When the kept block has no sub-option 1, or could not be read, the current value goes first.
    if (found < 0 || !(found & 1)) {
        if (!putConcat())
            return false;
    }
    // When found's low bit is set, concatDone starts false: the first kept sub-option 1 is
    // replaced by the current value, or dropped when the flag is off, and any later sub-option 1
    // is dropped.
    bool concatDone = found >= 0 && !(found & 1);
    for (size_t j = 0; found >= 0 && j < kept.len; j += 2 + size_t(kept.data[j + 1])) {
        const uint8_t sub = kept.data[j];
        if (sub == 1) {
            if (!concatDone && !putConcat())
                return false;
            concatDone = true;
            continue;
        }
        if (!w.option(sub, kept.data + j + 2, kept.data[j + 1], what))
            return false;
    }
    return w.close(at, what);
}

// An entry read from a file whose fields are unchanged is written back with its stored encoding;
// otherwise the encoding is rebuilt from the OID text and the access byte.
bool encode_snmp_access(Writer &w, const snmp_access_entry &e, size_t index)
{
    if (e.raw && e.ber_len > 0 && snmp_access_unchanged(e))
        return w.option(10, e.ber, e.ber_len, numbered("SNMP access entry", index));
    uint8_t ber[300];
    const int oidLength = field_length(e.oid, sizeof e.oid);
    const int content =
        oidLength < 0
            ? 0
            : convert_oid_to_asn1(std::string_view(e.oid, size_t(oidLength)), ber, sizeof ber);
    if (!content) {
        codec_diag("convert_oid_to_asn1 failed\n");
        codec_fail(
            "SNMP access entry %zu: \"%.*s\" is not an object identifier that can be written.",
            index + 1, int(strnlen(e.oid, sizeof e.oid)), e.oid);
        return w.fail();
    }
    // n counts one tag byte, the length bytes that ber_length_size gives, and the content. The
    // access byte then goes at n, so with a one-byte length, a 9-byte content makes an 12-byte
    // value.
    size_t n = 1 + ber_length_size(size_t(content)) + size_t(content);
    ber[n++] = e.access;
    return w.option(10, ber, n, numbered("SNMP access entry", index));
}

// obj is changed in place: a rebuilt binding is stored in obj.ber and obj.ber_len, and raw is
// cleared, so the stored bytes always match what was written.
bool encode_set_obj(Writer &w, set_obj &obj, size_t index)
{
    const std::string what = "MIB object " + std::to_string(index + 1) + " ("
                             + std::string(obj.oid, strnlen(obj.oid, sizeof obj.oid)) + ")";
    if (!(obj.raw && obj.ber_len > 0 && set_obj_unchanged(obj))) {
        // Edited since it was read, or never read: build the binding from the fields.
        obj.raw = 0;
        const int n =
            convert_varbind_to_asn1(obj.oid, obj.value, obj.type, obj.ber, sizeof obj.ber);
        if (n <= 0) {
            codec_fail("%s: its value cannot be written as type '%c'.", what.c_str(),
                       obj.type ? obj.type : '?');
            return w.fail();
        }
        // ber_len is a single byte, so a binding over 255 bytes is refused before it is stored.
        if (n > 255)
            return w.tooLong(what, size_t(n));
        obj.ber_len = uint8_t(n);
    }
    return w.option(11, obj.ber, obj.ber_len, what);
}

// copy_raw_tlvs advances p and returns how many options it skipped. Any skipped option counts as
// lack of room and fails the whole encoding.
bool copy_block(Writer &w, const raw_block &block, const std::string &what)
{
    if (w.failed())
        return false;
    uint8_t *p = w.cursor();
    if (copy_raw_tlvs(block, p, int(w.left())) > 0)
        return w.noRoom(what);
    w.advanceTo(p);
    return true;
}

bool put_list(Writer &w, const reg_msg_info &m)
{
    if (m.list_count > 64) {
        codec_fail("The registration list holds %u values; at most 64 fit.", m.list_count);
        return w.fail();
    }
    uint8_t *p = w.cursor();
    // put_uint32_list returns the values it could not write; a nonzero remainder is reported as
    // lack of room.
    if (put_uint32_list(48, m.list, int(m.list_count), p, int(w.left())) > 0)
        return w.noRoom("the registration list");
    w.advanceTo(p);
    return true;
}

// The option type is 1 inside a telephony message, and otherwise 18 for spec 0 and 15 for any
// other spec. A spec other than 0 or 1 is logged and then handled like 1.
bool encode_spd(Writer &w, const spd_info &spd, size_t index, int selector, int spec)
{
    const std::string what = numbered("telephony descriptor", index);
    const bool spec0 = spec == 0;
    if (spec != 0 && spec != 1)
        codec_diag("in_tcd: spd: bad spec parameter: %d\n", spec);
    const uint8_t type = selector == TLV_SELECT_TCD ? 1 : spec0 ? 18 : 15;
    size_t at;
    if (!w.open(type, what, at))
        return false;
    const uint32_t f = spd.flags;
    auto u8 = [&](uint8_t t, uint8_t v) { return w.option(t, &v, 1, what); };
    auto text = [&](uint8_t t, const char *s, const char *name) {
        return string_option(w, t, s, CFG_TEXT_SIZE, what + " " + name);
    };
    // The factory-default sub-option is written only inside a telephony message.
    if (selector == TLV_SELECT_TCD && (f & SPD_FACTORY_DEFAULT) && !u8(1, spd.factory_default))
        return false;
    if ((f & SPD_PHONE1) && !text(3, spd.phone1, "phone number 1"))
        return false;
    if ((f & SPD_PHONE2) && !text(4, spd.phone2, "phone number 2"))
        return false;
    if ((f & SPD_PHONE3) && !text(5, spd.phone3, "phone number 3"))
        return false;
    if ((f & SPD_CONNMAX) && !u8(6, spd.connmax))
        return false;
    if ((f & SPD_INACTIVITY_TIMER) && !w.optionU32(13, spd.inactivity_timer, what))
        return false;
    if ((f & SPD_USERNAME) && !text(7, spd.username, "user name"))
        return false;
    if ((f & SPD_PASSWORD) && !text(8, spd.password, "password"))
        return false;
    if ((f & SPD_DHCPAUTH) && !u8(9, spd.dhcpauth))
        return false;
    if (f & SPD_REALM) {
        if (spec != 0 && spec != 1)
            codec_diag("in_tcd: realm: bad spec parameter: %d\n", spec);
        // Spec 0 puts the realm in 10, PPP authentication in 11 and the DHCP address in 12; any
        // other spec uses 11, 12 and 10.
        if (!text(spec0 ? 10 : 11, spd.realm, "realm"))
            return false;
    }
    if (f & SPD_PPPAUTH) {
        if (spec != 0 && spec != 1)
            codec_diag("in_tcd: pppauth: bad spec parameter: %d\n", spec);
        if (!u8(spec0 ? 11 : 12, spd.pppauth))
            return false;
    }
    if ((f & SPD_ISPNAME) && !text(2, spd.ispname, "ISP name"))
        return false;
    if (f & SPD_DHCPADDR) {
        if (spec != 0 && spec != 1)
            codec_diag("in_tcd: dhcp addr: bad spec parameter: %d\n", spec);
        if (!w.option(spec0 ? 12 : 10, &spd.dhcpaddr, 4, what))
            return false;
    }
    if (f & SPD_VSO) {
        // The vendor option always opens with a fixed 5-byte sub-option 8; sub-options 13, 129 and
        // 145 follow only when their flags are set.
        uint8_t vso[120] = {8, 3, 0x00, 0x00, 0x5E};
        size_t n = 5;
        if (f & SPD_DHCP_HOPS) {
            vso[n++] = 13;
            vso[n++] = 1;
            vso[n++] = spd.dhcp_hops;
        }
        if (f & SPD_VSO_STRING) {
            const int len = field_length(spd.vso_string, sizeof spd.vso_string);
            if (len < 0) {
                codec_fail("The DHCP options of %s are longer than %zu bytes.", what.c_str(),
                           sizeof spd.vso_string - 1);
                return w.fail();
            }
            vso[n++] = 129;
            vso[n++] = uint8_t(len);
            std::memcpy(vso + n, spd.vso_string, size_t(len));
            n += size_t(len);
        }
        if (f & SPD_SRC_IP_ADDR) {
            vso[n++] = 145;
            vso[n++] = 4;
            std::memcpy(vso + n, spd.src_ip_addr, 4);
            n += 4;
        }
        // option refuses the assembled value when it exceeds 255 bytes.
        if (!w.option(43, vso, n, what + " vendor-specific option"))
            return false;
    }
    if (f & SPD_GENERIC) {
        if (spd.generic.len > sizeof spd.generic.data) {
            codec_fail("The further options of %s are damaged.", what.c_str());
            return w.fail();
        }
        if (!copy_block(w, spd.generic, "(generic)"))
            return false;
    }
    return w.close(at, what);
}

bool encode_tcd(Writer &w, const tcd_info &tcd, int selector, int spec)
{
    uint32_t written = 0;
    // The loop stops once spd_count in-use descriptors are written. Unused slots are skipped, but
    // a descriptor is still numbered in messages by its slot.
    for (size_t i = 0; i < CFG_MAX_SPD && written < tcd.spd_count; ++i) {
        if (!(tcd.spd[i].flags & SPD_IN_USE))
            continue;
        if (!encode_spd(w, tcd.spd[i], i, selector, spec))
            return false;
        ++written;
    }
    return !w.failed();
}

bool encode_conf(Writer &w, conf_info &c, int selector, int spec)
{
    if (!check_counts(c))
        return w.fail();
    const uint32_t f = c.flags;
    auto u8 = [&](uint8_t type, uint8_t v, const char *what) {
        return w.option(type, &v, 1, what);
    };

    // Both MICs cover the record only from start, so options that a caller wrote earlier into the
    // same writer are not signed.
    const size_t start = w.pos();
    if ((f & CFG_DS_FREQUENCY)
        && !w.optionU32(1, uint32_t(c.ds_frequency), "the downstream frequency"))
        return false;
    if ((f & CFG_US_CHANNEL_ID) && !u8(2, c.us_channel_id, "the upstream channel id"))
        return false;
    if ((f & CFG_NETWORK_ACCESS) && !u8(3, c.network_access, "network access"))
        return false;
    if (f & CFG_COS) {
        for (size_t k = 0; k < c.cos_count; ++k) {
            if (!encode_class(w, c.cos[k], c.cos_flags[k], k))
                return false;
        }
    }
    // The vendor id is always 3 bytes taken from c.vendor_id.
    if ((f & CFG_VENDOR_ID) && !w.option(8, c.vendor_id, 3, "vendor_id"))
        return false;
    if ((f & CFG_BPI) && !encode_bpi(w, c))
        return false;
    for (size_t k = 0; k < CFG_MAX_VSO; ++k) {
        if (!c.vso_present[k])
            continue;
        // Checked with its own message so that an overlong stored option names its slot.
        if (c.vso_len[k] > 255)
            return w.tooLong(numbered("vendor-specific option", k), c.vso_len[k]);
        if (!w.option(43, c.vso_data[k], c.vso_len[k], numbered("vendor-specific option", k)))
            return false;
    }
    if ((f & CFG_MAX_CPE) && !u8(18, c.max_cpe, "the maximum number of CPEs"))
        return false;
    if ((f & CFG_TFTP_TIMESTAMP) && !w.optionU32(19, c.tftp_timestamp, "the TFTP server timestamp"))
        return false;
    if ((f & CFG_TFTP_MODEM_ADDR)
        && !w.option(20, &c.tftp_modem_addr, 4, "the TFTP provisioned modem address"))
        return false;
    if (selector == TLV_SELECT_CONFIG && (f & CFG_SW_SERVER)
        && !w.option(21, &c.sw_server, 4, "the software upgrade server"))
        return false;
    if ((f & CFG_MODEM_CAPS) && !encode_caps(w, c))
        return false;
    // A registration request ends its record here, without MICs; build_reg_req writes the MICs
    // itself.
    if (selector == TLV_SELECT_REG_REQ)
        return !w.failed();

    if ((f & CFG_SW_FILE)
        && !string_option(w, 9, c.sw_file, sizeof c.sw_file, "software file name"))
        return false;
    if (f & CFG_SNMP_ACCESS) {
        for (size_t k = 0; k < c.snmp_access_count; ++k) {
            if (!encode_snmp_access(w, c.snmp_access[k], k))
                return false;
        }
    }
    if (f & CFG_SET_OBJS) {
        for (size_t k = 0; k < c.set_obj_count; ++k) {
            if (!encode_set_obj(w, c.set_objs[k], k))
                return false;
        }
    }
    if (f & CFG_CPE_MAC) {
        for (size_t k = 0; k < c.cpe_mac_count; ++k) {
            if (!w.option(14, c.cpe_mac[k], 6, numbered("CPE MAC address", k)))
                return false;
        }
    }
    if (selector == TLV_SELECT_CONFIG) {
        if (!encode_tcd(w, c.tcd, selector, spec))
            return false;
        // need is asked only for a nonzero length, and bytes with zero length writes nothing.
        if (c.foreign_len && (!w.need(c.foreign_len, "the options kept from the opened file")))
            return false;
        w.bytes(c.foreign, c.foreign_len);
        // With nothing of the record's own ahead of it, a kept option 254 would open the file and
        // the decoder would take it for an MTA file: refused rather than written unreadable.
        if (opens_as_mta_file(w.data() + start, w.pos() - start)) {
            codec_fail(
                "The file would open with option 254, kept from the opened file, and be taken for "
                "a "
                "PacketCable MTA configuration file; set network access so that it comes first.");
            return w.fail();
        }
    }

    // end is taken before the CM MIC is written, so the CMTS range never holds it; cmMic supplies
    // type 6 instead.
    const size_t end = w.pos();
    uint8_t cmMic[18] = {6, 16};
    if (selector == TLV_SELECT_CONFIG) {
        // The CM MIC is an MD5 over everything from the buffer's start and is stored back into c.
        // For selectors other than the configuration selector, the cm_mic already held in c is
        // signed.
        Md5Digest(w.data(), w.pos(), c.cm_mic);
        c.flags |= CFG_CM_MIC;
        if (!w.option(6, c.cm_mic, 16, "the CM MIC"))
            return false;
    }
    std::memcpy(cmMic + 2, c.cm_mic, 16);
    sign_cmts(w.data(), start, end, cmMic, c.cmts_mic);
    c.flags |= CFG_CMTS_MIC;
    if (!w.option(7, c.cmts_mic, 16, "the CMTS MIC"))
        return false;

    if (selector == TLV_SELECT_CONFIG) {
        // The pad makes the total a multiple of 4: after the CMTS MIC at pos 37, pad = (4 - 38 %
        // 4) % 4 = 2, so the marker goes at 37 and zeros at 38 and 39.
        const size_t pad = (4 - (w.pos() + 1) % 4) % 4;
        if (!w.need(1 + pad, "the end marker"))
            return false;
        w.byte(255);
        for (size_t i = 0; i < pad; ++i)
            w.byte(0);
    }
    return true;
}

// The file's own CM MIC is verified before anything is written. The request is then the
// registration list, the modem IP address, the record's options, the two MICs held in c, and an
// end marker.
bool build_reg_req(Writer &w, cm_config_data &d, const uint8_t *file, int fileEnd, int spec)
{
    conf_info &c = d.conf;
    if (!(c.flags & CFG_CM_MIC)) {
        codec_fail("ERROR:INTLV: CM MIC missing from conf file");
        return false;
    }
    // Walks back from fileEnd to the last 255 byte; a null file gives -1.
    int end = file ? fileEnd : -1;
    while (end >= 0 && file[end] != 255)
        --end;
    uint8_t digest[16];
    // The digest covers the file up to 36 bytes before its end marker, which are the two 18-byte
    // MIC options. With the marker at 100, bytes 0 to 63 are hashed.
    if (end < 36) {
        codec_fail("ERROR:INTLV: CM MIC conf file and CM MIC gen do not match");
        return false;
    }
    Md5Digest(file, size_t(end - 36), digest);
    if (std::memcmp(digest, c.cm_mic, 16) != 0) {
        codec_diag("ERROR:INTLV: CM MIC conf file and CM MIC gen do not match\n");
        for (int twice = 0; twice < 2; ++twice) {
            std::string line = "conf file MIC: ";
            char hex[4];
            for (uint8_t b : c.cm_mic) {
                std::snprintf(hex, sizeof hex, "%2X", b);
                line += hex;
            }
            line += "\ngenerated MIC: ";
            for (uint8_t b : digest) {
                std::snprintf(hex, sizeof hex, "%2X", b);
                line += hex;
            }
            codec_diag("%s\n", line.c_str());
        }
        codec_fail("The CM MIC of the configuration file does not match its contents.");
        return false;
    }
    reg_msg_info &m = d.reg_msg;
    if (m.list_present && !put_list(w, m))
        return false;
    if ((m.msg_flags & REG_MODEM_IP) && !w.optionU32(12, m.modem_ip, "the modem IP address"))
        return false;
    if (!encode_conf(w, c, TLV_SELECT_REG_REQ, spec))
        return false;
    // The CMTS MIC is written as held in c and is not recomputed here.
    if (!w.option(6, c.cm_mic, 16, "the CM MIC") || !w.option(7, c.cmts_mic, 16, "the CMTS MIC"))
        return false;
    if (!w.need(1, "the end marker"))
        return false;
    w.byte(255);
    return true;
}

// Writes, in order, the registration list, the not-available entries, one service class option per
// class, the modem capabilities, the vendor id and an end marker.
bool build_reg_rsp(Writer &w, reg_msg_info &m)
{
    if (m.list_present && !put_list(w, m))
        return false;
    if (m.msg_flags & REG_NOT_AVAIL) {
        // At most 25 not-available entries and 8 service classes are accepted; a larger count
        // fails before any of those entries are written.
        if (m.not_avail_count > 25) {
            codec_fail("The registration response holds %u not-available entries; at most 25 fit.",
                       m.not_avail_count);
            return false;
        }
        for (size_t k = 0; k < m.not_avail_count; ++k) {
            if (!w.option(13, m.not_avail[k], 3, numbered("not-available entry", k)))
                return false;
        }
    }
    if (m.msg_flags & REG_CLASS_DATA) {
        if (m.class_count > 8) {
            codec_fail("The registration response holds %u service classes; at most 8 fit.",
                       m.class_count);
            return false;
        }
        // One service class data option per class, as the reader takes them.
        for (size_t k = 0; k < m.class_count; ++k) {
            const std::string what = numbered("service class", k);
            // The service id goes in big-endian over two bytes.
            const uint8_t sid[2] = {uint8_t(m.class_data[k].service_id >> 8),
                                    uint8_t(m.class_data[k].service_id)};
            size_t at;
            if (!w.open(1, what, at) || !w.option(1, &m.class_data[k].class_id, 1, what)
                || !w.option(2, sid, 2, what) || !w.close(at, what))
                return false;
        }
    }
    if (m.msg_flags & REG_MODEM_CAPS) {
        size_t at;
        if (!w.open(5, "modem capabilities", at))
            return false;
        if ((m.msg_flags & REG_CONCAT_SUPPORT)
            && !w.option(1, &m.concat_support, 1, "modem capabilities"))
            return false;
        if (!w.close(at, "modem capabilities"))
            return false;
    }
    if ((m.msg_flags & REG_VENDOR_ID) && !w.option(8, m.vendor_id, 3, "vendor_id"))
        return false;
    if (!w.need(1, "the end marker"))
        return false;
    w.byte(255);
    return true;
}

} // namespace

// length counts bytes and text need not be terminated; length 0 empties the secret. Returns 1 on
// success and 0 on refusal, which leaves the previous secret unchanged.
int set_shared_secret(const char *text, int length, CodecReport *report)
{
    CodecReportScope scope(report);
    // A negative length, one over 64, or a positive length with a null text is refused.
    if (length < 0 || length > 64 || (length > 0 && !text)) {
        codec_diag("Authentication string is too long: %.*s\n", text && length > 0 ? length : 0,
                   text ? text : "");
        codec_fail("The shared secret is longer than 64 characters.");
        return 0;
    }
    if (length)
        std::memcpy(g_secret, text, size_t(length));
    g_secret[length] = '\0';
    return 1;
}

// Writes 4 bytes big-endian and advances pos by 4 without checking room: 0x0A0B0C0D becomes 0A 0B
// 0C 0D.
void put_uint32_be(uint32_t value, uint8_t *&pos)
{
    *pos++ = uint8_t(value >> 24);
    *pos++ = uint8_t(value >> 16);
    *pos++ = uint8_t(value >> 8);
    *pos++ = uint8_t(value);
}

// Copies the block's options in order while they fit in room and returns how many it skipped. An
// option too big for the remaining room is skipped, but a later smaller one can still be copied.
int copy_raw_tlvs(const raw_block &block, uint8_t *&pos, int room)
{
    // Never reads past data, even when len claims more.
    const size_t length = block.len < sizeof block.data ? block.len : sizeof block.data;
    size_t left = room > 0 ? size_t(room) : 0;
    int skipped = 0;
    size_t i = 0;
    while (i < length) {
        const uint8_t type = block.data[i];
        if (type == 255)
            break;
        // A 0 is one pad byte with no length and is copied on its own.
        if (type == 0) {
            if (left < 1) {
                ++skipped;
            } else {
                *pos++ = 0;
                --left;
            }
            ++i;
            continue;
        }
        // Also reached when the length byte itself lies past the end.
        if (i + 2 > length || i + 2 + block.data[i + 1] > length)
            break; // an option cut short ends the block
        const size_t n = 2 + size_t(block.data[i + 1]);
        if (n <= left) {
            std::memcpy(pos, block.data + i, n);
            pos += n;
            left -= n;
        } else {
            ++skipped;
        }
        i += n;
    }
    return skipped;
}

// Uses the first 16-byte option 6 and the first 16-byte option 7. The CM MIC is checked against an
// MD5 of the bytes before option 6, and the CMTS MIC against sign_cmts over the whole range, with
// the range's own option 6 in place of type 6. Returns a mask of the mismatches, or 0 when both
// match or are absent.
int check_config_mics(const uint8_t *bytes, int length)
{
    // A null buffer or a non-positive length is treated as empty, so the result is 0.
    const size_t n = bytes && length > 0 ? size_t(length) : 0;
    const uint8_t *cm = nullptr;
    const uint8_t *cmts = nullptr;
    size_t cmAt = 0;
    for (size_t p = 0; p < n;) {
        if (bytes[p] == 0 || bytes[p] == 255) {
            ++p;
            continue;
        }
        size_t header = 0;
        size_t length = 0;
        if (!option_extent(bytes, p, n, header, length))
            break;
        if (length == 16 && bytes[p] == 6 && !cm) {
            cm = bytes + p + 2;
            cmAt = p;
        } else if (length == 16 && bytes[p] == 7 && !cmts) {
            cmts = bytes + p + 2;
        }
        p += header + length;
    }
    int wrong = 0;
    uint8_t digest[16];
    if (cm) {
        Md5Digest(bytes, cmAt, digest);
        if (std::memcmp(digest, cm, 16) != 0)
            wrong |= MIC_CM_MISMATCH;
    }
    if (cmts) {
        sign_cmts(bytes, 0, n, nullptr, digest);
        if (std::memcmp(digest, cmts, 16) != 0)
            wrong |= MIC_CMTS_MISMATCH;
    }
    return wrong;
}

// Writes one option holding up to 63 values (252 bytes) and returns how many were left unwritten.
// With room 30, n = (30 - 2) / 4 = 7, so 30 bytes are written.
int put_uint32_list(uint8_t type, const uint32_t *values, int count, uint8_t *&pos, int room)
{
    if (count <= 0)
        return 0;
    // Fewer than 6 bytes cannot hold even one value, so nothing is written and every value is
    // left.
    if (room < 6)
        return count;
    int n = (room - 2) / 4;
    if (n > 63)
        n = 63; // the length byte holds 255
    if (n > count)
        n = count;
    *pos++ = type;
    *pos++ = uint8_t(4 * n);
    for (int i = 0; i < n; ++i)
        put_uint32_be(values[i], pos);
    return count - n;
}

// Returns the number of bytes written, or -1 on bad arguments or any encoding failure.
int encode_config(conf_info *conf, uint8_t *out, int room, int selector, int spec)
{
    if (!conf || !out || room < 0)
        return -1;
    Writer w(out, size_t(room));
    return encode_conf(w, *conf, selector, spec) ? int(w.pos()) : -1;
}

// A room of 0 is accepted; the encoding then fails unless nothing is in use.
int in_tcd(tcd_info *tcd, uint8_t *out, int room, int selector, int spec)
{
    if (!tcd || !out || room < 0)
        return -1;
    Writer w(out, size_t(room));
    return encode_tcd(w, *tcd, selector, spec) ? int(w.pos()) : -1;
}

// report is handed to CodecReportScope for the length of the call. A failure returns -1 for a
// registration response and 0 otherwise, and an unknown selector writes nothing and returns 0.
int in_tlv(cm_config_data *data, int selector, uint8_t *out, int room, const uint8_t *file,
           int fileEnd, int spec, CodecReport *report)
{
    CodecReportScope scope(report);
    if (!data || !out || room <= 0) {
        codec_fail("There is no room to encode into.");
        return selector == TLV_SELECT_REG_RSP ? -1 : 0;
    }
    Writer w(out, size_t(room));
    switch (selector) {
    case TLV_SELECT_CONFIG: return encode_conf(w, data->conf, selector, spec) ? int(w.pos()) : 0;
    case TLV_SELECT_REG_REQ: return build_reg_req(w, *data, file, fileEnd, spec) ? int(w.pos()) : 0;
    case TLV_SELECT_REG_RSP:
        return build_reg_rsp(w, data->reg_msg) && w.pos() > 0 ? int(w.pos()) : -1;
    case TLV_SELECT_TCD: return encode_tcd(w, data->tcd_msg, selector, spec) ? int(w.pos()) : 0;
    default: return 0;
    }
}
