#include "comm/noticerecorder.h"
#include "comm/oiddict.h"
#include "comm/snmputility.h"
#include "platform/appstate.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "support/programfolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

QString bytes(std::initializer_list<int> octets)
{
    QString s;
    for (int o : octets)
        s += QChar(ushort(o));
    return s;
}

QString hexDump(const QString &s)
{
    QStringList parts;
    for (QChar c : s)
        parts << QString::number(c.unicode(), 16);
    return parts.join(QLatin1Char(' '));
}

// A settings file and its dictionary in a fresh folder; every notice is recorded.
class Dictionary : public ProgramFolderTest
{
protected:
    NoticeRecorder told;

    void SetUp() override { useProgramFolder("[Trace]\nTraceLevel=0\n"); }
    // Written as another program would, the settings reader not told: the dictionary's own look
    // at the file must see the edit.
    void writeDictionary(const QStringList &entries)
    {
        QFile f(dir.file("OID.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Object-Id]\n" + entries.join(QLatin1Char('\n')).toUtf8() + "\n");
    }
};

TEST_F(Dictionary, ControlFormFields)
{
    struct Case
    {
        const char *name;
        const char *definition;
        int type;
        int size, min, max;
        char access;
        const char *enumeration;
        QStringList messages; // from GetObjectType and GetObjectAccess together
    };
    const std::vector<Case> cases = {
        {"oidOnly", "1.3.6.1.2.1.1.5.0", 14, 0, 0, -1, 'W', "", {}},
        {"accessOnly", "1.3.6.1.2.1.1.5.0 R", 14, 0, 0, -1, 'R', "", {}},
        {"oneBound", "1.3.6.1.4.1.32473.1.1.0 W 2,5", 2, 1, 5, 5, 'W', "5", {}},
        {"range", "1.3.6.1.4.1.32473.1.2.0,M,2,1,1000", 2, 4, 1, 1000, 'M', "1,1000", {}},
        {"negativeLow", "1.3.6.1.4.1.32473.1.3.0 W 2,-5,10", 2, 0, 0, -1, 'W', "-5,10", {}},
        {"text32", "1.3.6.1.4.1.32473.1.4.0 R 14,32", 14, 32, 0, -1, 'R', "32", {}},
        {"mac6", "1.3.6.1.4.1.32473.1.5.0 W 17,6", 17, 6, 0, -1, 'W', "6", {}},
        {"notFetched", "1.3.6.1.4.1.32473.1.6.0\tI\t65", 65, 0, 0, -1, 'I', "", {}},
        {"commented", "1.3.6.1.4.1.32473.1.7.0 W 66 ; a gauge", 66, 0, 0, -1, 'W', "", {}},
        {"lowerCase", "1.3.6.1.4.1.32473.1.8.0 w 2", 0, 0, 0, -1, 'W', "",
         {"Invalid context 'w' for object lowerCase", "Invalid context 'w' for object lowerCase"}},
        {"labels", "1.3.6.1.4.1.32473.1.9.0 W 2,up(1),down(2)", 2, 0, 0, -1, 'W', "up(1),down(2)", {}},
        {"missing", nullptr, 0, 0, 0, -1, 'W', "", {"Object missing not defined"}},
    };
    QStringList entries;
    for (const Case &c : cases)
        if (c.definition)
            entries << QStringLiteral("%1=%2").arg(c.name, c.definition);
    ASSERT_NO_FATAL_FAILURE(writeDictionary(entries));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        int size = -7, min = -7, max = -7;
        char access = '?';
        const int type = GetObjectType(c.name, &size, &min, &max, &access);
        EXPECT_EQ(type, c.type);
        if (type != 0) {
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(min, c.min);
            EXPECT_EQ(max, c.max);
            EXPECT_EQ(access, c.access);
        }
        EXPECT_EQ(GetObjectAccess(c.name), c.access);
        EXPECT_EQ(GetObjectEnumeration(c.name), c.enumeration);
        EXPECT_EQ(told.texts(), c.messages);
        for (const SnmpNotice &notice : told.notices)
            EXPECT_EQ(notice.icon, SnmpNotice::Icon::Stop);
    }
}

