// The readable dump written after every save.
#include "cfgtestutil.h"
#include "codec/cfgdump.h"
#include "codec/tlvcodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The shared secret is set first as a process-wide setting, because the decode that follows uses
// it. Decoding must succeed, or the dump would be of a partly filled record.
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
    const Case cases[] = {
        {"minimal.cfg", "", "minimal.dump.txt"},
        {"full10.cfg", "cm-test-secret", "full10.dump.txt"},
    };
    // Each dump is compared byte for byte with a stored text and must not contain the password
    // string held in the data file.
    for (const Case &c : cases) {
        const std::string dump = dumpOf(c.file, c.secret);
        EXPECT_EQ(dump, readText(c.expected)) << c.file;
        EXPECT_EQ(dump.find("s3cret"), std::string::npos) << "a password reached the dump";
    }
}

TEST(ConfigDump, HeaderNamesDayAndMonthInEnglish)
{
    // TZ is forced to UTC and tzset called so the header's local time is fixed. The old value, or
    // its absence, is restored afterwards so later tests keep the machine's zone.
    const char *tz = std::getenv("TZ");
    const bool hadTz = tz != nullptr;
    const std::string oldTz = hadTz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(dump_tlv_header(1009962301), "# Dump taken Wed Jan  2 09:05:01 2002\n");
    EXPECT_EQ(dump_tlv_header(1700000000), "# Dump taken Tue Nov 14 22:13:20 2023\n");
    if (!hadTz)
        unsetenv("TZ");
    else
        setenv("TZ", oldTz.c_str(), 1);
    tzset();
}

} // namespace
