// Customer records and their file "customerdata": one record per subscriber's cable modem (name,
// postal address, telephone), keyed by the modem's MAC address. The file is the class library's
// archive of an object array of "CCustomer" objects, little-endian; every count and length in it is
// checked against the bytes that remain before it is used.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <vector>

class CCustomer
{
public:
    // The ten strings in their file order.
    enum Field { LastName, FirstName, Mac, Telephone, Address1, Address2, City, Zip, Spare, State, FieldCount };

    const QString &Get(Field f) const { return m_fields[f]; }
    void Set(Field f, const QString &text) { m_fields[f] = text; }
    const QString &GetMac() const { return m_fields[Mac]; }
    bool operator==(const CCustomer &other) const = default;

private:
    std::array<QString, FieldCount> m_fields;
};

// The one form in which MACs are compared: separators (':', '-', '.', blanks) dropped, letters upper
// case. "00:10:a4:01:02:03" and "0010A4010203" are the same modem; free text stays distinct.
QString NormalizeMac(const QString &mac);

namespace customerdata {

// The archive's string length prefix: one byte below 255, then 0xFF and 16 bits below 0xFFFE, then
// 0xFF, 0xFFFF and 32 bits.
void appendString(QByteArray &out, const QByteArray &text);

// The file of these records, byte for byte as the console writes it (two zero bytes when empty).
// Text is single-byte: a character outside Latin-1 is written as '?'.
QByteArray encode(const std::vector<CCustomer> &records);

// Reads a whole file. False, with the records untouched and `error` saying where the file went
// wrong, for a file that is short, names another class or schema, refers to an object it does not
// hold, carries a count or length larger than what follows, or has bytes after its last record.
bool decode(const QByteArray &file, std::vector<CCustomer> &records, QString *error = nullptr);

} // namespace customerdata

// The records in file order, the one owner of them, with an index by the normal form of their MAC.
// Where two records carry the same MAC, the first in file order is the one found and overwritten.
class CCustomerRecords
{
public:
    const std::vector<CCustomer> &Records() const { return m_records; }
    qsizetype Count() const { return qsizetype(m_records.size()); }

    // Overwrites the record with the same MAC (in normal form) with a copy, or appends one.
    void SetCustomer(const QString &mac, const CCustomer &record);
    // Copies the record of the MAC (in normal form) into out; false when there is none.
    bool FindCustomer(const QString &mac, CCustomer &out) const;
    const CCustomer *Find(const QString &mac) const;

    // Replaces the records by these, in this order, and rebuilds the index.
    void Assign(std::vector<CCustomer> records);
    void Clear() { Assign({}); }

    // Reads the file; on any failure the records are left as they were and `error` says why
    // (a missing file included).
    bool Load(const QString &path, QString *error = nullptr);
    // Replaces the file whole, readable by its owner alone; a failed write leaves the old file as
    // it was and says why.
    bool Save(const QString &path, QString *error = nullptr) const;

private:
    void BuildIndex();

    std::vector<CCustomer> m_records;
    QHash<QString, qsizetype> m_index; // normal form of the MAC -> position in m_records
};
