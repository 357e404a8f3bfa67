// Shared between the encoder and the decoder of configuration files.
#pragma once

#include "codec/cfgrecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Fills a set_obj from the bytes of one TLV 11 value: ber and ber_len, then oid, type and value,
// and raw when writing those fields back would not give the same bytes. A name longer than the
// field is shown cut, ending in "..." (the object is then kept raw). Returns 1, or -1 when the
// bytes are not a variable binding.
int load_set_obj(set_obj &obj, const uint8_t *bytes, size_t length);

// The same for one TLV 10 value (object identifier, then the access byte). Returns 1, or -1 when
// the bytes are not an object identifier followed by one byte.
int load_snmp_access(snmp_access_entry &entry, const uint8_t *bytes, size_t length);
bool snmp_access_unchanged(const snmp_access_entry &entry);

// Reads the sub-options of a baseline-privacy option: the timers into bpi (their bits into
// flags). Returns 1 when the option holds only the seven 4-byte timers, each once; 0 when it
// holds more (unknown or repeated sub-options); -1 when a sub-option runs past the end.
int read_bpi_timers(const uint8_t *bytes, size_t length, uint32_t bpi[7], uint32_t &flags);

// Reads the sub-options of a modem-capabilities option: concatenation support (the last copy) into
// concat. Returns bit 0 when it was there, bit 1 when the option holds other sub-options or a second
// copy; -1 when a sub-option runs past the end, -2 when concatenation support is not one byte.
int read_modem_caps(const uint8_t *bytes, size_t length, uint8_t &concat);

// The PacketCable configuration option of a DOCSIS 3.0 file: the one option whose length takes
// two bytes (most significant first).
inline constexpr uint8_t TLV_PACKETCABLE = 64;

// The start and end delimiter of a PacketCable MTA configuration file.
inline constexpr uint8_t TLV_MTA_DELIMITER = 254;

// True when the first option of bytes[0, n) is the MTA delimiter. Pad bytes and end markers, which
// the walk passes over, open nothing: the decoder and the encoder judge a file's start alike.
inline bool opens_as_mta_file(const uint8_t *bytes, size_t n)
{
    size_t first = 0;
    while (first < n && (bytes[first] == 0 || bytes[first] == 255))
        ++first;
    return first < n && bytes[first] == TLV_MTA_DELIMITER;
}

// The header size and value length of the top-level option at `at` of bytes[0, end). False when
// its length or its value runs past end.
inline bool option_extent(const uint8_t *bytes, size_t at, size_t end, size_t &header,
                          size_t &length)
{
    header = bytes[at] == TLV_PACKETCABLE ? 3 : 2;
    if (at + header > end)
        return false;
    length = header == 3 ? size_t(bytes[at + 1]) << 8 | bytes[at + 2] : bytes[at + 1];
    return length <= end - at - header;
}

// A dotted name cut to fit a record text field, ending in "..." when it was cut.
void put_name(char *field, size_t size, const std::string &name);

// True while oid, type and value are still those the decoder derived from obj's ber.
bool set_obj_unchanged(const set_obj &obj);
