// Customer records without windows: the file byte for byte, its length prefixes and counts at their
// boundaries, damaged files refused whole, the index by MAC in one normal form, and a failed save;
// the file is its owner's alone.
#include "modems/cmdoc.h"
#include "modems/customerdata.h"
#include "modems/customerfixture.h"
#include "support/bytes.h"
#include "support/filesizelimit.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The record's data as the archive holds it: ten strings of short lengths.
QByteArray shortStrings(std::initializer_list<const char *> fields)
{
    QByteArray out;
    for (const char *text : fields) {
        out.append(char(qstrlen(text)));
        out.append(text);
    }
    return out;
}

// Runs stat on the path and keeps only the permission bits, so 0600 compares directly; a missing
// file gives -1, which never equals a mode.
int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The new-class tag 0xFFFF, then schema 1 and the name length 9 (each 16-bit little-endian), then
// the name; the class takes index 1 in the file's object numbering.
const QByteArray kClassHeader = bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + "CCustomer";

// Ten field values in file order. R1 and R2 spell their MACs differently. R3 holds single bytes
// 0xFC and 0xF6 and the MAC text "Not Available".
#define R1 "Smith", "Anna", "00:10:a4:01:02:03", "555-0101", "1 Main St", "", "Springfield", "12345", "", "OR"
#define R2 "Jones", "Bob", "0010A4AABBCC", "", "2 Elm St", "Apt 4", "Shelby", "99999", "", "NY"
#define R3 "M\xfcller", "J\xf6rg", "Not Available", "", "", "", "", "", "", ""

TEST(CustomerFile, ThreeRecordsAndNoneAreWrittenByteForByteAndReadBack)
{
    const std::vector<CCustomer> three = {customer({R1}), customer({R2}), customer({R3})};
    // A 16-bit little-endian count of 3. The first record opens with the class header. Each later
    // record opens with 0x8001: the 0x8000 bit marks a class reference, and 1 is the class's
    // index.
    const QByteArray file = bytes({0x03, 0x00}) + kClassHeader + shortStrings({R1}) + bytes({0x01, 0x80})
                            + shortStrings({R2}) + bytes({0x01, 0x80}) + shortStrings({R3});
    EXPECT_EQ(customerdata::encode(three), file);
    std::vector<CCustomer> back;
    QString error;
    ASSERT_TRUE(customerdata::decode(file, back, &error)) << error.toStdString();
    EXPECT_EQ(back, three);
    EXPECT_EQ(back[2].Get(CCustomer::LastName), QString::fromUtf8("Müller")) << "single-byte text";

    // An empty list is just a zero count. Decoding it replaces whatever `back` held, so the three
    // earlier records are gone afterwards.
    EXPECT_EQ(customerdata::encode({}), bytes({0x00, 0x00}));
    back = three;
    ASSERT_TRUE(customerdata::decode(bytes({0x00, 0x00}), back, &error));
    EXPECT_TRUE(back.empty());
}

TEST(CustomerFile, LengthPrefixesAndCountsAtTheirBoundaries)
{
    // Lengths below 255 take one byte. Longer ones take 0xFF and then a 16-bit length, e.g. 0xFFFD
    // gives FF FD FF. In that 16-bit slot 0xFFFE marks two-byte text and 0xFFFF marks a 32-bit
    // length, so 0xFFFE itself needs FF FF FF, then FE FF 00 00.
    const struct
    {
        int length;
        QByteArray prefix;
    } cases[] = {
        {0, bytes({0x00})},
        {254, bytes({0xFE})},
        {255, bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0x10000, bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const QByteArray text(c.length, 'x');
        QByteArray out;
        customerdata::appendString(out, text);
        EXPECT_EQ(out, c.prefix + text);

        CCustomer record;
        record.Set(CCustomer::Spare, QString::fromLatin1(text)); // the spare field is kept like the others
        record.Set(CCustomer::State, QStringLiteral("after"));
        const QByteArray file = customerdata::encode({record});
        // Spare is the ninth field, and the eight empty fields before it take one zero byte each,
        // so its prefix starts 2 + header + 8 bytes in. State is set after it so that decode must
        // also read correctly past the long field.
        EXPECT_EQ(file.mid(2 + kClassHeader.size() + 8, c.prefix.size()), c.prefix);
        std::vector<CCustomer> back;
        ASSERT_TRUE(customerdata::decode(file, back));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], record);
    }

    // 0xFFFF records or more: the count goes as 0xFFFF and 32 bits.
    for (size_t count : {size_t(0xFFFE), size_t(0xFFFF)}) {
        SCOPED_TRACE(count);
        const std::vector<CCustomer> many(count);
        const QByteArray file = customerdata::encode(many);
        EXPECT_EQ(file.left(2), count == 0xFFFE ? bytes({0xFE, 0xFF}) : bytes({0xFF, 0xFF}));
        if (count == 0xFFFF) {
            EXPECT_EQ(file.mid(2, 4), bytes({0xFF, 0xFF, 0x00, 0x00}));
        }
        std::vector<CCustomer> back;
        ASSERT_TRUE(customerdata::decode(file, back));
        EXPECT_EQ(back.size(), count);
    }
}

