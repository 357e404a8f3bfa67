/*
 * Reads and writes the customer file and keeps the records in memory with their MAC index. encode
 * writes a record count, a class description before the first record and a class reference before
 * each later one, then each record's ten strings with length prefixes. decode walks the same
 * layout with a bounds-checked Reader, numbers classes and records as the archive does so that
 * references resolve, and changes the caller's records only once the whole file has parsed.
 * CCustomerRecords owns the records and a hash from normal-form MAC to position, rebuilt on Assign
 * and when a record changes its MAC, and reaches the file through these functions.
 */
#include "modems/customerdata.h"

#include "platform/atomicfile.h"
#include "platform/paths.h"

#include <QFile>
#include <QtEndian>

namespace {

// Tags are 16-bit: kNewClassTag starts a class description, kBigObjectTag is followed by a 32-bit
// index, a tag with kClassTag set names a class by the index in its low 15 bits, and kBigClassTag
// marks a 32-bit index as a class.
constexpr quint16 kNewClassTag = 0xFFFF;
constexpr quint16 kBigObjectTag = 0x7FFF;
constexpr quint16 kClassTag = 0x8000;
constexpr quint32 kBigClassTag = 0x80000000u;
constexpr quint16 kSchema = 1;
const QByteArray kClassName = QByteArrayLiteral("CCustomer");
// Ten thousand records take about a megabyte; anything near this is not a customer file.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

bool isSeparator(QChar c)
{
    // isSpace takes tabs and line ends as well as blanks.
    return c == QLatin1Char(':') || c == QLatin1Char('-') || c == QLatin1Char('.') || c.isSpace();
}

void append16(QByteArray &out, quint16 v)
{
    // Low byte first, so the file is little-endian whatever the host's byte order.
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.append(b, 2);
}

void append32(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out.append(b, 4);
}

// Reads the archive front to back; every take is checked against what remains.
class Reader
{
public:
    explicit Reader(const QByteArray &file) : m_data(file) {}
    qsizetype remaining() const { return m_data.size() - m_pos; }
    // A little-endian integer of the type's size.
    template <class T>
    bool take(T &v)
    {
        if (remaining() < qsizetype(sizeof(T)))
            return false;
        v = qFromLittleEndian<T>(m_data.constData() + m_pos);
        m_pos += qsizetype(sizeof(T));
        return true;
    }
    bool takeBytes(quint32 n, QByteArray &out)
    {
        // Compared in 64 bits, so a 32-bit length near 4 GiB is measured against the bytes left
        // without wrapping.
        if (qint64(n) > qint64(remaining()))
            return false;
        out = m_data.mid(m_pos, n);
        m_pos += n;
        return true;
    }

private:
    // A reference: the array must outlive the Reader, which decode keeps only for the length of
    // the call.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// Wide strings are refused, not converted.
enum class StringRead { Ok, Short, Wide };

StringRead readString(Reader &in, QString &out)
{
    quint8 first = 0;
    if (!in.take(first))
        return StringRead::Short;
    quint32 length = first;
    // The prefix mirrors appendString: 0xFF, then a 16-bit length, where 0xFFFF brings a 32-bit
    // one. Example: bytes FF 2C 01 give a length of 300.
    if (first == 0xFF) {
        quint16 word = 0;
        if (!in.take(word))
            return StringRead::Short;
        length = word;
        if (word == 0xFFFE) // the class library's mark of a string in two-byte characters
            return StringRead::Wide;
        if (word == 0xFFFF && !in.take(length))
            return StringRead::Short;
    }
    QByteArray bytes;
    if (!in.takeBytes(length, bytes))
        return StringRead::Short;
    // Every byte becomes one character, so any byte sequence decodes.
    out = QString::fromLatin1(bytes);
    return StringRead::Ok;
}

} // namespace

QString NormalizeMac(const QString &mac)
{
    // A MAC already in normal form is returned as it is, without building a new string.
    bool normal = true;
    for (QChar c : mac)
        if (isSeparator(c) || c.isLower()) {
            normal = false;
            break;
        }
    if (normal)
        return mac;
    QString out;
    out.reserve(mac.size());
    // Letters are kept whatever they are, so free text is normalized too: "not set" becomes
    // "NOTSET".
    for (QChar c : mac)
        if (!isSeparator(c))
            out.append(c.toUpper());
    return out;
}

namespace customerdata {

void appendString(QByteArray &out, const QByteArray &text)
{
    const qsizetype n = text.size();
    // 254 bytes still fit one byte; a length of 255 needs the 16-bit form because 0xFF is the
    // escape; from 0xFFFE the 32-bit form is used, since 0xFFFE marks wide strings and 0xFFFF the
    // long form.
    if (n < 0xFF) {
        out.append(char(n));
    } else if (n < 0xFFFE) {
        out.append(char(0xFF));
        append16(out, quint16(n));
    } else {
        out.append(char(0xFF));
        append16(out, 0xFFFF);
        append32(out, quint32(n));
    }
    out.append(text);
}

QByteArray encode(const std::vector<CCustomer> &records)
{
    QByteArray out;
    const size_t count = records.size();
    // A count of exactly 0xFFFF takes the 32-bit form, because 0xFFFF in 16 bits is the escape.
    if (count < 0xFFFF) {
        append16(out, quint16(count));
    } else {
        append16(out, 0xFFFF);
        append32(out, quint32(count));
    }
    // The class is described once, as index 1; every further record names it by that index.
    bool described = false;
    for (const CCustomer &record : records) {
        if (!described) {
            // The description is the tag, the schema, a 16-bit name length and the name.
            append16(out, kNewClassTag);
            append16(out, kSchema);
            append16(out, quint16(kClassName.size()));
            out.append(kClassName);
            described = true;
        } else {
            append16(out, kClassTag | 1);
        }
        for (int f = 0; f < CCustomer::FieldCount; ++f)
            appendString(out, record.Get(CCustomer::Field(f)).toLatin1());
    }
    return out;
}

bool decode(const QByteArray &file, std::vector<CCustomer> &records, QString *error)
{
    // The reason is stored only when the caller passed somewhere to put it.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    Reader in(file);
    quint16 shortCount = 0;
    quint32 count = 0;
    if (!in.take(shortCount))
        return fail(QStringLiteral("the file ends before its record count"));
    count = shortCount;
    // Example: bytes FF FF 10 27 00 00 give a count of 10000.
    if (shortCount == 0xFFFF && !in.take(count))
        return fail(QStringLiteral("the file ends before its record count"));
    // Every entry takes at least its two-byte tag.
    if (qint64(count) > in.remaining() / 2)
        return fail(QStringLiteral("it counts %1 records in %2 bytes").arg(count).arg(in.remaining()));

    // What each archive index stands for, from 1 in reading order: a class or a record read.
    struct Loaded
    {
        bool isClass;
        size_t record;
    };
    std::vector<Loaded> loaded;
    std::vector<CCustomer> read;
    // The check above bounds this reservation to half the bytes that remain.
    read.reserve(count);
    // An index must lie between 1 and the entries read so far and be of the asked kind; 0 and
    // forward references fail.
    auto known = [&loaded](quint32 index, bool asClass) {
        return index >= 1 && index <= loaded.size() && loaded[index - 1].isClass == asClass;
    };
    for (quint32 n = 1; n <= count; ++n) {
        const QString where = QStringLiteral("record %1 ").arg(n);
        const QString shortFile = where + QStringLiteral("ends before its end");
        quint16 tag = 0;
        if (!in.take(tag))
            return fail(shortFile);
        quint32 index = tag;
        bool asClass = false;
        // 0xFFFF also carries kClassTag, so it must be tested before the class bit.
        if (tag == kNewClassTag) {
            quint16 schema = 0;
            quint16 nameLength = 0;
            QByteArray name;
            if (!in.take(schema) || !in.take(nameLength) || !in.takeBytes(nameLength, name))
                return fail(shortFile);
            if (name != kClassName)
                return fail(where + QStringLiteral("is of class \"%1\", not \"CCustomer\"").arg(QString::fromLatin1(name)));
            if (schema != kSchema)
                return fail(where + QStringLiteral("has schema %1, not 1").arg(schema));
            loaded.push_back({true, 0});
            index = quint32(loaded.size());
            asClass = true;
        } else if (tag == kBigObjectTag) {
            if (!in.take(index))
                return fail(shortFile);
            // The top bit picks class or object; the low 31 bits are the index.
            asClass = (index & kBigClassTag) != 0;
            index &= ~kBigClassTag;
        } else if (tag & kClassTag) {
            asClass = true;
            index = tag & ~kClassTag;
        } else if (tag == 0) {
            // An empty slot uses up one of the counted entries but adds no record.
            continue; // an empty slot holds no record
        }
        if (!known(index, asClass))
            return fail(where + QStringLiteral("refers to %1 %2, which the file does not hold before it")
                                    .arg(asClass ? QStringLiteral("class") : QStringLiteral("object"))
                                    .arg(index));
        // An object reference copies the earlier record, so the same customer appears twice; the
        // copy gets no index of its own.
        if (!asClass) { // the same record again
            read.push_back(read[loaded[index - 1].record]);
            continue;
        }
        // Numbered before its fields are read, as its index follows the class's. Example: first
        // record, class 1 and object 2; a second record tagged 0x8001 gets object 3.
        loaded.push_back({false, read.size()});
        CCustomer record;
        for (int f = 0; f < CCustomer::FieldCount; ++f) {
            QString text;
            switch (readString(in, text)) {
            case StringRead::Ok: break;
            case StringRead::Short: return fail(shortFile);
            case StringRead::Wide: return fail(where + QStringLiteral("holds text in two-byte characters"));
            }
            record.Set(CCustomer::Field(f), text);
        }
        read.push_back(std::move(record));
    }
    // Bytes after the last counted entry make the whole file fail.
    if (in.remaining() > 0)
        return fail(QStringLiteral("%1 bytes follow the last record").arg(in.remaining()));
    // The only place the caller's records change.
    records = std::move(read);
    return true;
}

} // namespace customerdata

void CCustomerRecords::SetCustomer(const QString &mac, const CCustomer &record)
{
    const QString key = NormalizeMac(mac);
    const QString ownKey = NormalizeMac(record.GetMac());
    // Found by the MAC it was asked for, the record is overwritten in place and keeps its
    // position.
    if (const auto it = m_index.constFind(key); it != m_index.cend()) {
        m_records[size_t(*it)] = record;
        // A record that now carries another MAC than the one it was found by: the index follows it.
        if (ownKey != key)
            BuildIndex();
        return;
    }
    m_records.push_back(record);
    // Indexed under its own MAC as BuildIndex would do it; when an earlier record already holds
    // that MAC, the earlier one stays found, matching file order.
    if (ownKey == key || !m_index.contains(ownKey))
        m_index.insert(ownKey, qsizetype(m_records.size()) - 1);
}

const CCustomer *CCustomerRecords::Find(const QString &mac) const
{
    const auto it = m_index.constFind(NormalizeMac(mac));
    // Points into m_records, so it is valid only until the records change.
    return it == m_index.cend() ? nullptr : &m_records[size_t(*it)];
}

bool CCustomerRecords::FindCustomer(const QString &mac, CCustomer &out) const
{
    const CCustomer *found = Find(mac);
    // out is left as it was when nothing is found.
    if (found)
        out = *found;
    return found != nullptr;
}

void CCustomerRecords::Assign(std::vector<CCustomer> records)
{
    m_records = std::move(records);
    BuildIndex();
}

void CCustomerRecords::BuildIndex()
{
    m_index.clear();
    m_index.reserve(qsizetype(m_records.size()));
    // Back to front: the first record of a MAC is the one left in the index.
    for (size_t i = m_records.size(); i-- > 0;)
        m_index.insert(NormalizeMac(m_records[i].GetMac()), qsizetype(i));
}

bool CCustomerRecords::Load(const QString &path, QString *error)
{
    // The error names the resolved path, not the one given.
    const QString real = resolvePath(path);
    QFile file(real);
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(real, why);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // A sequential device has no size to check ahead; the read below bounds it.
    if (!file.isSequential() && file.size() > kMaxFileSize)
        return fail(QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileSize));
    // One byte over the limit is read so that a sequential file, or one that grew since the check,
    // shows as too large.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return fail(QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileSize));
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    std::vector<CCustomer> records;
    QString why;
    if (!customerdata::decode(bytes, records, &why))
        return fail(QStringLiteral("unexpected file format: ") + why);
    // Reached only after decode succeeded, so a bad file leaves the old records.
    Assign(std::move(records));
    return true;
}

bool CCustomerRecords::Save(const QString &path, QString *error) const
{
    // Names, addresses and phone numbers: for the operator's eyes only.
    return writeFileAtomically(path, customerdata::encode(m_records), error, true);
}