TEST_F(Dictionary, UndefinedObjectIsReportedOncePerLookUpThatNeedsIt)
{
    ASSERT_NO_FATAL_FAILURE(writeDictionary({"known=1.3.6.1.2.1.1.5.0 W 14"}));
    EXPECT_EQ(GetObjectType("missing"), 0);
    EXPECT_EQ(GetObjectOid("missing"), "");
    EXPECT_EQ(told.texts(), QStringList({"Object missing not defined", "Object missing not defined"}));

    told.clear();
    EXPECT_EQ(IsObjectDefined("missing"), 0);
    EXPECT_EQ(GetObjectAccess("missing"), 'W');
    EXPECT_EQ(GetObjectEnumeration("missing"), "");
    EXPECT_EQ(GetPollObjectKind("missing"), 1);
    EXPECT_EQ(GetPollObjectEnumText("missing"), "");
    QString value = bytes({1, 2});
    FormatObjectValue("missing", value);
    ParseObjectValue("missing", value);
    EXPECT_EQ(value, bytes({1, 2}));
    EXPECT_TRUE(told.texts().isEmpty());

    EXPECT_EQ(GetPollObjectOid("missing"), "");
    EXPECT_EQ(CheckPollObjectDefined("missing"), 0);
    EXPECT_EQ(GetPollObjectType("missing"), 0);
    EXPECT_EQ(told.texts().size(), 3);

    told.clear();
    EXPECT_EQ(GetObjectOid("known"), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(IsObjectDefined("known"), 1);
    EXPECT_EQ(CheckPollObjectDefined("known"), 1);
    EXPECT_TRUE(told.texts().isEmpty());
}

TEST_F(Dictionary, MissingFileMakesEveryObjectUndefined)
{
    EXPECT_EQ(IsObjectDefined("sysName"), 0);
    EXPECT_EQ(GetObjectOid("sysName"), "");
    EXPECT_EQ(told.texts(), QStringList({"Object sysName not defined"}));
}

TEST_F(Dictionary, EnumerationSeparatorsAndLabels)
{
    struct Case
    {
        const char *definition;
        QString wire;
        QString label;
        bool setsBack; // the label parses back to the same wire value
    };
    const std::vector<Case> cases = {
        {"1.2.0 W 2,up(1) down(2)", "2", "down", true},
        {"1.2.0 W 2,up(1),down(2)", "2", "down", true},
        {"1.2.0 W 2,up(1), ,down(2)", "2", "down", true},
        {"1.2.0 W 2,up(1)\tdown(2)", "2", "down", true},
        {"1.2.0 W 2,up (1),down (2)", "1", "up ", true},
        {"1.2.0 W 2,in service(1),out of service(2)", "2", "out of service", true},
        {"1.2.0 W 2,up(1),up(2)", "2", "up", false}, // going back, the first label wins
        {"1.2.0 W 2,up(1),down(2)", "3", "3", true},
        {"1.2.0 W 2 up(1) down(2)", "1", "1", true}, // no comma after the type: no list
        {"1.2.0 W 10,1,on(01),off(00)", bytes({0}), "off", true},
    };
    // One file with an object per case: rewriting the file between cases could go unseen where two
    // writes of the same size fall within one tick of the file clock.
    QStringList entries;
    for (size_t i = 0; i < cases.size(); ++i)
        entries << QStringLiteral("e%1=%2").arg(i).arg(cases[i].definition);
    ASSERT_NO_FATAL_FAILURE(writeDictionary(entries));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.definition);
        const QString name = QStringLiteral("e%1").arg(i);
        QString value = c.wire;
        FormatObjectValue(name, value);
        EXPECT_EQ(value, c.label);
        ParseObjectValue(name, value);
        if (c.setsBack)
            EXPECT_EQ(value, c.wire);
        else
            EXPECT_NE(value, c.wire);
    }
    EXPECT_TRUE(told.texts().isEmpty());
}

