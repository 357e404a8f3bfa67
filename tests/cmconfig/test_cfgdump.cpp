// The readable dump written after every save.
#include "cfgtestutil.h"
#include "cmconfig/cfgdump.h"
#include "cmconfig/tlvcodec.h"
#include "support/tempdir.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Sets the codec's shared secret first so the file decodes under the secret it was written with;
// the test expects decode_tlv_buffer to report 1 before the dump is trusted.
std::string dumpOf(const char *file, const char *secret)
{
    set_shared_secret(secret, int(strlen(secret)));
    const Bytes bytes = readData(file);
    auto data = freshRecord();
    CodecReport report;
    EXPECT_EQ(decode_tlv_buffer(data.get(), TLV_SELECT_CONFIG, bytes.data(), int(bytes.size()), 1, &report), 1);
    std::string out;
    dump_tlv_entries(out, data.get());
    return out;
}

TEST(ConfigDump, EntriesMatchTheReviewedText)
{
    struct Case
    {
        const char *file;
        const char *secret;
        const char *expected;
    };
    // Each case pairs a data file with its secret and with the expected dump text kept beside it
    // in the data folder.
    const Case cases[] = {
        {"minimal.cfg", "", "minimal.dump.txt"},
        {"full10.cfg", "cm-test-secret", "full10.dump.txt"},
    };
    for (const Case &c : cases) {
        const std::string dump = dumpOf(c.file, c.secret);
        EXPECT_EQ(dump, readText(c.expected)) << c.file;
        // Whatever the record holds, the text s3cret must never appear in a dump.
        EXPECT_EQ(dump.find("s3cret"), std::string::npos) << "a password reached the dump";
    }
}

// The header is formatted in local time, so TZ is forced to UTC and re-read by tzset; the expected
// text has the ctime layout, with the day of the month padded to two places by a blank.
TEST(ConfigDump, HeaderNamesDayAndMonthInEnglish)
{
    const QByteArray oldTz = qgetenv("TZ");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(dump_tlv_header(1009962301), "# Dump taken Wed Jan  2 09:05:01 2002\n");
    EXPECT_EQ(dump_tlv_header(1700000000), "# Dump taken Tue Nov 14 22:13:20 2023\n");
    // Puts the caller's TZ back, or removes it when it was unset, so later tests see the zone they
    // started with.
    if (oldTz.isNull())
        unsetenv("TZ");
    else
        setenv("TZ", oldTz.constData(), 1);
    tzset();
}

// The dump holds the file's communities in clear: only its owner may read it, even where an older
// dump was readable by all.
TEST(ConfigDump, FileIsReplacedWholeOwnerOnlyAndAFailedWriteIsReported)
{
    TempDir dir;
    auto data = freshRecord();
    data->conf.flags = CFG_NETWORK_ACCESS | CFG_SET_OBJS;
    data->conf.network_access = 1;
    data->conf.set_obj_count = 1;
    std::strcpy(data->conf.set_objs[0].oid, "1.3.6.1.6.3.18.1.1.1.2.1");
    data->conf.set_objs[0].type = 's';
    std::strcpy(reinterpret_cast<char *>(data->conf.set_objs[0].value), "private-community");
    // The old file is made readable by all first, so the 0600 check below shows that the write
    // sets the mode and does not keep the mode of the file it replaced.
    const QString path = dir.write("tlvdata.out", "old contents");
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0644), 0);
    QString error;
    ASSERT_EQ(dump_tlv_file(data.get(), path, &error), 1) << error.toStdString();
    struct stat st{};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = dir.read("tlvdata.out").toStdString();
    EXPECT_NE(text.find("private-community"), std::string::npos);
    std::string entries;
    dump_tlv_entries(entries, data.get());
    // The first line is the timestamp header; everything after its newline must equal the entries
    // dump, so nothing of the old contents survives.
    ASSERT_EQ(text.rfind("# Dump taken ", 0), 0u);
    EXPECT_EQ(text.substr(text.find('\n') + 1), entries);

    // A folder in place of the file's parent: nothing written, the reason told.
    dir.write("blocked", "a file");
    // dir/blocked is a regular file, so a path below it cannot be created; the call returns 0 and
    // fills error.
    EXPECT_EQ(dump_tlv_file(data.get(), dir.file("blocked/tlvdata.out"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
