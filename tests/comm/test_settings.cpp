/*
 * Checks how settings are read from the program's settings file: what follows ';' or '!' is cut
 * and blanks are trimmed, long values are cut to the reader's buffer, timer intervals fall back to
 * 5000 ms, and the trace level and the dictionary beside the settings are read. A last test shows
 * that WaitSeconds keeps the event loop served while it waits.
 */
#include "comm/utility.h"
#include "platform/appstate.h"
#include "platform/profile.h"
#include "support/settingsfile.h"

#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using Settings = SettingsFileTest;

TEST_F(Settings, ReadRuleCutsCommentsAndTrims)
{
    write("[W]\n"
          "a=value ; a comment\n"
          "b=ab!cd\n"
          "c= \t \n"
          "d=\tx y\t\n");
    EXPECT_EQ(read("W", "a"), "value");
    EXPECT_EQ(read("W", "b"), "ab");
    EXPECT_EQ(read("W", "c"), "");
    EXPECT_EQ(read("W", "d"), "x y");
    EXPECT_EQ(read("W", "missing"), "");
}

TEST_F(Settings, LongValuesAreCutToTheBuffer)
{
    write("[W]\nlong=" + QByteArray(3000, 'x') + "\n");
    // The 3000 characters come back as 2047 through read() and as 511 through
    // SnmpReadProfileString: the two readers cut at different lengths.
    EXPECT_EQ(read("W", "long").size(), 2047);
    QString poll;
    SnmpReadProfileString("W", "long", poll);
    EXPECT_EQ(poll.size(), 511);
}

TEST_F(Settings, TimerValues)
{
    write("[Timers]\n1=0\n2=abc\n3=250xyz\n4=-20\n");
    // Zero, text and a negative number all give the 5000 ms default, while "250xyz" gives 250:
    // leading digits are taken and the rest is ignored.
    const std::pair<int, int> cases[] = {{1, 5000}, {2, 5000}, {3, 250}, {4, 5000}};
    for (auto [n, ms] : cases)
        EXPECT_EQ(GetTimerInterval(n), ms) << n;
    write("[Timers]\n");
    EXPECT_EQ(GetTimerInterval(1), 5000);
}

TEST_F(Settings, TraceLevel)
{
    EXPECT_EQ(GetTraceLevel(), 0);
    write("[Trace]\nTraceLevel=3\n");
    EXPECT_EQ(GetTraceLevel(), 3);
}

TEST_F(Settings, DictionaryIsOidIniBesideTheSettingsInAnyCase)
{
    dir.write("oid.ini", "[sysDescr]\nOID=1.3.6.1.2.1.1.1.0\n");
    QString v;
    ReadOidIniString("SYSDESCR", "oid", v);
    EXPECT_EQ(v, "1.3.6.1.2.1.1.1.0");
}

TEST(Waiting, WaitSecondsKeepsTimersServedUntilTheSecondsPass)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // The whole seconds count, so a wait of 1 may end a moment after it starts: 2 waits at
    // least one full second, long enough for the timer to be served.
    const std::time_t start = std::time(nullptr);
    WaitSeconds(2);
    EXPECT_GE(std::time(nullptr), start + 2);
    EXPECT_GT(ticks, 0);
}

} // namespace