TEST_F(Dictionary, PollFormFields)
{
    struct Case
    {
        const char *name;
        const char *definition;
        int kind, readWrite, type;
        const char *rest;
    };
    const std::vector<Case> cases = {
        {"bare", "1.3.6.1.2.1.1.5.0", 1, 2, 4, ""},
        {"next", "1.3.6.1.2.1.1.5.0 N R 2,up(1),down(2)", 0, 1, 2, "up(1),down(2)"},
        {"get", "1.3.6.1.2.1.1.5.0 G W 64", 1, 2, 64, ""},
        {"sized", "1.3.6.1.2.1.1.5.0 G W 4,8", 1, 2, 4, "8"},
        {"wholeTokens", "1.3.6.1.2.1.1.5.0 NEXT RW 1002", 1, 2, 1002, ""},
        {"lowerCase", "1.3.6.1.2.1.1.5.0 n r 1001", 1, 2, 1001, ""},
        {"kindOnly", "1.3.6.1.2.1.1.5.0 N", 0, 2, 4, ""},
    };
    QStringList entries;
    for (const Case &c : cases)
        entries << QStringLiteral("%1=%2").arg(c.name, c.definition);
    ASSERT_NO_FATAL_FAILURE(writeDictionary(entries));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPollObjectOid(c.name), "1.3.6.1.2.1.1.5.0");
        EXPECT_EQ(GetPollObjectKind(c.name), c.kind);
        EXPECT_EQ(GetPollObjectReadWrite(c.name), c.readWrite);
        EXPECT_EQ(GetPollObjectType(c.name), c.type);
        EXPECT_EQ(GetPollObjectEnumText(c.name), c.rest);
    }
    EXPECT_TRUE(told.texts().isEmpty());
}

TEST_F(Dictionary, PollLabels)
{
    ASSERT_NO_FATAL_FAILURE(
        writeDictionary({"status=1.2.0 G R 2,up(1),down(2)", "mode=1.3.0 G R 4,2,off(00),on(01)",
                         "prefix=1.4.0 G R 4,off(00),on(01)", "plain=1.5.0 G R 2"}));
    QString t = "2";
    PollEnumValueToLabel("status", t);
    EXPECT_EQ(t, "down");
    PollEnumLabelToValue("status", t);
    EXPECT_EQ(t, "2");
    t = "01";
    PollEnumValueToLabel("mode", t); // list after the size
    EXPECT_EQ(t, "on");
    t = "01 00 7F";
    PollOctetPrefixToLabel("prefix", t);
    EXPECT_EQ(t, "on");
    t = "5";
    PollEnumValueToLabel("plain", t);
    EXPECT_EQ(t, "5");
    t = "01 00";
    PollOctetPrefixToLabel("status", t); // not type 4: untouched
    EXPECT_EQ(t, "01 00");
}

TEST_F(Dictionary, PollLookUpsReadOnlyTheFirst511Characters)
{
    // The same definition seen by both forms: the poll form stops inside the padding.
    const QString padding = QStringLiteral("x(0),").repeated(110);
    ASSERT_NO_FATAL_FAILURE(writeDictionary({"long=1.2.0 G R 2," + padding + "far(9)"}));
    QString text = "9";
    PollEnumValueToLabel("long", text);
    EXPECT_EQ(text, "9");
    EXPECT_FALSE(GetPollObjectEnumText("long").contains("far"));
    text = "9";
    FormatObjectValue("long", text); // read as a control form: access 'G', type 2, whole list
    EXPECT_EQ(text, "far");
}

TEST_F(Dictionary, AbsurdSizeDoesNotRunAway)
{
    ASSERT_NO_FATAL_FAILURE(
        writeDictionary({"hex=1.2.0 W 10,2000000000", "mac=1.3.0 W 17,2000000000"}));
    QString value = bytes({1});
    FormatObjectValue("hex", value);
    EXPECT_EQ(value.size(), 2 * 65535);
    EXPECT_TRUE(value.endsWith("01"));
    value = bytes({1});
    FormatObjectValue("mac", value);
    EXPECT_LE(value.size(), 2 * 65535 + 1);
    value = "01";
    ParseObjectValue("hex", value);
    EXPECT_EQ(value.size(), 65535);
}

