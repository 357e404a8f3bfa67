// Table definitions of the settings file: the grammar, its syntax errors, the name(value) lists,
// the shown columns, and the codec between index cells and OID instances.
#include "snmpui/tabledef.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>

namespace {

// Dictionary written beside the settings text: each line is name=OID, a letter, then a type with
// an optional size or name(value) labels. The tests below show the types at work: name (14) gets a
// length prefix, fixedName (14,4) and mac (10,6) have a fixed size and no prefix, hexKey (10)
// takes pairs of hex digits, host (64) is copied as a dotted value, and ifType's labels map
// softwareLoopback to 24.
const QByteArray kDictionary = "[Object-Id]\n"
                               "ifIndex=1.3.6.1.2.1.2.2.1.1.0 R 2\n"
                               "ifDescr=1.3.6.1.2.1.2.2.1.2.0 R 14\n"
                               "ifType=1.3.6.1.2.1.2.2.1.3.0 R 2,other(1),ethernetCsmacd(6),softwareLoopback(24)\n"
                               "ifAdminStatus=1.3.6.1.2.1.2.2.1.7.0 W 2,up(1),down(2)\n"
                               "name=1.3.6.1.4.1.32473.99.30.1.1.0 I 14\n"
                               "fixedName=1.3.6.1.4.1.32473.99.30.1.2.0 I 14,4\n"
                               "hexKey=1.3.6.1.4.1.32473.99.30.1.3.0 I 10\n"
                               "mac=1.3.6.1.4.1.32473.99.30.1.4.0 I 10,6\n"
                               "host=1.3.6.1.4.1.32473.99.30.1.5.0 I 64\n"
                               "oidKey=1.3.6.1.4.1.32473.99.30.1.6.0 I 6\n";

// Fixture writing settings for control 100. In Tab, 100X1 adds a second set indexed by ifType,
// 100I and 100D fill m_create and m_delete, and 100H, 100ALIGN and 100WIDTH give the shown
// columns. Bad holds a further set with a fixed value in its braces, which makes any load of that
// section fail.
class TableDef : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        useProgramFolder("[Tab]\n"
                         "100X1={ifType} ifDescr ; joined\n"
                         "100I=ifAdminStatus(1)\n"
                         "100D=Before(200) ifAdminStatus(2)\n"
                         "100H=Index,Description,Type\n"
                         "100ALIGN=RIGHT,right\n"
                         "100WIDTH=50\n"
                         "[Bad]\n"
                         "100X1={ifType(5)} ifDescr\n"
                         "100H=A\n",
                         kDictionary);
    }
};

// A failed load must show exactly one message box with the fixed text and a stop icon, and leave
// m_columns empty. Spaces inside the braces are accepted; no braces, empty braces, an unclosed
// parenthesis or a space after it are rejected.
TEST_F(TableDef, SyntaxErrorsShowString15AndLeaveTheDefinitionUnloaded)
{
    const struct
    {
        const char *section;
        const char *text;
        bool loaded;
    } cases[] = {
        {"Tab", "{ifIndex}", true},
        {"Tab", "{ a  b } ifDescr", true},
        {"Tab", "ifIndex ifDescr", false},
        {"Tab", "{}", false},
        {"Tab", "{ifIndex(}", false},
        {"Tab", "{ifIndex( 5)}", false},
        {"Tab", "{ifIndex} ifDescr ifType(", false},
        {"Bad", "{ifIndex} ifDescr", false}, // a fixed value in a further set
    };
    for (const auto &c : cases) {
        // Boxes from the previous case are cleared so each case counts only its own.
        clearRecordedMessageBoxes();
        CTableDefinition def;
        QString text = QString::fromLatin1(c.text);
        // The last argument is true, as in the column test, so an empty m_columns after a failure
        // shows the column keys were not read.
        EXPECT_EQ(def.Load(QString::fromLatin1(c.section), 100, text, true), c.loaded) << c.text;
        const auto boxes = recordedMessageBoxes();
        if (c.loaded) {
            EXPECT_TRUE(boxes.isEmpty()) << c.text;
        } else {
            ASSERT_EQ(boxes.size(), 1) << c.text;
            EXPECT_EQ(boxes[0].text, "Syntax error in definition of control in the ini file");
            EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONSTOP);
            EXPECT_TRUE(def.m_columns.isEmpty()) << "columns are not read after an error";
        }
    }
}

// Names inside the braces are the index; plain names after it are columns, whether a comma or a
// space separates them; a name with a value in parentheses becomes a filter instead. The D pairs
// keep their written order, and m_post stays empty because Tab has no P key.
TEST_F(TableDef, ReadsSetsFiltersPairsAndColumns)
{
    CTableDefinition def;
    QString text = QStringLiteral("{ifIndex} ifDescr, ifType ifAdminStatus(1)");
    ASSERT_TRUE(def.Load(QStringLiteral("Tab"), 100, text, true));
    ASSERT_EQ(def.m_sets.size(), 2u);
    EXPECT_EQ(def.m_sets[0].m_indexObjects, QStringList{"ifIndex"});
    EXPECT_EQ(def.m_sets[0].m_columnObjects, (QStringList{"ifDescr", "ifType"}));
    EXPECT_EQ(def.m_filters.names, QStringList{"ifAdminStatus"});
    EXPECT_EQ(def.m_filters.values, QStringList{"1"});
    EXPECT_EQ(def.m_sets[1].m_indexObjects, QStringList{"ifType"});
    EXPECT_EQ(def.m_delete.names, (QStringList{"Before", "ifAdminStatus"}));
    EXPECT_EQ(def.m_delete.values, (QStringList{"200", "2"}));
    EXPECT_EQ(def.m_create.names, QStringList{"ifAdminStatus"});
    EXPECT_TRUE(def.m_post.isEmpty());
    ASSERT_EQ(def.m_columns.size(), 3);
    EXPECT_EQ(def.m_columns[0].width, 50);
    // The single WIDTH value applies to the first column only; the others get 75.
    EXPECT_EQ(def.m_columns[1].width, 75);
    EXPECT_EQ(def.m_columns[2].width, 75);
    EXPECT_EQ(def.m_columns[0].align, ColumnAlign::Right);
    EXPECT_EQ(def.m_columns[1].align, ColumnAlign::Left); // "right" in lower case
    // An empty entry ends the header list, so B after it is not counted.
    EXPECT_EQ(CTableDefinition::ParseColumns("A,,B", "", "").size(), 1);
}

