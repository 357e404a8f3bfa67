#include "platform/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kFixture =
    "; hand-written header comment\r\n"
    "[Timers]\r\n"
    "1=250\r\n"
    "Quoted = \"  spaced  \"\r\n"
    "\r\n"
    "[timers]\r\n"
    "1=999\r\n"
    "[Window]\r\n"
    "  1068 =  sysDescr   \r\n"
    "1068=second\r\n"
    "; keep me\r\n"
    "Empty=\r\n";

struct ReadCase
{
    const char *section;
    const char *key;
    const char *expected;
};

TEST(Profile, ReadRules)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", kFixture);
    const ReadCase cases[] = {
        {"Timers", "1", "250"},         // first section of that name wins
        {"TIMERS", "1", "250"},         // section names ignore case
        {"Window", "1068", "sysDescr"}, // key and value trimmed, first key wins
        {"window", "1068", "sysDescr"},
        {"Timers", "quoted", "  spaced  "}, // one pair of quotes removed
        {"Window", "Empty", ""},
        {"Window", "missing", "<default>"},
        {"Nowhere", "1", "<default>"},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(profile::readString(ini, c.section, c.key, "<default>"), QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
    EXPECT_EQ(profile::readString(dir.file("NONE.INI"), "Timers", "1", "x"), "x");
    EXPECT_EQ(profile::readInt(ini, "Timers", "1", 7), 250);
    EXPECT_EQ(profile::readInt(ini, "Timers", "none", 7), 7);
    EXPECT_EQ(profile::keys(ini, "window"), (QStringList{"1068", "Empty"}));
}

TEST(Profile, WritesInPlaceAndKeepsTheRest)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", kFixture);
    ASSERT_TRUE(profile::writeString(ini, "WINDOW", "1068", QString("ifDescr")));
    ASSERT_TRUE(profile::writeString(ini, "Window", "New", QString("v")));
    ASSERT_TRUE(profile::writeString(ini, "Timers", "Quoted", std::nullopt));
    ASSERT_TRUE(profile::writeString(ini, "Fresh", "k", QString("1")));
    EXPECT_EQ(dir.read("T.INI"),
              QByteArray("; hand-written header comment\r\n"
                         "[Timers]\r\n"
                         "1=250\r\n"
                         "\r\n"
                         "[timers]\r\n"
                         "1=999\r\n"
                         "[Window]\r\n"
                         "1068=ifDescr\r\n"
                         "1068=second\r\n"
                         "; keep me\r\n"
                         "Empty=\r\n"
                         "New=v\r\n"
                         "\r\n"
                         "[Fresh]\r\n"
                         "k=1\r\n"));
    // Deleting what is not there changes nothing and is no error.
    EXPECT_TRUE(profile::writeString(ini, "Fresh", "absent", std::nullopt));
    EXPECT_TRUE(profile::writeString(ini, "Absent", "absent", std::nullopt));
    EXPECT_EQ(profile::readString(ini, "fresh", "K"), "1");
}

TEST(Profile, LineBreaksAreRefusedAndTheFileStaysAsItWas)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", kFixture);
    const struct
    {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"Window", "path", "/tmp/a\n[Trace]\nTraceLevel=1"},
        {"Window", "1068", "ifDescr\r\n1069=ifType"},
        {"Window", "path", "lone\rreturn"},
        {"Window", "k\n[Trace]\nTraceLevel", "1"},
        {"Trace]\nTraceLevel=1\n[Window", "k", "1"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(profile::writeString(ini, c.section, c.key, QString::fromLatin1(c.value))) << c.value;
        EXPECT_EQ(dir.read("T.INI"), kFixture) << c.value;
    }
    EXPECT_EQ(profile::readString(ini, "Trace", "TraceLevel", "<none>"), "<none>");
}

TEST(Profile, WriteCreatesAMissingFile)
{
    TempDir dir;
    const QString ini = dir.file("NEW.INI");
    ASSERT_TRUE(profile::writeString(ini, "Hosts", "LastConnect", QString("10.1.1.1")));
    EXPECT_EQ(profile::readString(ini, "Hosts", "LastConnect"), "10.1.1.1");
}

TEST(Profile, ParsesOnlyWhenTheFileChanges)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", "[A]\nk=1\n");
    EXPECT_EQ(profile::readString(ini, "A", "k"), "1");
    const quint64 parsed = profile::parseCount();
    for (int i = 0; i < 100; ++i)
        profile::readString(ini, "A", "k");
    EXPECT_EQ(profile::parseCount(), parsed);
    dir.write("T.INI", "[A]\nk=22\n"); // another size: seen at the next read
    EXPECT_EQ(profile::readString(ini, "A", "k"), "22");
    EXPECT_EQ(profile::parseCount(), parsed + 1);
}

TEST(Profile, LatinOneFilesSurviveAWrite)
{
    TempDir dir;
    const QString ini = dir.write("T.INI", "[A]\nname=Caf\xe9\n");
    ASSERT_TRUE(profile::writeString(ini, "A", "other", QString("x")));
    EXPECT_EQ(dir.read("T.INI"), QByteArray("[A]\nname=Caf\xe9\nother=x\n"));
}

} // namespace
