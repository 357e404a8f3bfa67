// What a file holds, option type by option type, to tell that nothing went missing between a file
// and the file written back from what was read of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

// For each option type: how many options and how many value bytes (a telephony descriptor's pad
// bytes not counted), leaving out the integrity checks, pad bytes and end markers whose number a
// written-back file sets anew. The walk stops at an option that runs past the end. Option 64
// (PacketCable) has a two-byte length.
inline std::map<int, std::pair<int, size_t>> option_census(const uint8_t *bytes, size_t length)
{
    std::map<int, std::pair<int, size_t>> census;
    size_t i = 0;
    while (i < length) {
        const uint8_t type = bytes[i];
        if (type == 0 || type == 255) {
            ++i;
            continue;
        }
        const size_t header = type == 64 ? 3 : 2;
        if (i + header > length)
            break;
        const size_t value = type == 64 ? size_t(bytes[i + 1]) * 256 + bytes[i + 2] : bytes[i + 1];
        if (i + header + value > length)
            break;
        const size_t end = i + header + value;
        if (type != 6 && type != 7) {
            auto &entry = census[type];
            ++entry.first;
            if (type != 15) {
                entry.second += value;
            } else {
                for (size_t j = i + 2; j < end && (bytes[j] == 0 || j + 2 <= end);) {
                    if (bytes[j] == 0) {
                        ++j;
                        continue;
                    }
                    entry.second += 2 + size_t(bytes[j + 1]);
                    j += 2 + size_t(bytes[j + 1]);
                }
            }
        }
        i = end;
    }
    return census;
}
