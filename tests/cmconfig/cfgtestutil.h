// Helpers of the configuration-file codec tests.
#pragma once

#include "cmconfig/cfgrecord.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "03 01 01" -> bytes; blanks are ignored.
inline Bytes hex(std::string_view text)
{
    // Nibbles are packed as they come, two to a byte: in "03 01" the 0 and 3 give 0x03 and the 0
    // and 1 give 0x01. A last odd nibble is dropped, and any character that is not a hex digit is
    // skipped, not only blanks.
    Bytes out;
    int nibbles = 0;
    uint8_t byte = 0;
    for (char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue;
        byte = uint8_t(byte << 4 | v);
        if (++nibbles % 2 == 0)
            out.push_back(byte);
    }
    return out;
}

// Each byte becomes two lower-case digits, with one space between bytes, so {0x03, 0xff} gives "03
// ff"; n of zero gives an empty string.
inline std::string toHex(const uint8_t *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string toHex(const Bytes &b)
{
    return toHex(b.data(), b.size());
}

// HEADEND_TESTS_DIR is a string macro set by the build.
inline std::string dataPath(const std::string &name)
{
    return std::string(HEADEND_TESTS_DIR) + "/cmconfig/data/" + name;
}

// A file that cannot be opened yields no bytes rather than an error, so a wrong name shows up as a
// mismatch in the test that reads it.
inline Bytes readData(const std::string &name)
{
    std::ifstream f(dataPath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::string &name)
{
    std::ifstream f(dataPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A record cleared to zero as the editor clears it, padding included.
inline std::unique_ptr<cm_config_data> freshRecord()
{
    // The memset zeroes every byte, padding included, whatever cm_config_data's own initialisation
    // leaves there, so whole records can be compared byte for byte.
    auto r = std::make_unique<cm_config_data>();
    std::memset(r.get(), 0, sizeof *r);
    return r;
}

// Clears the whole field, then copies at most size bytes; a text of size bytes or more leaves no
// zero byte at the end.
inline void setText(char *field, size_t size, std::string_view text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}
