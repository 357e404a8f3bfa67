// Conversion between the texts the editor keeps (dotted object identifiers, a type letter and a
// value) and the BER form of SNMP object identifiers and variable bindings in a configuration file.
// Encoders write tag, length and content and never more than `room` bytes; decoders read from the
// tag byte and never more than `avail` bytes. Lengths of 128 and more use the long form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum : uint8_t {
    BER_INTEGER = 0x02,
    BER_OCTET_STRING = 0x04,
    BER_OBJECT_ID = 0x06,
    BER_SEQUENCE = 0x30,
    BER_IPADDRESS = 0x40,
    BER_COUNTER = 0x41,
    BER_GAUGE = 0x42,
    BER_TIMETICKS = 0x43,
};

// Bytes a length field takes: 1 below 128, 2 below 256, 3 above.
size_t ber_length_size(size_t length);
// Reads tag and length. Returns the header size, or 0 when the header is not BER (indefinite or
// longer than two bytes) or the content would pass `avail`.
size_t read_ber_header(const uint8_t *ber, size_t avail, uint8_t &tag, size_t &length);

// A decimal arc; false when it holds anything but digits or passes 32 bits.
bool oid_arc_value(std::string_view digits, uint32_t &value);

// Object identifier: returns the content length (tag and length bytes not counted), 0 on failure.
int convert_oid_to_asn1(std::string_view text, uint8_t *out, size_t room);
// Returns the content length and the dotted text, 0 on failure.
int convert_asn1_to_oid(const uint8_t *ber, size_t avail, std::string &text);

// Octet strings: return the bytes written, 0 on failure.
int convert_display_string_to_asn1(std::string_view text, uint8_t *out, size_t room);
int convert_hex_string_to_asn1(std::string_view hex, uint8_t *out, size_t room);
// The raw bytes of an octet string; returns their number (0 for an empty string), -1 on failure.
int convert_asn1_to_string(const uint8_t *ber, size_t avail, std::string &bytes);

// IpAddress: returns 6, 0 on failure.
int convert_ipaddr_to_asn1(const char *text, uint8_t *out, size_t room);
// Returns the length of the dotted text, 0 on failure.
int convert_asn1_to_ipaddr(const uint8_t *ber, size_t avail, std::string &text);

// Integers: return the bytes written, 0 on failure. Unsigned values of 2^31 and more take five
// content bytes, a zero byte first.
int convert_integer_to_asn1(int32_t value, uint8_t *out, size_t room);
int convert_counter_to_asn1(uint32_t value, uint8_t *out, size_t room);
int convert_gauge_to_asn1(uint32_t value, uint8_t *out, size_t room);
int convert_ticks_to_asn1(uint32_t value, uint8_t *out, size_t room);
// 1 with the value on success, -1 on failure (status apart from the value, so -1 decodes too).
int convert_asn1_to_integer(const uint8_t *ber, size_t avail, int32_t &value);
int convert_asn1_to_counter(const uint8_t *ber, size_t avail, uint32_t &value);
int convert_asn1_to_gauge(const uint8_t *ber, size_t avail, uint32_t &value);
int convert_asn1_to_ticks(const uint8_t *ber, size_t avail, uint32_t &value);

// A variable binding from the record's fields: `value` is the record's 128-byte value area (a
// 32-bit integer in machine order for c, g, i, t; NUL-terminated text otherwise). Returns the
// total length, 0 on failure.
int convert_varbind_to_asn1(const char *oid, const uint8_t *value, char type, uint8_t *out,
                            size_t room);

struct VarBind
{
    std::string oid;
    char type = 0;       // a, c, g, i, o, s, t
    uint32_t number = 0; // c, g, i, t
    std::string text;    // a, o: dotted text; s: the raw bytes
};

enum class VarBindParse {
    Ok,        // name and value read
    Unfit,     // a well-formed binding whose value has an unknown type or does not convert
    Malformed, // not a binding
};
VarBindParse parse_varbind(const uint8_t *ber, size_t avail, VarBind &vb);
// 1 when the binding and its value convert, else 0.
int convert_asn1_to_varbind(const uint8_t *ber, size_t avail, VarBind &vb);