TEST_F(Dictionary, EditTakesEffectAtTheNextLookUpAndIsParsedOnce)
{
    ASSERT_NO_FATAL_FAILURE(writeDictionary(
        {"obj=1.3.6.1.4.1.32473.2.1.0 W 2,up(1),down(2)", "other=1.3.6.1.4.1.32473.2.2.0 R 14,8"}));
    EXPECT_EQ(GetObjectType("obj"), 2);
    const quint64 parses = profile::parseCount();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(GetObjectType("obj"), 2);
        EXPECT_EQ(GetObjectAccess("other"), 'R');
        EXPECT_EQ(IsObjectDefined("absent"), 0);
    }
    EXPECT_EQ(profile::parseCount(), parses);

    ASSERT_NO_FATAL_FAILURE(
        writeDictionary({"obj=1.3.6.1.4.1.32473.2.9.0 R 17,6", "absent=1.3.6.1.4.1.32473.2.3.0"}));
    int size = 0;
    EXPECT_EQ(GetObjectType("obj", &size), 17);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(GetObjectOid("obj"), "1.3.6.1.4.1.32473.2.9.0");
    EXPECT_EQ(IsObjectDefined("absent"), 1);
    EXPECT_EQ(IsObjectDefined("other"), 0);
    EXPECT_EQ(profile::parseCount(), parses + 1);
}

TEST_F(Dictionary, ABatchConvertsAgainstOneVersionOfTheFile)
{
    ASSERT_NO_FATAL_FAILURE(writeDictionary({"obj=1.3.6.1.4.1.32473.2.1.0 W 2"}));
    {
        const OidLookupBatch row;
        EXPECT_EQ(GetObjectType("obj"), 2);
        ASSERT_NO_FATAL_FAILURE(writeDictionary({"obj=1.3.6.1.4.1.32473.2.1.0 W 17,6"}));
        EXPECT_EQ(GetObjectType("obj"), 2);
    }
    EXPECT_EQ(GetObjectType("obj"), 17);
}

// A walk of thousands of rows does not check the file row by row: an edit made during it takes
// effect within a second, and at the next look-up once no walk is alive.
TEST_F(Dictionary, DuringAWalkAnEditTakesEffectWithinASecond)
{
    ASSERT_NO_FATAL_FAILURE(writeDictionary({"obj=1.3.6.1.4.1.32473.2.1.0 W 2"}));
    {
        const OidLookupWalk walk;
        QElapsedTimer sinceCheck;
        sinceCheck.start();
        EXPECT_EQ(GetObjectType("obj"), 2);
        ASSERT_NO_FATAL_FAILURE(writeDictionary({"obj=1.3.6.1.4.1.32473.2.1.0 W 17,6"}));
        const int seen = GetObjectType("obj");
        if (sinceCheck.elapsed() < 900) {
            EXPECT_EQ(seen, 2);
        }
        QThread::msleep(1100);
        EXPECT_EQ(GetObjectType("obj"), 17);
        sinceCheck.start();
        {
            // Another walk beside it does not check the file again.
            const OidLookupWalk other;
            ASSERT_NO_FATAL_FAILURE(writeDictionary({"obj=1.3.6.1.4.1.32473.2.1.0 W 10"}));
            const int again = GetObjectType("obj");
            if (sinceCheck.elapsed() < 900) {
                EXPECT_EQ(again, 17);
            }
        }
    }
    EXPECT_EQ(GetObjectType("obj"), 10);
}

