// A few lines of BER for tests that play a faulty agent: read the request id and bindings of an
// SNMPv1 request and build answers, well-formed or not.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace snmpwire {

inline QByteArray tlv(unsigned char tag, const QByteArray &content)
{
    QByteArray out;
    out.append(char(tag));
    const qsizetype n = content.size();
    if (n < 0x80) {
        out.append(char(n));
    } else if (n < 0x100) {
        out.append(char(0x81));
        out.append(char(n));
    } else {
        out.append(char(0x82));
        out.append(char((n >> 8) & 0xFF));
        out.append(char(n & 0xFF));
    }
    return out + content;
}

inline QByteArray integer(long long v, unsigned char tag = 0x02)
{
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes.prepend(char((v >> (8 * i)) & 0xFF));
    while (bytes.size() > 1
           && ((bytes[0] == 0 && !(bytes[1] & 0x80)) || (bytes[0] == char(0xFF) && (bytes[1] & 0x80))))
        bytes.remove(0, 1);
    return tlv(tag, bytes);
}

inline QByteArray octets(const QByteArray &v) { return tlv(0x04, v); }
inline QByteArray null() { return tlv(0x05, QByteArray()); }

inline QByteArray oid(const QList<std::uint32_t> &ids)
{
    QByteArray body;
    body.append(char(ids.value(0) * 40 + ids.value(1)));
    for (int i = 2; i < ids.size(); ++i) {
        std::uint32_t v = ids[i];
        QByteArray part;
        part.prepend(char(v & 0x7F));
        while (v >>= 7)
            part.prepend(char(0x80 | (v & 0x7F)));
        body += part;
    }
    return tlv(0x06, body);
}

inline QByteArray varbind(const QByteArray &encodedOid, const QByteArray &encodedValue)
{
    return tlv(0x30, encodedOid + encodedValue);
}

inline QByteArray message(const QByteArray &community, unsigned char pduTag, long long requestId, int status,
                          int index, const QList<QByteArray> &varbinds)
{
    QByteArray list;
    for (const QByteArray &vb : varbinds)
        list += vb;
    const QByteArray pdu = tlv(pduTag, integer(requestId) + integer(status) + integer(index) + tlv(0x30, list));
    return tlv(0x30, integer(0) + octets(community) + pdu);
}

// What a test agent needs of a request.
struct Request
{
    bool ok = false;
    QByteArray community;
    unsigned char pduTag = 0;
    long long requestId = 0;
    int status = 0;         // an answer's error status
    QList<QByteArray> oids; // each binding's OID, encoded
};

namespace detail {
// One TLV at data[pos]: its tag, content start and content length; false when it does not fit.
inline bool read(const QByteArray &data, qsizetype &pos, unsigned char &tag, qsizetype &start, qsizetype &length)
{
    if (pos + 2 > data.size())
        return false;
    tag = static_cast<unsigned char>(data[pos]);
    unsigned char first = static_cast<unsigned char>(data[pos + 1]);
    qsizetype p = pos + 2;
    if (first < 0x80) {
        length = first;
    } else {
        const int count = first & 0x7F;
        if (count < 1 || count > 3 || p + count > data.size())
            return false;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | static_cast<unsigned char>(data[p++]);
    }
    if (p + length > data.size())
        return false;
    start = p;
    pos = p + length;
    return true;
}

inline long long toInteger(const QByteArray &data, qsizetype start, qsizetype length)
{
    long long v = (length > 0 && (data[start] & 0x80)) ? -1 : 0;
    for (qsizetype i = 0; i < length && i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(data[start + i]);
    return v;
}
} // namespace detail

inline Request parse(const QByteArray &datagram)
{
    using detail::read;
    Request r;
    unsigned char tag = 0;
    qsizetype pos = 0, start = 0, length = 0;
    if (!read(datagram, pos, tag, start, length) || tag != 0x30)
        return r;
    pos = start;
    if (!read(datagram, pos, tag, start, length) || tag != 0x02) // version
        return r;
    if (!read(datagram, pos, tag, start, length) || tag != 0x04)
        return r;
    r.community = datagram.mid(start, length);
    if (!read(datagram, pos, tag, start, length))
        return r;
    r.pduTag = tag;
    pos = start;
    if (!read(datagram, pos, tag, start, length) || tag != 0x02)
        return r;
    r.requestId = detail::toInteger(datagram, start, length);
    if (!read(datagram, pos, tag, start, length) || tag != 0x02)
        return r;
    r.status = int(detail::toInteger(datagram, start, length));
    if (!read(datagram, pos, tag, start, length)) // index
        return r;
    if (!read(datagram, pos, tag, start, length) || tag != 0x30)
        return r;
    const qsizetype end = start + length;
    pos = start;
    while (pos < end) {
        if (!read(datagram, pos, tag, start, length) || tag != 0x30)
            return r;
        const qsizetype oidTlv = start;
        qsizetype inner = start, oidStart = 0, oidLength = 0;
        if (!read(datagram, inner, tag, oidStart, oidLength) || tag != 0x06)
            return r;
        r.oids << datagram.mid(oidTlv, inner - oidTlv);
    }
    r.ok = true;
    return r;
}

} // namespace snmpwire