TEST(CustomerFile, WhatTheArchiveAllowsBesidesWhatTheConsoleWrites)
{
    // These cases are accepted forms beyond what encode produces. A 0x0000 tag is an empty slot
    // that adds nothing, so a count of 2 yields 1 record. A tag of 2 points back to the first
    // object read (index 1 is the class), which repeats R1. Tag 0x7FFF introduces a 32-bit tag,
    // 0x80000001 for class 1. Long-form lengths may hold small values; the last case uses FF 01 00
    // for 'a' and FF FF FF 01 00 00 00 for 'b', followed by eight empty fields.
    const QByteArray first = shortStrings({R1});
    const struct
    {
        const char *what;
        QByteArray file;
        size_t records;
    } cases[] = {
        {"an empty slot holds no record", bytes({0x02, 0x00, 0x00, 0x00}) + kClassHeader + first, 1},
        {"the same object again (index 2, after the class)", bytes({0x02, 0x00}) + kClassHeader + first + bytes({0x02, 0x00}), 2},
        {"the class named by the 32-bit form", bytes({0x02, 0x00}) + kClassHeader + first + bytes({0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80}) + first, 2},
        {"a short length in the long forms", bytes({0x01, 0x00}) + kClassHeader + bytes({0xFF, 0x01, 0x00, 'a', 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 'b'}) + QByteArray(8, '\0'), 1},
    };
    for (const auto &c : cases) {
        std::vector<CCustomer> back;
        QString error;
        EXPECT_TRUE(customerdata::decode(c.file, back, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(back.size(), c.records) << c.what;
        // Skips the record from the long-form-lengths case; every other record must equal R1.
        for (const CCustomer &r : back)
            if (r.Get(CCustomer::LastName) != "a") {
                EXPECT_EQ(r, customer({R1})) << c.what;
            }
    }
}

TEST(CustomerFile, DamagedFilesAreRefusedWholeAndSayWhere)
{
    const QByteArray first = shortStrings({R1});
    const QByteArray good = customerdata::encode({customer({R1}), customer({R2}), customer({R3})});
    // Each damaged file must be refused with a message containing `says`. `back` must stay exactly
    // as it was, so decode may change the caller's list only after the whole file has parsed.
    const struct
    {
        const char *what;
        QByteArray file;
        const char *says;
    } cases[] = {
        {"no bytes", QByteArray(), "before its record count"},
        {"half a count", bytes({0x01}), "before its record count"},
        {"the long count cut", bytes({0xFF, 0xFF, 0x01}), "before its record count"},
        {"a count of records that are not there", bytes({0x05, 0x00}), "counts 5 records in 0 bytes"},
        {"a huge long count", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + kClassHeader + first, "counts 4294967295 records"},
        {"another class", bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + "CCustomex" + first, "of class \"CCustomex\""},
        {"another schema", bytes({0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x09, 0x00}) + "CCustomer" + first, "schema 2"},
        {"a class name longer than the file", bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF}) + "CCustomer", "record 1 ends"},
        {"a string longer than the file", bytes({0x01, 0x00}) + kClassHeader + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + QByteArray(20, 'x'), "record 1 ends"},
        {"a 16-bit length longer than the file", bytes({0x01, 0x00}) + kClassHeader + bytes({0xFF, 0x00, 0x10}) + QByteArray(20, 'x'), "record 1 ends"},
        {"text in two-byte characters", bytes({0x01, 0x00}) + kClassHeader + bytes({0xFF, 0xFE, 0xFF, 0x01, 'a', 0}) + QByteArray(9, '\0'), "two-byte"},
        {"a class not described yet", bytes({0x01, 0x00, 0x01, 0x80}) + first, "refers to class 1"},
        {"a class index that is an object", bytes({0x02, 0x00}) + kClassHeader + first + bytes({0x02, 0x80}) + first, "refers to class 2"},
        {"an object index that is the class", bytes({0x02, 0x00}) + kClassHeader + first + bytes({0x01, 0x00}), "refers to object 1"},
        {"an object index not read yet", bytes({0x02, 0x00}) + kClassHeader + first + bytes({0x03, 0x00}), "refers to object 3"},
        {"a 32-bit object index far out", bytes({0x02, 0x00}) + kClassHeader + first + bytes({0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}), "refers to object 2147483647"},
        {"a 32-bit tag cut", bytes({0x02, 0x00}) + kClassHeader + first + bytes({0xFF, 0x7F, 0x01}), "record 2 ends"},
        {"bytes after the last record", good + "x", "1 bytes follow"},
    };
    for (const auto &c : cases) {
        std::vector<CCustomer> back = {customer({R2})};
        QString error;
        // Covers truncated counts, too many records for the bytes left, a wrong class name or
        // schema, oversized lengths, two-byte text, and tags that point at a class or object index
        // not yet read or of the wrong kind, plus trailing bytes.
        EXPECT_FALSE(customerdata::decode(c.file, back, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(back, std::vector<CCustomer>{customer({R2})}) << c.what << ": records untouched";
    }
    // Cut anywhere, a good file is refused.
    for (qsizetype n = 0; n < good.size(); ++n) {
        std::vector<CCustomer> back;
        EXPECT_FALSE(customerdata::decode(good.left(n), back)) << n;
    }
}

TEST(CustomerRecords, OneNormalFormOfTheMacFindsAndReplaces)
{
    CCustomerRecords records;
    // The third record spells R1's MAC with dashes. Lookups must return Smith, the first match in
    // file order, and never "Later".
    records.Assign({customer({R1}), customer({R2}), customer({"Later", "Duplicate", "00-10-A4-01-02-03"}), customer({R3})});
    CCustomer found;
    // Colons, bare hex, dashes, dotted groups and spaces all reduce to the same normal form, and
    // letter case does not matter.
    for (const char *mac : {"00:10:a4:01:02:03", "0010A4010203", "00-10-A4-01-02-03", "0010.a401.0203", " 00 10 a4 01 02 03"}) {
        ASSERT_TRUE(records.FindCustomer(QString::fromLatin1(mac), found)) << mac;
        EXPECT_EQ(found.Get(CCustomer::LastName), "Smith") << mac << ": the first in file order";
    }
    EXPECT_TRUE(records.FindCustomer("0010a4aabbcc", found));
    // Ten hex digits are not a six-byte MAC and match nothing. "AAABE" keeps its non-hex letter
    // and matches no stored MAC. "not available" finds R3's "Not Available" regardless of case.
    EXPECT_FALSE(records.FindCustomer("0010A40102", found));
    EXPECT_FALSE(records.FindCustomer("AAABE", found)) << "free text keeps its letters";
    EXPECT_TRUE(records.FindCustomer("not available", found));

    // A record applied in other letters and separators overwrites the first, and carries them.
    records.SetCustomer("0010A4010203", customer({"Smith", "Annie", "0010A4010203"}));
    ASSERT_EQ(records.Count(), 4);
    EXPECT_EQ(records.Records()[0].Get(CCustomer::FirstName), "Annie");
    EXPECT_EQ(records.Records()[0].GetMac(), "0010A4010203");
    EXPECT_EQ(records.Records()[2].Get(CCustomer::LastName), "Later");
    // A MAC with no match is appended, so the count grows to 5.
    records.SetCustomer("00:10:a4:99:99:99", customer({"New", "One", "00:10:a4:99:99:99"}));
    ASSERT_EQ(records.Count(), 5);
    EXPECT_TRUE(records.FindCustomer("0010A4999999", found));
}

TEST(CustomerRecords, TheModemWindowsFindTheLastOfFifteenHundredRecordsInTheFile)
{
    TempDir dir;
    std::vector<CCustomer> many;
    // Record 1500 gets R1's MAC and is the last in the file. The others get 00:20:hi:lo:00:01 from
    // i / 256 and i % 256; for example, i = 256 gives 00:20:01:00:00:01.
    for (int i = 1; i <= 1500; ++i) {
        CCustomer c;
        c.Set(CCustomer::LastName, QStringLiteral("Customer %1").arg(i));
        c.Set(CCustomer::Mac, i == 1500 ? QStringLiteral("00:10:A4:01:02:03")
                                        : QStringLiteral("00:20:%1:%2:00:01").arg(i / 256, 2, 16, QLatin1Char('0')).arg(i % 256, 2, 16, QLatin1Char('0')));
        many.push_back(c);
    }
    CCustomerRecords written;
    written.Assign(many);
    QString error;
    ASSERT_TRUE(written.Save(dir.file("customerdata"), &error)) << error.toStdString();

    CCmDoc doc;
    CCustomer found;
    // Before LoadCustomers the document has no records, so any lookup fails.
    EXPECT_FALSE(doc.LookupCustomer("0010A4010203", found)) << "a fresh document holds no customers";
    ASSERT_TRUE(doc.LoadCustomers(dir.file("customerdata"), &error)) << error.toStdString();
    EXPECT_EQ(doc.Customers().Count(), 1500);
    for (const char *mac : {"00:10:a4:01:02:03", "0010A4010203"}) {
        found = CCustomer();
        ASSERT_TRUE(doc.LookupCustomer(QString::fromLatin1(mac), found)) << mac;
        EXPECT_EQ(found.Get(CCustomer::LastName), "Customer 1500") << mac;
    }
    // The embedded space is dropped, giving 002001000001, which is record 256 as worked out above.
    ASSERT_TRUE(doc.LookupCustomer("0020010000 01", found));
    EXPECT_EQ(found.Get(CCustomer::LastName), "Customer 256");

    // A damaged file leaves the document with no customers.
    dir.write("customerdata", dir.read("customerdata").chopped(1));
    EXPECT_FALSE(doc.LoadCustomers(dir.file("customerdata"), &error));
    EXPECT_TRUE(error.contains("unexpected file format")) << error.toStdString();
    EXPECT_EQ(doc.Customers().Count(), 0);
    EXPECT_FALSE(doc.LookupCustomer("0010A4010203", found));
}

TEST(CustomerRecords, AFailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const QString path = dir.file("customerdata");
    CCustomerRecords records;
    records.Assign({customer({R1})});
    QString error;
    ASSERT_TRUE(records.Save(path, &error)) << error.toStdString();
    const QByteArray old = dir.read("customerdata");
    // A new file is created readable and writable by its owner only.
    EXPECT_EQ(fileMode(path), 0600) << "names, addresses and phone numbers";

    records.SetCustomer("0010A4AABBCC", customer({R2}));
    records.SetCustomer("0010A4AABBCD", customer({"Third", "Record", "0010A4AABBCD"}));
    {
        // While `limit` is alive the larger three-record save must fail. The braces end the limit
        // before the checks. The error names the path, the old bytes survive, and no temporary
        // file is left in the folder.
        FileSizeLimit limit(old.size() + 10);
        EXPECT_FALSE(records.Save(path, &error));
    }
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(dir.read("customerdata"), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"customerdata"}) << "no temporary file left";

    // A file another program left readable by everyone is not kept so.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(records.Save(path, &error));
    EXPECT_EQ(fileMode(path), 0600);
    CCustomerRecords back;
    ASSERT_TRUE(back.Load(path, &error));
    EXPECT_EQ(back.Records(), records.Records());
}

} // namespace