TEST_F(Dictionary, ConversionsByType)
{
    struct Case
    {
        const char *fields; // type and what follows it in the definition
        QString wire;
        QString display;
        std::optional<QString> parsed; // the display text set back; nullopt: not meaningful
    };
    const QString mac = bytes({0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC});
    const QString dateAndTime = bytes({0x07, 0xD0, 0x01, 0x02, 0x0D, 0x05, 0x09, 0x00});
    const std::vector<Case> cases = {
        {"4", bytes({10, 0, 0, 1}), "10.0.0.1", bytes({10, 0, 0, 1})},
        {"4,16", bytes({0, 0}), "0.0", bytes({0, 0})},
        {"4", "", "", ""},
        {"10,4", bytes({0x0A, 0x0B}), "00000A0B", bytes({0, 0, 0x0A, 0x0B})},
        {"10,2", bytes({0x0A, 0x0B, 0x0C}), "0A0B", bytes({0x0A, 0x0B})},
        {"10", bytes({0x00, 0xFF}), "00FF", bytes({0x00, 0xFF})},
        {"10,1,on(01),off(00)", bytes({0x01}), "on", bytes({0x01})},
        {"11,8", bytes({0xD0, 0x07, 0x05, 0x1F}), "2000/05/31", bytes({0xD0, 0x07, 0x05, 0x1F, 0, 0, 0, 0})},
        {"11,11", bytes({0xD0, 0x07, 0x05, 0x1F}), "2000/05/31",
         bytes({0xD0, 0x07, 0x05, 0x1F, 0, 0, 0, 0, '+', 0, 0})},
        {"11,8", bytes({0xD0, 0x07, 0x05}), "D00705", std::nullopt}, // too short for a date
        {"11,8", "", "", ""},
        {"12", bytes({10, 1, 0, 0, 255, 255, 0, 0}), "10.1.0.0/255.255.0.0", bytes({10, 1, 0, 0, 255, 255, 0, 0})},
        {"12", bytes({10, 1, 0}), "10.1.0", bytes({10, 1, 0, 0, 0, 0, 0, 0})},
        {"13", "8640000", "24:0:0", "8640000"},
        {"13", "123456", "0:20:34", "123400"},
        {"13", "", "", ""},
        {"15", "-1", "4294967295", "4294967295"},
        {"15", "3000000000", "3000000000", "3000000000"},
        {"15", "", "0", "0"},
        {"16,A(01) B(02)", bytes({0x01, 0x02}), "A,B", bytes({0x01, 0x02})},
        {"16,A(01) B(02)", bytes({0x02, 0x03}), "B,", bytes({0x02})},
        {"16", bytes({0x01}), "", ""},
        {"17,6", mac, "00-11-22-AA-BB-CC", mac},
        {"17", mac, "00-11-22-AA-BB-CC", mac},
        {"25", dateAndTime, "2/1/2000 , 13:5:9 ", dateAndTime},
        {"25", bytes({0x07, 0xD0, 0x01, 0x02, 0x0D, 0x05, 0x09}), "07D001020D0509", std::nullopt}, // too short
        {"2,up(1),down(2)", "1", "up", "1"},
        {"2,1,10", "5", "5", "5"},
        {"14,32", "a text", "a text", "a text"},
        {"3", bytes({0xF0}), bytes({0xF0}), bytes({0xF0})},
        {"6", "1.3.6.1", "1.3.6.1", "1.3.6.1"},
        {"64", "10.0.0.1", "10.0.0.1", "10.0.0.1"},
        {"65", "4294967295", "4294967295", "4294967295"},
        {"66", "12", "12", "12"},
        {"67", "8640000", "8640000", "8640000"},
        {"69", "0a:01", "0a:01", "0a:01"},
        {"70", "18446744073709551615", "18446744073709551615", "18446744073709551615"},
        {"71", "7", "7", "7"},
        {"99", bytes({1, 2}), bytes({1, 2}), bytes({1, 2})},
    };
    QStringList entries;
    for (size_t i = 0; i < cases.size(); ++i)
        entries << QStringLiteral("v%1=1.3.6.1.4.1.32473.9.%1.0 W %2").arg(i).arg(cases[i].fields);
    ASSERT_NO_FATAL_FAILURE(writeDictionary(entries));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString name = QStringLiteral("v%1").arg(i);
        SCOPED_TRACE(std::string("type ") + c.fields + " wire " + hexDump(c.wire).toStdString());
        QString value = c.wire;
        FormatObjectValue(name, value);
        EXPECT_EQ(value, c.display);
        if (c.parsed) {
            ParseObjectValue(name, value);
            EXPECT_EQ(hexDump(value), hexDump(*c.parsed));
        }
    }
    EXPECT_TRUE(told.texts().isEmpty());
}

