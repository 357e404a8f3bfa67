/*
 * Renders a cm_config_data record as text lines appended to a std::string. dump_tlv_header writes
 * one timestamp line. dump_tlv_entries walks the record in a fixed order: the SPD list of tcd_msg,
 * then conf (which also prints the first SPD of its own tcd), then reg_msg. Each field appears
 * only when its presence bit is set. List loops stop at the array capacity, while the "#k of N"
 * labels still show the stored count. All output goes through put, so any single formatted piece
 * longer than 511 bytes is cut short.
 */
#include "codec/cfgdump.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Passwords never reach the dump.
constexpr const char *kPasswordMask = "********";

// Formats into a 512-byte stack buffer, then appends. vsnprintf returns the length it wanted, so a
// piece of 600 bytes appends only the 511 that fit before the terminator. A negative or zero
// result appends nothing.
[[gnu::format(printf, 2, 3)]] void put(std::string &out, const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
        out.append(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

// A record text, bounded by its buffer even when it lacks a terminator.
std::string text(const char *field, size_t size)
{
    // strnlen stops at size, so a 128-byte field with no NUL yields all 128 characters and never
    // reads past the field.
    return std::string(field, strnlen(field, size));
}

// Reads four bytes in network order. The buffer starts empty, so a failed inet_ntop returns an
// empty string.
std::string address(const void *networkOrder)
{
    char buffer[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, networkOrder, buffer, sizeof buffer);
    return buffer;
}

// Uses the value's bytes as they sit in memory, so the caller must pass a network-order value.
// Host-order fields go through htonl first.
std::string address(uint32_t networkOrder)
{
    return address(static_cast<const void *>(&networkOrder));
}

// Prints each byte as unsigned decimal followed by a colon, stopping at the first zero byte or at
// size. For example, bytes 0x01 0xC8 give "1:200:", not a negative number.
void put_bytes_decimal(std::string &out, const char *field, size_t size)
{
    for (size_t i = 0; i < size && field[i]; ++i)
        put(out, "%d:", static_cast<unsigned char>(field[i]));
}

// Prints the SPD profiles in use, each under its array index.
void dump_tcd_msg(std::string &out, const tcd_info &tcd)
{
    uint32_t written = 0;
    // Only slots with SPD_IN_USE count toward spd_count. Unused slots are skipped, so the loop can
    // pass over gaps and still stops at CFG_MAX_SPD.
    for (int i = 0; i < CFG_MAX_SPD && written < tcd.spd_count; ++i) {
        const spd_info &s = tcd.spd[i];
        const uint32_t f = s.flags;
        if (!(f & SPD_IN_USE))
            continue;
        put(out, "\nSPD#%d\n", i);
        if (f & SPD_FACTORY_DEFAULT)
            put(out, "\\\n\t:ff=%d:", s.factory_default);
        if (f & SPD_CONNMAX)
            put(out, "\\\n\t:cm=%d:", s.connmax);
        if (f & SPD_DHCPAUTH)
            put(out, "\\\n\t:da=%d:", s.dhcpauth);
        if (f & SPD_USERNAME)
            put(out, "\\\n\t:un=%s:", text(s.username, sizeof s.username).c_str());
        // The stored password is never read; only the mask is printed.
        if (f & SPD_PASSWORD)
            put(out, "\\\n\t:pw=%s:", kPasswordMask);
        if (f & SPD_REALM)
            put(out, "\\\n\t:rm=%s:", text(s.realm, sizeof s.realm).c_str());
        if (f & SPD_ISPNAME)
            put(out, "\\\n\t:in=%s:", text(s.ispname, sizeof s.ispname).c_str());
        if (f & SPD_PHONE1)
            put(out, "\\\n\t:p1=%s:", text(s.phone1, sizeof s.phone1).c_str());
        if (f & SPD_PHONE2)
            put(out, "\\\n\t:p2=%s:", text(s.phone2, sizeof s.phone2).c_str());
        if (f & SPD_PHONE3)
            put(out, "\\\n\t:p3=%s:", text(s.phone3, sizeof s.phone3).c_str());
        if (f & SPD_INACTIVITY_TIMER)
            put(out, "\\\n\t:it=%u:", s.inactivity_timer);
        // The hops, options-string and source-address sub-lines print only when SPD_VSO is also
        // set, whatever their own bits say.
        if (f & SPD_VSO) {
            put(out, "\\\n\t:vo=");
            if (f & SPD_DHCP_HOPS)
                put(out, "\\\n\t\t:hc=%d:\n", s.dhcp_hops);
            if (f & SPD_VSO_STRING) {
                put(out, "\\\n\t\t:do=");
                put_bytes_decimal(out, s.vso_string, sizeof s.vso_string);
            }
            if (f & SPD_SRC_IP_ADDR)
                put(out, "\\\n\t\t:si=%s:\n",
                    address(static_cast<const void *>(s.src_ip_addr)).c_str());
        }
        ++written;
    }
}

// index is zero-based and printed plus one; count is the stored total, not the clamped one.
void dump_set_obj(std::string &out, const set_obj &o, uint32_t index, uint32_t count)
{
    put(out, "\\\n\t: MIB Setting #%u of %u :", index + 1, count);
    put(out, "\\\n\t: OID =%s :", text(o.oid, sizeof o.oid).c_str());
    // Both readings of the value area are taken up front and the switch picks one. The text is
    // bounded by the buffer size.
    const std::string value = text(reinterpret_cast<const char *>(o.value), sizeof o.value);
    int32_t number;
    // memcpy reads the machine-order integer from the byte array without an aligned load.
    std::memcpy(&number, o.value, sizeof number);
    switch (o.type) {
    case 'a':
    case 'A':
        put(out, "\\\n\t: Type = IP address:");
        put(out, "\\\n\t: Value =%s :", value.c_str());
        break;
    case 'o':
    case 'O':
        put(out, "\\\n\t: Type = Object ID:");
        put(out, "\\\n\t: Value =%s :", value.c_str());
        break;
    case 's':
    case 'S':
        put(out, "\\\n\t: Type = octet string:");
        put(out, "\\\n\t: Value =%s :", value.c_str());
        break;
    case 'i':
    case 'I':
        put(out, "\\\n\t: Type = Integer:");
        put(out, "\\\n\t: Value =%d (%x in HEX) :", number, uint32_t(number));
        break;
    case 'c':
    case 'C':
    case 'g':
    case 'G':
    case 't':
    case 'T': {
        // Setting bit 0x20 turns an uppercase ASCII letter into its lowercase form, e.g. 'G'
        // (0x47) becomes 'g' (0x67), so one comparison covers both cases.
        const char lower = char(o.type | 0x20);
        put(out, "%s",
            lower == 'c'   ? "\\\n\t: Type = Counter:"
            : lower == 'g' ? "\\\n\t: Type = Gauge:"
                           : "\\\n\t: Type = Time Ticks:");
        // Unsigned types print as unsigned.
        put(out, "\\\n\t: Value =%u (%x in HEX) :", uint32_t(number), uint32_t(number));
        break;
    }
    default: put(out, "\\\n\t: Type = Unknown:"); break;
    }
    put(out, "\\\n\t: Raw data = ");
    // Bounded by both ber_len and the array size, so the index never passes the buffer.
    for (size_t k = 0; k < o.ber_len && k < sizeof o.ber; ++k) {
        put(out, "%02x", o.ber[k]);
        // A continuation break follows byte 25, 50, 75 and so on. The first line therefore holds
        // 26 bytes and each later line holds 25.
        if (k > 0 && k % 25 == 0)
            put(out, "\\\n\t                    ");
    }
    put(out, "\\\n");
}

// Prints conf in option order, then the first SPD of conf.tcd, which is separate from the record's
// tcd_msg.
void dump_conf(std::string &out, const conf_info &c)
{
    const uint32_t f = c.flags;
    if (f & CFG_DS_FREQUENCY)
        put(out, "\\\n\t:Downstream frequency: %d :", c.ds_frequency);
    if (f & CFG_US_CHANNEL_ID)
        put(out, "\\\n\t:Upstream channel ID =%d :", c.us_channel_id);
    if (f & CFG_NETWORK_ACCESS)
        put(out, "\\\n\t:Network Access =%d :", c.network_access);
    if (f & CFG_COS) {
        // Clamping keeps k inside cos[] and cos_flags[] when the stored count exceeds CFG_MAX_COS.
        const uint32_t count = c.cos_count < CFG_MAX_COS ? c.cos_count : CFG_MAX_COS;
        for (uint32_t k = 0; k < count; ++k) {
            const cos_entry &e = c.cos[k];
            const uint32_t b = c.cos_flags[k];
            put(out, "\\\n\t:Class of Service #%u of %u :", k + 1, c.cos_count);
            if (b & COS_CLASS_ID)
                put(out, "\\\n\t\t:Cleas ID =%d :", e.class_id);
            if (b & COS_MAX_DS_RATE)
                put(out, "\\\n\t\t:Max Downstream Rate =%u :", e.max_ds_rate);
            if (b & COS_MAX_US_RATE)
                put(out, "\\\n\t\t:Max Upstream Rate =%u :", e.max_us_rate);
            if (b & COS_PRIORITY)
                put(out, "\\\n\t\t:Upstream Priority =%d :", e.priority);
            if (b & COS_MIN_US_RATE)
                put(out, "\\\n\t\t:Min Upstream Rate =%u :", e.min_us_rate);
            if (b & COS_MAX_BURST)
                put(out, "\\\n\t\t:Upstream Maximal Burst =%u :", e.max_burst);
            if (b & COS_PRIVACY)
                put(out, "\\\n\t\t:Baseline Privacy enabled =%d :", e.privacy);
        }
    }
    // Bits 0 to 5 of bpi_flags select the first six timers. bpi[6] is never printed here.
    if (f & CFG_BPI) {
        static const char *const labels[6] = {
            "\\\n\t\t: Authorize Wait Timeout =%u :",   "\\\n\t\t: Reauthorize Wait Timeout =%u :",
            "\\\n\t\t: Authorization Grace Time =%u :", "\\\n\t\t: Operational Wait Timeout =%u :",
            "\\\n\t\t: Rekey Wait Timeout =%u :",       "\\\n\t\t: TEK Grace Time =%u :",
        };
        put(out, "\\\n\t:Baseline Privacy Parameters:");
        for (int i = 0; i < 6; ++i) {
            if (c.bpi_flags & (1u << i))
                put(out, labels[i], c.bpi[i]);
        }
    }
    // Concatenation support prints only when both the capabilities bit and the concatenation bit
    // are set.
    if ((f & CFG_MODEM_CAPS) && (f & CFG_CONCAT_SUPPORT))
        put(out, "\\\n\t:Modem Concatenation =%d :", c.concat_support);
    if (f & CFG_CM_MIC) {
        put(out, "\\\n\t:CM MIC = ");
        // Prints all 16 bytes as hex, with no separators.
        for (uint8_t b : c.cm_mic)
            put(out, "%02x", b);
        put(out, "\\\n");
    }
    if (f & CFG_CMTS_MIC) {
        put(out, "\\\n\t:CMTS MIC = ");
        for (uint8_t b : c.cmts_mic)
            put(out, "%02x", b);
        put(out, "\n");
    }
    if (f & CFG_VENDOR_ID) {
        put(out, "\\\n\t:Vendor ID = ");
        // All three vendor-ID bytes print in uppercase hex, each followed by a colon.
        for (uint8_t b : c.vendor_id)
            put(out, "%02X:", b);
        put(out, "\n");
    }
    if (f & CFG_SW_FILE)
        put(out, "\\\n\t:Software File Name =%s :", text(c.sw_file, sizeof c.sw_file).c_str());
    if (f & CFG_SNMP_ACCESS) {
        // Clamped to the array capacity, as with classes of service.
        const uint32_t count =
            c.snmp_access_count < CFG_MAX_SNMP_ACCESS ? c.snmp_access_count : CFG_MAX_SNMP_ACCESS;
        for (uint32_t k = 0; k < count; ++k) {
            put(out, "\\\n\t: SNMP Access rule #%u of %u :", k + 1, c.snmp_access_count);
            put(out, "\\\n\t: OID =%s :",
                text(c.snmp_access[k].oid, sizeof c.snmp_access[k].oid).c_str());
            put(out, "\\\n\t: command =%d :", c.snmp_access[k].access);
        }
    }
    if (f & CFG_SET_OBJS) {
        // The clamp keeps dump_set_obj within set_objs[].
        const uint32_t count =
            c.set_obj_count < CFG_MAX_SET_OBJS ? c.set_obj_count : CFG_MAX_SET_OBJS;
        for (uint32_t k = 0; k < count; ++k)
            dump_set_obj(out, c.set_objs[k], k, c.set_obj_count);
    }
    if (f & CFG_CPE_MAC) {
        const uint32_t count =
            c.cpe_mac_count < CFG_MAX_CPE_MAC ? c.cpe_mac_count : CFG_MAX_CPE_MAC;
        for (uint32_t k = 0; k < count; ++k) {
            put(out, "\\\n\t: CPE MAC address #%u of %u :", k + 1, c.cpe_mac_count);
            put(out, "\\\n\t: host = ");
            // Only the first six of each entry's eight bytes print.
            for (int j = 0; j < 6; ++j)
                put(out, "%02X:", c.cpe_mac[k][j]);
            put(out, "\n");
        }
    }
    if (f & CFG_TFTP_MODEM_ADDR)
        put(out, "\\\n\t:TFTP provisioned CM IP address=%s:\n", address(c.tftp_modem_addr).c_str());
    if (f & CFG_SW_SERVER)
        put(out, "\\\n\t:IP address of TFTP server for CM SW upgrade=%s:\n",
            address(c.sw_server).c_str());
    if (f & CFG_MAX_CPE)
        put(out, "\\\n\t:Max number of CPE's per CM=%d:\n", c.max_cpe);
    if (f & CFG_TFTP_TIMESTAMP)
        put(out, "\\\n\t:TFTP Server Timestamp=%u:\n", c.tftp_timestamp);

    // This heading always prints, even when spd[0] has no flags set, and its SPD_IN_USE bit is not
    // checked.
    put(out, "\n\tSPD:\n");
    const spd_info &s = c.tcd.spd[0];
    const uint32_t sf = s.flags;
    if (sf & SPD_FACTORY_DEFAULT)
        put(out, "\\\n\t\t:Factory Flag=%d:", s.factory_default);
    if (sf & SPD_CONNMAX)
        put(out, "\\\n\t\t:Connection Threshold=%d:", s.connmax);
    if (sf & SPD_INACTIVITY_TIMER)
        put(out, "\\\n\t\t:Demand Dial Inactivity Timer=%u:", s.inactivity_timer);
    if (sf & SPD_DHCPAUTH)
        put(out, "\\\n\t\t:DHCP Authentication=%d:", s.dhcpauth);
    if (sf & SPD_USERNAME)
        put(out, "\\\n\t\t:User/Login Name=%s:", text(s.username, sizeof s.username).c_str());
    if (sf & SPD_PASSWORD)
        put(out, "\\\n\t\t:Password=%s:", kPasswordMask);
    if (sf & SPD_REALM)
        put(out, "\\\n\t\t:RADIUS Realm=%s:", text(s.realm, sizeof s.realm).c_str());
    if (sf & SPD_ISPNAME)
        put(out, "\\\n\t\t:ISP Name=%s:", text(s.ispname, sizeof s.ispname).c_str());
    if (sf & SPD_PHONE1)
        put(out, "\\\n\t\t:Phone #1=%s:", text(s.phone1, sizeof s.phone1).c_str());
    if (sf & SPD_PHONE2)
        put(out, "\\\n\t\t:Phone #2=%s:", text(s.phone2, sizeof s.phone2).c_str());
    if (sf & SPD_PHONE3)
        put(out, "\\\n\t\t:Phone #3=%s:", text(s.phone3, sizeof s.phone3).c_str());
    if (sf & SPD_DHCPADDR)
        put(out, "\\\n\t\t:DHCP Server IP address=%s:\n", address(s.dhcpaddr).c_str());
    if (sf & SPD_VSO) {
        put(out, "\\\n\t\tKORVEL Vendor Specific Options :");
        if (sf & SPD_DHCP_HOPS)
            put(out, "\n\t\t\t:Hops Count=%d:", s.dhcp_hops);
        if (sf & SPD_VSO_STRING) {
            put(out, "\n\t\t\t:DHCP Options (see spec for description)=");
            put_bytes_decimal(out, s.vso_string, sizeof s.vso_string);
        }
        if (sf & SPD_SRC_IP_ADDR)
            put(out, "\n\t\t\t:Source IP address for DHCP=%s:\n",
                address(static_cast<const void *>(s.src_ip_addr)).c_str());
    }
}

void dump_reg_msg(std::string &out, const reg_msg_info &m)
{
    // The list is gated by list_present, not by the REG_LIST bit of msg_flags.
    if (m.list_present) {
        put(out, "\\\n\t:%u cpe=", m.list_count);
        // The count stops at 64, the size of list[].
        for (uint32_t k = 0; k < m.list_count && k < 64; ++k)
            put(out, "\\\n\t:ip=%s:\n", address(htonl(m.list[k])).c_str());
    }
    if (m.msg_flags & REG_MODEM_IP)
        put(out, "\\\n\t:cm=%s:\n", address(htonl(m.modem_ip)).c_str());
    if ((m.msg_flags & REG_MODEM_CAPS) && (m.msg_flags & REG_CONCAT_SUPPORT))
        put(out, "\\\n\t: mc =%d :", m.concat_support);
    if (m.msg_flags & REG_VENDOR_ID)
        put(out, "\\\n\t: vi =%s :",
            std::string(reinterpret_cast<const char *>(m.vendor_id),
                        strnlen(reinterpret_cast<const char *>(m.vendor_id), 3))
                .c_str());
    if (m.msg_flags & REG_NOT_AVAIL) {
        // Clamped to the 25 rows of not_avail. Each row prints as class id, type and confirmation
        // code.
        for (uint32_t k = 0; k < m.not_avail_count && k < 25; ++k) {
            put(out, "\\\n\t: nak #%u of %u :", k + 1, m.not_avail_count);
            put(out, "\\\n\t: ci =%d :", m.not_avail[k][0]);
            put(out, "\\\n\t: t  =%d :", m.not_avail[k][1]);
            put(out, "\\\n\t: r  =%d :", m.not_avail[k][2]);
        }
    }
    if (m.msg_flags & REG_CLASS_DATA) {
        // Clamped to the eight entries of class_data.
        for (uint32_t k = 0; k < m.class_count && k < 8; ++k) {
            put(out, "\\\n\t: qos #%u of %u :", k + 1, m.class_count);
            put(out, "\\\n\t: id =%d :", m.class_data[k].class_id);
            put(out, "\\\n\t: sid =%u :", m.class_data[k].service_id);
        }
    }
}

} // namespace

// Formats the time through fixed English tables rather than strftime, so the process locale cannot
// change the day or month names.
std::string dump_tlv_header(std::time_t when)
{
    // English names whatever the process locale: "Wed Jan  2 09:05:01 2002".
    static const char *const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The zero start leaves defined fields if localtime_r fails; the line then reads "Sun Jan  0
    // 00:00:00 1900".
    std::tm t{};
    localtime_r(&when, &t);
    std::string out;
    // The modulo keeps both table lookups in range, and tm_year counts from 1900, hence the added
    // 1900.
    put(out, "# Dump taken %s %s %2d %02d:%02d:%02d %d\n", days[t.tm_wday % 7],
        months[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return out;
}

void dump_tlv_entries(std::string &out, const cm_config_data *data)
{
    // A null record appends nothing.
    if (!data)
        return;
    // This order fixes the layout: SPD profiles first, then the configuration, then the
    // registration data.
    dump_tcd_msg(out, data->tcd_msg);
    dump_conf(out, data->conf);
    dump_reg_msg(out, data->reg_msg);
}
