// Helpers of the configuration-file codec tests.
#pragma once

#include "codec/cfgrecord.h"
#include "codec/hmacmd5.h"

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

inline std::string dataPath(const std::string &name)
{
    return std::string(HEADEND_TESTS_DIR) + "/codec/data/" + name;
}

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
    auto r = std::make_unique<cm_config_data>();
    std::memset(r.get(), 0, sizeof *r);
    return r;
}

inline void setText(char *field, size_t size, std::string_view text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

// The PacketCable configuration option of a DOCSIS 3.0 file, made by hand: type 64 and a two-byte
// length (280), then the telephony adapter's own options: its start marker, a vendor option (43,
// a type the CMTS check signs at the top level), sixteen MIB objects and its end marker. Read
// with a one-byte length, the walk would go on inside it and take its options for the modem's.
inline Bytes packetCableOption()
{
    Bytes value = {0xFE, 0x01, 0x01, 0x2B, 0x05, 0x08, 0x03, 0x00, 0x10, 0xA4};
    const Bytes sysName = {0x0B, 0x0F, 0x30, 0x0D, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02,
                           0x01, 0x01, 0x05, 0x00, 0x04, 0x01, 0x61};
    for (int k = 0; k < 15; ++k)
        value.insert(value.end(), sysName.begin(), sysName.end());
    value.insert(value.end(), {0x0B, 0x0A, 0x30, 0x08, 0x06, 0x03, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x62});
    value.insert(value.end(), {0xFE, 0x01, 0xFF});
    Bytes option = {64, uint8_t(value.size() >> 8), uint8_t(value.size())};
    option.insert(option.end(), value.begin(), value.end());
    return option;
}

// A whole DOCSIS 3.0 file around it: network access before it, maximum CPEs 4 after it, the CM MIC,
// the CMTS MIC keyed with secret (of network access, the CM MIC and maximum CPEs, in that order),
// the end marker.
inline Bytes packetCableFile(const char *secret)
{
    Bytes file = {0x03, 0x01, 0x01};
    const Bytes option = packetCableOption();
    file.insert(file.end(), option.begin(), option.end());
    const Bytes maxCpe = {0x12, 0x01, 0x04};
    file.insert(file.end(), maxCpe.begin(), maxCpe.end());
    Bytes cmMic = {0x06, 0x10};
    cmMic.resize(18);
    Md5Digest(file.data(), file.size(), cmMic.data() + 2);
    file.insert(file.end(), cmMic.begin(), cmMic.end());
    HmacMd5 mac(reinterpret_cast<const uint8_t *>(secret), std::strlen(secret));
    mac.update(file.data(), 3);
    mac.update(cmMic.data(), cmMic.size());
    mac.update(maxCpe.data(), maxCpe.size());
    Bytes cmtsMic = {0x07, 0x10};
    cmtsMic.resize(18);
    mac.final(cmtsMic.data() + 2);
    file.insert(file.end(), cmtsMic.begin(), cmtsMic.end());
    file.push_back(0xFF);
    return file;
}