TEST_F(Dictionary, SetConversionsFromTypedText)
{
    struct Case
    {
        const char *fields;
        QString text;
        QString wire;
    };
    const QString mac = bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    const std::vector<Case> cases = {
        {"10,2", "A0B", bytes({0x0A, 0x0B})},
        {"10", "abc", bytes({0x0A, 0xBC})},
        {"13", "300:0:0", "108000000"},
        {"13", "1:2:3", "372300"},
        // Hours the edit lets through but no tick count holds: wraps (low 32 bits exact), never traps.
        {"13", "100000000000000:0:1", "-893488147419103132"},
        {"17,6", "00:11:22:33:44:55", mac},
        {"17,6", "00-11-22-33-44-55", mac},
        {"17,6", "001122334455", mac},
        {"16,A(01) B(02)", " A , B ", bytes({0x01, 0x02})},
        {"16,A(01) B(02)", "B,C", bytes({0x02})},
        {"4", "1..2", bytes({1, 0, 2})},
        {"4", "300.-1.x", bytes({44, 255, 0})},
        {"11,8", "2000/5/31", bytes({0xD0, 0x07, 5, 31, 0, 0, 0, 0})},
        {"11,20", "2000/5/31", bytes({0xD0, 0x07, 5, 31, 0, 0, 0, 0, '+', 0, 0})},
        {"12", "192.168.0.0/255.255.0.0", bytes({192, 168, 0, 0, 255, 255, 0, 0})},
        {"25", "31/12/1999 , 23:59:58 ", bytes({0x07, 0xCF, 12, 31, 23, 59, 58, 0})},
        {"2,up(1),down(2)", "down", "2"},
        {"2,up(1),down(2)", "Down", "Down"},
    };
    QStringList entries;
    for (size_t i = 0; i < cases.size(); ++i)
        entries << QStringLiteral("s%1=1.3.6.1.4.1.32473.8.%1.0 W %2").arg(i).arg(cases[i].fields);
    ASSERT_NO_FATAL_FAILURE(writeDictionary(entries));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string("type ") + c.fields + " text " + c.text.toStdString());
        QString value = c.text;
        ParseObjectValue(QStringLiteral("s%1").arg(i), value);
        EXPECT_EQ(hexDump(value), hexDump(c.wire));
    }
}

TEST(ValueHelpers, AddressChecks)
{
    const char *valid[] = {"10.0.0.0", "1.2.3.0", "0.0.0.0", "192.168.1.1", "255.255.255.255", "010.1.1.1"};
    const char *invalid[] = {"1.2.3.256", "1.2.3.0x", "1.2.3", "", "...1", "-5.1.1.1", "1.2.3.4xyz",
                             "1.2.3.4 ", " 1.2.3.4", "1.2.3.4.5", "1.2..4", "1.2.3.", "+1.2.3.4", "1.2.3.99999999999",
                             // More than three digits in a field, as the engine refuses them too.
                             "0001.2.3.4", "1.2.3.0004"};
    for (const char *t : valid) {
        EXPECT_EQ(CheckIpAddress(t), 0) << t;
        EXPECT_EQ(CheckOptionalIpAddress(t), 0) << t;
        EXPECT_EQ(IsDottedQuad(t), 1) << t;
    }
    for (const char *t : invalid) {
        EXPECT_EQ(CheckIpAddress(t), -1) << t;
        EXPECT_EQ(IsDottedQuad(t), 0) << t;
        EXPECT_EQ(CheckOptionalIpAddress(t), *t ? -1 : 0) << t;
    }

    EXPECT_EQ(IsHexText(""), 1);
    EXPECT_EQ(IsHexText("0a:FF:9"), 1);
    EXPECT_EQ(IsHexText("0g"), 0);
    EXPECT_EQ(IsHexText("0a-ff"), 0);
    EXPECT_EQ(IsMacAddressText("00:11:22:aa:BB:c"), 1);
    EXPECT_EQ(IsMacAddressText("00:11:22:33:44"), 0);
    EXPECT_EQ(IsMacAddressText("00:11:22:33:44:55:"), 0);
    EXPECT_EQ(IsMacAddressText("00:11::33:44:55"), 0);
    EXPECT_EQ(IsMacAddressText("00-11-22-33-44-55"), 0);

    QString text, octets;
    OctetsToIpText(bytes({192, 168, 0, 1}), text);
    EXPECT_EQ(text, "192.168.0.1");
    OctetsToIpText(bytes({1, 2, 3}), text);
    EXPECT_EQ(text, "");
    IpTextToOctets("10.0.0.255", octets);
    EXPECT_EQ(octets, bytes({10, 0, 0, 255}));
    IpTextToOctets("10.0.0.256", octets);
    EXPECT_EQ(octets, "");
}

