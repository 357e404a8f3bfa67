/*
 * Reads an atoi-style leading integer once in scan, which keeps both an overflow flag and the
 * value modulo 2^64. The three readers then saturate, clamp to int, or return the wrapped value.
 */
#include "platform/numtext.h"

#include <algorithm>
#include <limits>

namespace {
struct Scan
{
    bool negative = false;
    quint64 wrapped = 0;
    bool overflow = false;
};

Scan scan(QStringView s)
{
    Scan r;
    qsizetype p = 0;
    while (p < s.size() && (s[p] == QLatin1Char(' ') || s[p] == QLatin1Char('\t')))
        ++p;
    if (p < s.size() && (s[p] == QLatin1Char('-') || s[p] == QLatin1Char('+')))
        r.negative = s[p++] == QLatin1Char('-');
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    for (; p < s.size() && s[p] >= QLatin1Char('0') && s[p] <= QLatin1Char('9'); ++p) {
        const unsigned digit = s[p].unicode() - '0';
        // Flags the step where value*10+digit would pass INT64_MAX: 922337203685477580 followed by
        // 8 is above (limit-8)/10 = 922337203685477579. The value keeps wrapping either way.
        if (r.wrapped > (limit - digit) / 10)
            r.overflow = true;
        r.wrapped = r.wrapped * 10u + digit;
    }
    return r;
}
} // namespace

qint64 leadingNumber(QStringView text)
{
    const Scan r = scan(text);
    // "-9223372036854775808" is flagged as well, and lands on the exact minimum.
    if (r.overflow)
        return r.negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r.negative ? -qint64(r.wrapped) : qint64(r.wrapped);
}

int leadingInt(QStringView text)
{
    const qint64 n = leadingNumber(text);
    return int(
        std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

quint64 leadingNumberWrapped(QStringView text)
{
    const Scan r = scan(text);
    // Negation modulo 2^64: "-1" gives all 64 bits set.
    return r.negative ? quint64(0) - r.wrapped : r.wrapped;
}
