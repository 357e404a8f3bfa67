// The configuration backup file (.ncf): a 20-byte header, then one record per device file (name
// length, name, data length, data; lengths little-endian, 16 bits), up to the end of the file.
// No count, no checksum, no end marker: only an end exactly after a record is a whole file.
#pragma once

#include <QByteArray>
#include <QList>

namespace ncf {

constexpr qsizetype kHeaderSize = 20;
// A name must fit the reader's 512-byte buffer with its terminator.
constexpr qsizetype kMaxNameLength = 511;
// A length is 16 bits: a larger file cannot be written without wrapping.
constexpr qsizetype kMaxDataLength = 65535;

// The 19 characters "Tovrinhubline 1.0.0" and a zero byte.
QByteArray header();

enum class HeaderCheck { Ok, Short, Invalid };
// Short: fewer than 20 bytes; Invalid: another text or no zero byte after it.
HeaderCheck checkHeader(const QByteArray &file);

// Appends one record; false, with nothing appended, for an empty name, a name over
// kMaxNameLength or data over kMaxDataLength.
bool appendRecord(QByteArray &file, const QByteArray &name, const QByteArray &data);

struct Record
{
    QByteArray name;
    QByteArray data;
};

// Reads the records of a file, from just after the header unless told otherwise.
class CNcfReader
{
public:
    enum Step {
        Read,    // out holds the next record
        End,     // the file ends right after the last record read
        Damaged, // the file ends inside a record
        BadName, // a record's name length is 0 or over kMaxNameLength: its name cannot be read
    };

    explicit CNcfReader(const QByteArray &file, qsizetype from = kHeaderSize);
    // After End, Damaged or BadName, every further call gives the same.
    Step next(Record &out);
    qsizetype position() const { return m_pos; }

private:
    bool take16(quint16 &value);

    const QByteArray &m_file;
    qsizetype m_pos;
    Step m_stopped = Read;
};

} // namespace ncf