TEST(ValueHelpers, UpstreamIndex)
{
    struct Case
    {
        int slot, channel, index;
    };
    const std::vector<Case> roundTrips = {{1, 1, 6}, {1, 4, 9}, {2, 1, 10}, {3, 2, 15}, {3, 4, 17}, {12, 3, 52}};
    for (const Case &c : roundTrips) {
        EXPECT_EQ(UpstreamIndexFromSlotChannel(c.slot, c.channel), c.index);
        EXPECT_EQ(SlotFromUpstreamIndex(c.index), c.slot) << c.index;
        EXPECT_EQ(ChannelFromUpstreamIndex(c.index), c.channel) << c.index;
    }
    EXPECT_EQ(UpstreamIndexFromSlotChannel(0, -1), 5); // slot at least 1, channel at least 0
    EXPECT_EQ(UpstreamIndexFromSlotChannel(-3, 2), 7);
}

TEST(ValueHelpers, OctetsDatesAndHex)
{
    QString s;
    const unsigned char raw[] = {0, 1, 0, 255};
    // Writes every octet, zeros included, one character each, so the Latin-1 bytes equal the raw
    // array; a count of 0 gives an empty string.
    SetStringBytes(s, raw, 4);
    EXPECT_EQ(s, bytes({0, 1, 0, 255}));
    EXPECT_EQ(s.toLatin1(), QByteArray("\x00\x01\x00\xff", 4));
    SetStringBytes(s, raw, 0);
    EXPECT_TRUE(s.isEmpty());

    QString t;
    OctetsToDotted(bytes({0, 200, 255}), t);
    EXPECT_EQ(t, "0.200.255");
    OctetsToDotted("", t);
    EXPECT_EQ(t, "");
    DottedToOctets("", t);
    EXPECT_TRUE(t.isEmpty());

    // HexToInt stops at the first character that is not a hex digit, so "12G4" gives 0x12, and an
    // empty text gives 0.
    EXPECT_EQ(HexToInt("1aF"), 0x1AF);
    EXPECT_EQ(HexToInt("12G4"), 0x12);
    EXPECT_EQ(HexToInt(""), 0);

    // FormatDateAndTime takes hex text, skips spaces, and shows any field the text is too short
    // for as 0, so even an empty text prints every field.
    const std::pair<const char *, const char *> dates[] = {
        {"", "0/0/0 , 0:0:0 "},
        {"07D001020D0509002B0000", "2/1/2000 , 13:5:9 "},
        {"  07D0 0C 1F 17 3B 3A", "31/12/2000 , 23:59:58 "},
        {"07D0", "0/0/2000 , 0:0:0 "},
    };
    for (auto [hex, display] : dates) {
        FormatDateAndTime(hex, t);
        EXPECT_EQ(t, display) << hex;
    }
}

} // namespace
