/*
 * Builds and reads the backup file format. header() gives the fixed 20 header bytes, and
 * checkHeader compares a file's first 20 bytes with them. appendRecord writes one record with
 * little-endian 16-bit lengths, and CNcfReader walks the records that follow. The reader holds
 * only a reference to the file and a position, so the file must outlive it.
 */
#include "operations/ncffile.h"

namespace ncf {

namespace {
constexpr char kHeaderText[] = "Tovrinhubline 1.0.0";

// Writes the low 16 bits of v, low byte first: 300 (0x012C) appends 0x2C, then 0x01.
void put16(QByteArray &b, qsizetype v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
} // namespace

QByteArray header()
{
    // sizeof counts the array's terminator, so minus one copies the 19 characters; the zero byte
    // is appended on its own so it counts in the size.
    QByteArray h(kHeaderText, sizeof kHeaderText - 1);
    h.append('\0');
    return h;
}

HeaderCheck checkHeader(const QByteArray &file)
{
    if (file.size() < kHeaderSize)
        return HeaderCheck::Short;
    return file.left(kHeaderSize) == header() ? HeaderCheck::Ok : HeaderCheck::Invalid;
}

bool appendRecord(QByteArray &file, const QByteArray &name, const QByteArray &data)
{
    // Every check comes before any append, so a refused record leaves file untouched.
    if (name.isEmpty() || name.size() > kMaxNameLength || data.size() > kMaxDataLength)
        return false;
    put16(file, name.size());
    file.append(name);
    put16(file, data.size());
    file.append(data);
    return true;
}

CNcfReader::CNcfReader(const QByteArray &file, qsizetype from) : m_file(file), m_pos(from) {}

bool CNcfReader::take16(quint16 &value)
{
    if (m_file.size() - m_pos < 2)
        return false;
    // The quint8 casts stop a byte above 0x7F from sign-extending; bytes 0x2C, 0x01 give 300.
    value = quint16(quint8(m_file[m_pos]) | (quint8(m_file[m_pos + 1]) << 8));
    m_pos += 2;
    return true;
}

CNcfReader::Step CNcfReader::next(Record &out)
{
    if (m_stopped != Read)
        return m_stopped;
    if (m_pos >= m_file.size())
        return m_stopped = End;
    // Each failure below rewinds to start, so position() then points at the broken record.
    const qsizetype start = m_pos;
    quint16 nameLength = 0;
    quint16 dataLength = 0;
    if (!take16(nameLength)) {
        m_pos = start;
        return m_stopped = Damaged;
    }
    if (nameLength == 0 || nameLength > kMaxNameLength) {
        m_pos = start;
        return m_stopped = BadName;
    }
    if (m_file.size() - m_pos < nameLength) {
        m_pos = start;
        return m_stopped = Damaged;
    }
    out.name = m_file.mid(m_pos, nameLength);
    m_pos += nameLength;
    if (!take16(dataLength) || m_file.size() - m_pos < dataLength) {
        m_pos = start;
        return m_stopped = Damaged;
    }
    out.data = m_file.mid(m_pos, dataLength);
    m_pos += dataLength;
    return Read;
}

} // namespace ncf
