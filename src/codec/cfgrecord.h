// The configuration-file record: everything that goes into one DOCSIS cable-modem configuration
// file, as plain fixed-size data. The editor's pages fill it, the encoder reads it, the decoder
// fills it and the dump prints it. A value counts only when its presence flag is set.
#pragma once

#include <cstdint>

// Capacities of the record's lists.
inline constexpr int CFG_MAX_VSO = 10;
inline constexpr int CFG_MAX_COS = 16;
inline constexpr int CFG_MAX_SNMP_ACCESS = 50;
inline constexpr int CFG_MAX_SET_OBJS = 120;
inline constexpr int CFG_MAX_CPE_MAC = 10;
inline constexpr int CFG_MAX_CPE_IP = 64;
inline constexpr int CFG_MAX_SPD = 10;
inline constexpr int CFG_TEXT_SIZE = 128; // text buffers: at most 127 characters and the NUL
inline constexpr int CFG_SET_OBJ_BER = 262;
inline constexpr int CFG_VSO_STRING_SIZE = 100;
// The largest file the editor reads or writes; also the room for options kept as they stand.
inline constexpr int CFG_FILE_SIZE = 5120;

// Bits of conf_info::flags.
enum : uint32_t {
    CFG_DS_FREQUENCY = 0x1,
    CFG_US_CHANNEL_ID = 0x2,
    CFG_NETWORK_ACCESS = 0x4,
    CFG_COS = 0x8,
    CFG_MODEM_CAPS = 0x10,
    CFG_CONCAT_SUPPORT = 0x20,
    CFG_CM_MIC = 0x40,
    CFG_CMTS_MIC = 0x80,
    CFG_VENDOR_ID = 0x100,
    CFG_SW_FILE = 0x200,
    CFG_SNMP_ACCESS = 0x400,
    CFG_SET_OBJS = 0x800,
    CFG_CPE_MAC = 0x1000,
    CFG_CPE_IP = 0x2000,
    CFG_BPI = 0x4000,
    CFG_MAX_CPE = 0x8000,
    CFG_TFTP_TIMESTAMP = 0x10000,
    CFG_TFTP_MODEM_ADDR = 0x20000,
    CFG_SW_SERVER = 0x40000,
};

// Bits of cos_flags[k] (one per class-of-service sub-option).
enum : uint32_t {
    COS_CLASS_ID = 0x1,
    COS_MAX_DS_RATE = 0x2,
    COS_MAX_US_RATE = 0x4,
    COS_PRIORITY = 0x8,
    COS_MIN_US_RATE = 0x10,
    COS_MAX_BURST = 0x20,
    COS_PRIVACY = 0x40,
};

// Bits of spd_info::flags.
enum : uint32_t {
    SPD_FACTORY_DEFAULT = 0x1,
    SPD_ISPNAME = 0x2,
    SPD_PHONE1 = 0x4,
    SPD_PHONE2 = 0x8,
    SPD_PHONE3 = 0x10,
    SPD_CONNMAX = 0x20,
    SPD_USERNAME = 0x40,
    SPD_PASSWORD = 0x80,
    SPD_DHCPAUTH = 0x100,
    SPD_REALM = 0x200,
    SPD_PPPAUTH = 0x400,
    SPD_VSO = 0x800,
    SPD_DHCPADDR = 0x1000,
    SPD_DHCP_HOPS = 0x2000,
    SPD_GENERIC = 0x4000,
    SPD_IN_USE = 0x8000,
    SPD_VSO_STRING = 0x10000,
    SPD_SRC_IP_ADDR = 0x20000,
    SPD_INACTIVITY_TIMER = 0x40000,
};

// Bits of reg_msg_info::msg_flags.
enum : uint32_t {
    REG_LIST = 0x1,
    REG_MODEM_IP = 0x2,
    REG_NOT_AVAIL = 0x4,
    REG_CLASS_DATA = 0x8,
    REG_MODEM_CAPS = 0x10,
    REG_CONCAT_SUPPORT = 0x20,
    REG_VENDOR_ID = 0x40,
    REG_VSO_SEEN = 0x80,
};

struct cos_entry
{
    uint8_t class_id;
    uint8_t priority;
    uint32_t max_burst; // only the low 16 bits go into a file
    uint32_t max_ds_rate;
    uint32_t max_us_rate;
    uint32_t min_us_rate;
    uint8_t privacy;
};

struct snmp_access_entry
{
    char oid[CFG_TEXT_SIZE];
    uint8_t access;
    // The option's value as read, when oid and access cannot reproduce it (a name longer than
    // the field, an identifier not written in its shortest form). While oid and access still
    // read as the decoder left them, the encoder writes these bytes back in the entry's place.
    uint8_t ber[255];
    uint8_t ber_len;
    uint8_t raw;
};