// An integer value stays as written, dotted parts included; a string gets its length, then
// character codes. The hex digits a0b are paired from the right as 0a and 0b, giving length 2,
// then 10 and 11.
TEST_F(TableDef, FixedValuesAreEncodedByType)
{
    EXPECT_EQ(CTableDefinition::EncodeFixedValue("ifIndex", "5"), ".5");
    EXPECT_EQ(CTableDefinition::EncodeFixedValue("ifIndex", "1.3"), ".1.3");
    EXPECT_EQ(CTableDefinition::EncodeFixedValue("name", "abc"), ".3.97.98.99");
    EXPECT_EQ(CTableDefinition::EncodeFixedValue("hexKey", "a0b"), ".2.10.11");
}

// The name cell holds the escapes \t and \\, which become bytes 9 and 92, so four bytes follow the
// length. The mac cell is 12 upper-case hex digits and decodes back in that case.
TEST_F(TableDef, RowInstancesAndIndexCellsRoundTrip)
{
    const CIndexCodecFlags flags;
    const struct
    {
        const char *index;
        QString cell;
        QString instance;
    } cases[] = {
        {"ifIndex", "7", ".7"},
        {"name", "eth0", ".4.101.116.104.48"},
        {"name", "a\\tb\\\\", ".4.97.9.98.92"},
        {"fixedName", "abcd", ".97.98.99.100"},
        {"mac", "0011AABBCCDD", ".0.17.170.187.204.221"},
        {"hexKey", "0A0B", ".2.10.11"},
        {"host", "10.0.0.5", ".10.0.0.5"},
        {"ifType", "softwareLoopback", ".24"},
    };
    for (const auto &c : cases) {
        CTableDefinition def;
        QString text = QStringLiteral("{%1} ifDescr").arg(QLatin1String(c.index));
        ASSERT_TRUE(def.Load(QStringLiteral("Tab"), 100, text, false));
        // Only the first tab-separated cell is the index; the codec ignores the rest of the row.
        const QString row = c.cell + QStringLiteral("\tsome text");
        EXPECT_EQ(def.RowInstance(row, flags), c.instance) << c.index;
        EXPECT_EQ(def.DecodeInstance(c.instance, flags), c.cell) << c.index;
    }
}

// Both index cells must give parts: an empty or non-numeric first cell, a three-part address, a
// negative number or a missing second cell gives no instance. A full row joins both parts as
// .3.10.0.0.1.
TEST_F(TableDef, CellsThatGiveNoInstance)
{
    CTableDefinition def;
    QString text = QStringLiteral("{ifIndex host} ifDescr");
    ASSERT_TRUE(def.Load(QStringLiteral("Tab"), 100, text, false));
    const CIndexCodecFlags flags;
    for (const QString &row : {QStringLiteral("\t10.0.0.1"), QStringLiteral("x\t10.0.0.1"),
                              QStringLiteral("3\t10.0.0"), QStringLiteral("-3\t10.0.0.1"), QStringLiteral("3")})
        EXPECT_EQ(def.RowInstance(row, flags), QString()) << row.toStdString();
    EXPECT_EQ(def.RowInstance(QStringLiteral("3\t10.0.0.1"), flags), ".3.10.0.0.1");

    CIndexCodecFlags raw;
    raw.formatIntegerIndex = false;
    raw.convertIndexOnEncode = false;
    QString typed = QStringLiteral("{ifType} ifDescr");
    // The same object is loaded again, now indexed by ifType.
    ASSERT_TRUE(def.Load(QStringLiteral("Tab"), 100, typed, false));
    EXPECT_EQ(def.DecodeInstance(QStringLiteral(".24"), flags), "softwareLoopback");
    // Without formatting, the raw number comes back; without conversion, a label cell gives no
    // instance.
    EXPECT_EQ(def.DecodeInstance(QStringLiteral(".24"), raw), "24");
    EXPECT_EQ(def.RowInstance(QStringLiteral("softwareLoopback"), raw), QString());
}

// Tab, CR, LF, NUL and backslash become two-character escapes, so a cell never holds the tab that
// separates cells, and unescaping restores every byte.
TEST_F(TableDef, EscapedCellsKeepEveryByte)
{
    const QString raw = QStringLiteral("a\tb\rc\nd") + QChar(0) + QStringLiteral("e\\f");
    const QString shown = CTableDefinition::EscapeCell(raw);
    EXPECT_FALSE(shown.contains(u'\t'));
    EXPECT_EQ(shown, QStringLiteral("a\\tb\\rc\\nd\\0e\\\\f"));
    EXPECT_EQ(CTableDefinition::UnescapeCell(shown), raw);
    // A backslash before a character with no escape meaning is kept as written.
    EXPECT_EQ(CTableDefinition::UnescapeCell(QStringLiteral("x\\q")), QStringLiteral("x\\q"));
}

} // namespace
