// The configuration backup file: records written and read back alike, the header check, and a
// file that ends inside a record or names a record it cannot hold.
#include "operations/ncffile.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

using namespace ncf;

namespace {

TEST(NcfFile, RecordsComeBackAsWrittenUpToTheLargestLength)
{
    // Each record must come back byte for byte, in order, with the largest name and data lengths
    // the format allows.
    const QList<Record> written = {
        {"DNS.cfg", "nameserver 10.0.0.1\r\n"},
        {QByteArray(kMaxNameLength, 'n'), QByteArray(1, '\0')},
        {"big.cfg", QByteArray(kMaxDataLength, '\xA5')},
        {"empty.cfg", QByteArray()}, // a record of no data reads back (a restore sends nothing for it)
        {"DNS.cfg", "again"},
    };
    QByteArray file = header();
    for (const Record &r : written)
        ASSERT_TRUE(appendRecord(file, r.name, r.data)) << r.name.left(20).toStdString();
    // The header is 20 bytes: the text and then one zero byte.
    EXPECT_EQ(file.left(kHeaderSize), QByteArray("Tovrinhubline 1.0.0\0", 20));
    EXPECT_EQ(file.mid(kHeaderSize, 11), bytes({7, 0, 'D', 'N', 'S', '.', 'c', 'f', 'g', 21, 0}));

    CNcfReader reader(file);
    Record r;
    for (const Record &w : written) {
        ASSERT_EQ(reader.next(r), CNcfReader::Read);
        EXPECT_EQ(r.name, w.name);
        EXPECT_EQ(r.data, w.data);
    }
    // Once every record is read the reader reports End and stands exactly at the file's size, so
    // nothing is left over.
    EXPECT_EQ(reader.next(r), CNcfReader::End);
    EXPECT_EQ(reader.position(), file.size());
}

TEST(NcfFile, WhatALengthCannotHoldIsRefusedNotWrapped)
{
    QByteArray file = header();
    EXPECT_FALSE(appendRecord(file, "big.cfg", QByteArray(kMaxDataLength + 1, 'x')));
    EXPECT_FALSE(appendRecord(file, QByteArray(kMaxNameLength + 1, 'n'), "x"));
    EXPECT_FALSE(appendRecord(file, QByteArray(), "x"));
    // Each refusal leaves the buffer as it was, so the checks run before any byte is appended.
    EXPECT_EQ(file, header()) << "nothing written";
}

TEST(NcfFile, HeaderCheck)
{
    const QByteArray good = header() + bytes({1, 0, 'a', 0, 0});
    QByteArray otherByte = good;
    // Byte 19 is the header's zero byte; any other value there makes the header invalid.
    otherByte[19] = ' ';
    QByteArray otherText = good;
    otherText[0] = 't';
    EXPECT_EQ(checkHeader(good), HeaderCheck::Ok);
    EXPECT_EQ(checkHeader(header()), HeaderCheck::Ok);
    EXPECT_EQ(checkHeader(otherByte), HeaderCheck::Invalid);
    EXPECT_EQ(checkHeader(otherText), HeaderCheck::Invalid);
    // One byte short of the 20-byte header reads as Short, not Invalid.
    EXPECT_EQ(checkHeader(header().left(19)), HeaderCheck::Short);
    EXPECT_EQ(checkHeader(QByteArray()), HeaderCheck::Short);
}

TEST(NcfFile, AFileThatEndsInsideARecordIsDamagedAfterTheWholeOnes)
{
    QByteArray whole = header();
    ASSERT_TRUE(appendRecord(whole, "a.cfg", "first"));
    // Every damaged tail must leave the reader at this offset, the end of the last whole record.
    const qsizetype boundary = whole.size();
    ASSERT_TRUE(appendRecord(whole, "b.cfg", "second"));
    const struct
    {
        const char *what;
        QByteArray tail;
        CNcfReader::Step step;
    } cases[] = {
        {"one byte of a name length", bytes({5}), CNcfReader::Damaged},
        {"a name cut short", bytes({5, 0, 'b', '.'}), CNcfReader::Damaged},
        {"no data length", bytes({5, 0, 'b', '.', 'c', 'f', 'g'}), CNcfReader::Damaged},
        {"data cut short", whole.mid(boundary, whole.size() - boundary - 1), CNcfReader::Damaged},
        {"a name length of 0", bytes({0, 0, 1, 0, 'x'}), CNcfReader::BadName},
        {"a name longer than the reader holds", bytes({0, 2}) + QByteArray(512 + 3, 'x'), CNcfReader::BadName},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = whole.left(boundary) + c.tail;
        CNcfReader reader(file);
        Record r;
        ASSERT_EQ(reader.next(r), CNcfReader::Read);
        EXPECT_EQ(r.name, "a.cfg");
        EXPECT_EQ(reader.next(r), c.step);
        EXPECT_EQ(reader.position(), boundary);
        // After a failed step the position does not move, so asking again gives the same answer.
        EXPECT_EQ(reader.next(r), c.step) << "it stays where it stopped";
    }
}

} // namespace