struct set_obj
{
    uint8_t ber[CFG_SET_OBJ_BER];
    char oid[CFG_TEXT_SIZE];
    char type;
    // i, c, g, t: a 32-bit integer in the machine's byte order in the first four bytes;
    // the other types: NUL-terminated text.
    uint8_t value[CFG_TEXT_SIZE];
    uint8_t ber_len;
    // 1 when ber holds a binding read from a file that the fields cannot reproduce (an unknown
    // value type, a string longer than the value buffer, ...). The encoder writes ber unchanged
    // while oid, type and value still read as the decoder left them.
    uint8_t raw;
};

// Ready-made options copied as they stand: a byte count and the bytes.
struct raw_block
{
    uint32_t len;
    uint8_t data[255];
};

struct spd_info
{
    uint32_t flags;
    uint8_t factory_default;
    uint8_t connmax;
    uint8_t dhcpauth;
    uint8_t pppauth;
    uint8_t dhcp_hops;
    uint8_t src_ip_addr[4];
    char vso_string[CFG_VSO_STRING_SIZE];
    char username[CFG_TEXT_SIZE];
    char password[CFG_TEXT_SIZE];
    char realm[CFG_TEXT_SIZE];
    char ispname[CFG_TEXT_SIZE];
    char phone1[CFG_TEXT_SIZE];
    char phone2[CFG_TEXT_SIZE];
    char phone3[CFG_TEXT_SIZE];
    uint32_t dhcpaddr; // network order
    uint32_t inactivity_timer;
    raw_block generic; // further sub-options, written after the known ones
};

struct tcd_info
{
    uint32_t spd_count;
    spd_info spd[CFG_MAX_SPD];
};

struct reg_class_data
{
    uint8_t class_id;
    uint32_t service_id;
};

struct reg_msg_info
{
    uint32_t list_present;
    uint32_t list[64];
    uint32_t list_count;
    uint32_t modem_ip;        // host order
    uint8_t not_avail[25][3]; // class id, type, confirmation code
    uint32_t not_avail_count;
    reg_class_data class_data[8];
    uint32_t class_count;
    uint8_t vendor_id[3];
    uint8_t concat_support;
    uint32_t msg_flags;
};

struct conf_info
{
    uint32_t flags;
    uint32_t vso_present[CFG_MAX_VSO];
    uint32_t cos_flags[CFG_MAX_COS];
    uint32_t bpi_flags;
    int32_t ds_frequency;
    uint8_t us_channel_id;
    uint8_t network_access;
    uint8_t cm_mic[16];
    uint8_t cmts_mic[16];
    uint8_t vendor_id[3];
    char sw_file[CFG_TEXT_SIZE];
    uint8_t vso_data[CFG_MAX_VSO][255];
    uint32_t vso_len[CFG_MAX_VSO];
    cos_entry cos[CFG_MAX_COS];
    uint32_t cos_count;
    uint8_t concat_support;
    // The modem-capabilities option's sub-options as read, when they hold more than concatenation
    // support. Written back with concat_support put in place of the sub-option read.
    raw_block caps_kept;
    snmp_access_entry snmp_access[CFG_MAX_SNMP_ACCESS];
    uint32_t snmp_access_count;
    set_obj set_objs[CFG_MAX_SET_OBJS];
    uint32_t set_obj_count;
    uint8_t cpe_mac[CFG_MAX_CPE_MAC][8];
    uint32_t cpe_mac_count;
    uint32_t cpe_ip[CFG_MAX_CPE_IP]; // network order; unused slots hold 0
    uint32_t bpi[7];
    // The baseline-privacy option's sub-options as read, when they hold more than the seven
    // timers (DOCSIS 1.1 SA map timers, an unknown or repeated sub-option). Written back byte for
    // byte while the timers stay as read; after an edit the unknown sub-options follow the timers.
    raw_block bpi_kept;
    uint8_t max_cpe;
    uint32_t tftp_timestamp;
    uint32_t tftp_modem_addr; // network order
    uint32_t sw_server;       // network order
    tcd_info tcd;
    // Whole options of a file that have no field here (DOCSIS 1.1 service flows, a TLV beyond a
    // list's capacity, ...), in file order. The encoder writes them back before the CM MIC.
    uint32_t foreign_len;
    uint8_t foreign[CFG_FILE_SIZE];
};

struct cm_config_data
{
    tcd_info tcd_msg;
    reg_msg_info reg_msg;
    conf_info conf;
};
