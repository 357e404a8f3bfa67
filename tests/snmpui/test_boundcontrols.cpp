// The validating edit and the controls bound to one MIB object, without a device.
#include "comm/snmpreq.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "snmpui/noticeboxes.h"
#include "snmpui/parsededit.h"
#include "snmpui/snmpbtn.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmpedit.h"
#include "snmpui/snmpsoc.h"
#include "snmpui/wndstyle.h"
#include "support/programfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Fixture for tests that expect message boxes. Engine notices open real boxes, each box is
// answered IDOK, and the record starts empty. TearDown removes the responder so no later fixture
// inherits it.
class Boxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's notices open their boxes, as in the console.
        ShowSnmpNoticesInBoxes();
        // Each box is answered IDOK at once, so no test ever blocks on a modal dialog.
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        // The box counts checked below assume this test's boxes only.
        clearRecordedMessageBoxes();
    }
    void TearDown() override { setMessageBoxResponder({}); }
};

// ---- Whole-text check ---------------------------------------------------------------------------

ParsedEditRules rules(quint16 style, qint64 min = 0, qint64 max = 0, int minLength = 0, int maxLength = -1)
{
    // With the defaults, minimum and maximum are both 0 and maxLength is -1. The table below shows
    // that 0..0 does not limit the value ("99999" passes) and that -1 does not limit the length,
    // while a maxLength of 0 refuses even "a".
    ParsedEditRules r;
    r.style = style;
    r.minimum = min;
    r.maximum = max;
    r.minLength = minLength;
    r.maxLength = maxLength;
    return r;
}

// Checks CheckParsedText on whole strings, without any window. Each row gives the expected
// message, and on failure also the index of the highlighted character and the quiet flag.
TEST(ParsedEditCheck, WholeTextByStyle)
{
    const QString range = QStringLiteral("Range for the field is between 0 & 100");
    const QString mac = QStringLiteral("Please enter MAC address in XX-XX-XX-XX-XX format.");
    const QString asn = QStringLiteral("Invalid ASN.1 field");
    struct Case
    {
        ParsedEditRules rules;
        QString text;
        // The verdict's ok must agree with this message being empty.
        QString message; // empty: passes
        // Index of the character the edit would highlight. It stays -1 when the failure is about
        // the whole text.
        int badChar = -1;
        // Set only by the MAC rows. Validate keeps the selection as it is for these (see
        // ValidateShowsTheProblemAndMarksIt).
        bool quiet = false;
    };
    // Worked wrap cases: 4294967396 is 2^32 + 100, so a 32-bit read would see 100 and pass.
    // 18446744073709551640 is 2^64 + 24, so the hour is still refused. The -5..4294967295 row
    // shows that a bound above the 32-bit signed range is kept.
    const std::vector<Case> cases = {
        {rules(PES_NUMBERS, 0, 100), "150", range},
        {rules(PES_NUMBERS, 0, 100), "100", ""},
        {rules(PES_NUMBERS, 0, 100), "0", ""},
        {rules(PES_NUMBERS, 0, 0), "99999", ""},
        // Numbers that wrap around in 32 bits, or do not fit 64, are out of range.
        {rules(PES_NUMBERS, 0, 100), "4294967396", range},
        {rules(PES_NUMBERS, 0, 100), "99999999999999999999999", range},
        {rules(PES_NUMBERS, -5, 4294967295LL), "4294967295", ""},
        {rules(PES_ALL, 0, 0, 1), "", "Please enter at least 1 character(s)"},
        {rules(PES_NUMBERS, 0, 100, 3), "12", "Please enter at least 3 character(s)"},
        // The maximum length holds for the whole text, however it got there.
        {rules(PES_ALL, 0, 0, 0, 6), "abcdef", ""},
        {rules(PES_ALL, 0, 0, 0, 6), "abcdefg", "Please enter at most 6 character(s)"},
        {rules(PES_ALL, 0, 0, 0, 0), "a", "Please enter at most 0 character(s)"},
        {rules(PES_MAC, 0, 0, 0, 17), "00-11-22-33-44-55-66", "Please enter at most 17 character(s)"},
        {rules(PES_NUMBERS), "1234x6", "Please check highlighted character", 4},
        {rules(PES_LETTERS), "abc1", "Please check highlighted character", 3},
        {rules(PES_ALNUM), "ab-1", "Please check highlighted character", 2},
        {rules(PES_HEX), "0aFg", "Please check highlighted character", 3},
        // The whole text is checked, however long it is.
        {rules(PES_NUMBERS), QString(220, u'1') + "x", "Please check highlighted character", 220},
        {rules(PES_NETADDR), "ab:cd", ""},
        {rules(PES_NETADDR), "a:b:c", "Invalid Network Address"},
        {rules(PES_IPADDR), "192.168.1.1", ""},
        {rules(PES_IPADDR), "10.0.0.0", ""},
        {rules(PES_IPADDR), "1.2.3.256", "Invalid IP Address"},
        {rules(PES_IPADDR), "1.2.3", "Invalid IP Address"},
        // The engine would refuse it: the edit does too.
        {rules(PES_IPADDR), "0001.2.3.4", "Invalid IP Address"},
        {rules(PES_DATETIME), "2001/01/01 12:00:00", ""},
        {rules(PES_DATETIME), "2001/01/01 12:00:00:5", ""},
        {rules(PES_DATETIME), "2001/01/01 12:00", "Invalid date-time field"},
        {rules(PES_DATE), "2001/12/31", ""},
        {rules(PES_DATE), "2001/13/01", "Month must be between 1-12"},
        {rules(PES_DATE), "1899/12/31", "Year must be between 1900 & 3000"},
        {rules(PES_DATE), "2001/12", "Invalid date field"},
        {rules(PES_DATE), "2001/12/32", "Date must be between 1-31"},
        {rules(PES_DATE), "2001/12/0", "Date must be between 1-31"},
        // Days the month does not have.
        {rules(PES_DATE), "2001/02/29", "Date must be between 1-28"},
        {rules(PES_DATE), "2001/04/31", "Date must be between 1-30"},
        {rules(PES_DATE), "2000/02/29", ""},
        {rules(PES_TIME), "23:59:59", ""},
        {rules(PES_TIME), "24:00:00", "Hour must be between 0-23"},
        {rules(PES_TIME), "12:00", "Invalid time field!. Please enter the value in HH:MM:SS format."},
        {rules(PES_TIME), "12:60:00", "Minute must be between 0-59"},
        {rules(PES_TIME), "12:00:60", "Seconds must be between 0-59"},
        {rules(PES_TIME), "18446744073709551640:00:00", "Hour must be between 0-23"},
        {rules(PES_DOTTED), "1.3.6.1", ""},
        {rules(PES_DOTTED), ".1.3", asn},
        {rules(PES_DOTTED), "1.3.", asn},
        {rules(PES_DOTTED), "1..3", asn},
        {rules(PES_MAC), "00-1a-22-33-44-FF", ""},
        {rules(PES_MAC), "00112-33-44-55-66", mac, -1, true},
        {rules(PES_MAC), "00-11-22-33-44", mac, -1, true},
        // Five '-' in the wrong places are no six pairs.
        {rules(PES_MAC), "0-011-22-33-44-55", mac, -1, true},
        {rules(PES_ALL), "anything at all !", ""},
        // A signed number: a '-' leads it, nowhere else, and not alone; the range holds.
        {rules(PES_SIGNED), "-30", ""},
        {rules(PES_SIGNED), "30", ""},
        {rules(PES_SIGNED), "3-0", "Please check highlighted character", 1},
        {rules(PES_SIGNED), "--3", "Please check highlighted character", 1},
        {rules(PES_SIGNED), "-", "Please check highlighted character", 0},
        {rules(PES_SIGNED), "-3x", "Please check highlighted character", 2},
        {rules(PES_SIGNED, -30, 30), "-31", "Range for the field is between -30 & 30"},
        {rules(PES_SIGNED, -30, 30), "-30", ""},
    };
    for (const Case &c : cases) {
        // Names the text and style in any failure message, since one test runs every row.
        SCOPED_TRACE(c.text.toStdString() + " style " + std::to_string(c.rules.style));
        const ParsedEditVerdict v = CheckParsedText(c.rules, c.text);
        EXPECT_EQ(v.ok, c.message.isEmpty());
        EXPECT_EQ(v.message, c.message);
        // badChar and quiet are only compared on failure; the table gives no values for a passing
        // verdict.
        if (!v.ok) {
            EXPECT_EQ(v.badChar, c.badChar);
            EXPECT_EQ(v.quiet, c.quiet);
        }
    }
}

// ---- Typing, spinning, validating in a window ---------------------------------------------------

class ParsedEditWindow : public Boxes
{
protected:
    // Builds an unrestricted (PES_ALL) edit in a shown dialog and gives its line edit the focus,
    // so QTest key clicks reach the edit's key filter.
    void SetUp() override
    {
        Boxes::SetUp();
        // A failed ASSERT ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(edit.Create(PES_ALL | WS_VISIBLE, QRect(0, 0, 120, 20), &dialog, 1001));
        dialog.show();
        line = edit.Edit();
        line->setFocus();
    }
    // Declared before the edit, the dialog is destroyed after it, because members are destroyed in
    // reverse order.
    QDialog dialog;
    CParsedEdit edit;
    QLineEdit *line = nullptr;
};

TEST_F(ParsedEditWindow, KeysBeyondTheMaximumLengthAreRefused)
{
    // With a limit of 4, the fifth key of "abcde" is refused and raises exactly one box.
    edit.SetMaxLength(4);
    QTest::keyClicks(line, "abcde");
    EXPECT_EQ(line->text(), "abcd");
    EXPECT_EQ(boxTexts(), QStringList{loadString(26)});

    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(line->text(), "abc");
    QTest::keyClicks(line, "d");
    // Selects "bc" of "abcd". The typed 'x' replaces two characters with one, giving "axd" within
    // the limit, so no second box appears.
    line->setSelection(1, 2);
    QTest::keyClicks(line, "x");
    EXPECT_EQ(line->text(), "axd");
    EXPECT_EQ(recordedMessageBoxes().size(), 1);
}

TEST_F(ParsedEditWindow, KeysOutsideTheStyleAreRefused)
{
    // 'a' is refused in a numbers field, so "1a2" becomes "12" with one box.
    edit.SetParseStyle(PES_NUMBERS);
    QTest::keyClicks(line, "1a2");
    EXPECT_EQ(line->text(), "12");
    EXPECT_EQ(boxTexts(), QStringList{loadString(26)});

    // Delete is an editing key, not a character, though the keyboard gives it the text DEL.
    line->setCursorPosition(0);
    // The event carries the text 0x7F. With the cursor at 0 it must still delete the '1' and not
    // be refused as a character.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QApplication::sendEvent(line, &del);
    EXPECT_EQ(line->text(), "2");
    EXPECT_EQ(recordedMessageBoxes().size(), 1);

    // A read-only field drops the key without a word.
    clearRecordedMessageBoxes();
    // In read-only mode the key changes nothing and shows no box.
    line->setReadOnly(true);
    QTest::keyClicks(line, "b");
    EXPECT_EQ(line->text(), "2");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A signed field takes one '-', in front of its number.
TEST_F(ParsedEditWindow, ASignedFieldTakesAMinusInFrontOnly)
{
    edit.SetParseStyle(PES_SIGNED);
    // The second '-' is refused because it would not lead the number, so "-3-0" becomes "-30".
    QTest::keyClicks(line, "-3-0");
    EXPECT_EQ(line->text(), "-30");
    EXPECT_EQ(boxTexts(), QStringList{loadString(26)});
    clearRecordedMessageBoxes();
    line->setCursorPosition(0);
    // A '-' typed before an existing leading '-' is refused as well, which would give two.
    QTest::keyClicks(line, "-");
    EXPECT_EQ(line->text(), "-30");
    EXPECT_EQ(recordedMessageBoxes().size(), 1);
    // Typed over a selected '-', it replaces it.
    clearRecordedMessageBoxes();
    // Selects "-3". The typed '-' replaces both characters, so the result "-0" has one leading '-'
    // and raises no box.
    line->setSelection(0, 2);
    QTest::keyClicks(line, "-");
    EXPECT_EQ(line->text(), "-0");
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(ParsedEditWindow, SpinStaysWithinItsRange)
{
    struct Case
    {
        QString text;
        int code;
        QString after;
        bool refused;
    };
    // The edit has no range of its own, yet spinning stops at 32767 upward and at 0 downward. Text
    // that is not a number is not stepped. Each refusal shows one box and leaves the text
    // unchanged.
    const std::vector<Case> cases = {
        {"5", SB_LINEUP, "6", false},
        {"5", SB_LINEDOWN, "4", false},
        {"32767", SB_LINEUP, "32767", true},
        {"0", SB_LINEDOWN, "0", true},
        {"abc", SB_LINEUP, "abc", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        clearRecordedMessageBoxes();
        line->setText(c.text);
        // OnVScroll is called directly with a scroll code, so no spin control is needed.
        edit.OnVScroll(c.code);
        EXPECT_EQ(line->text(), c.after);
        EXPECT_EQ(recordedMessageBoxes().size(), c.refused ? 1 : 0);
        // The whole text ends up selected after each step, and after a refusal too.
        EXPECT_EQ(line->selectedText(), c.after);
        // A stepped number is the operator's change and must reach the next Set.
        EXPECT_EQ(line->isModified(), !c.refused);
    }
}

TEST_F(ParsedEditWindow, ValidateShowsTheProblemAndMarksIt)
{
    // For a bad character, Validate selects just that character (index 4 of "1234x6"), shows one
    // exclamation box and leaves the text as it is.
    edit.SetParseStyle(PES_NUMBERS);
    line->setText("1234x6");
    line->deselect();
    EXPECT_FALSE(edit.Validate());
    EXPECT_EQ(line->selectedText(), "x");
    EXPECT_EQ(line->selectionStart(), 4);
    ASSERT_EQ(recordedMessageBoxes().size(), 1);
    EXPECT_EQ(recordedMessageBoxes()[0].text, "Please check highlighted character");
    EXPECT_EQ(recordedMessageBoxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(line->text(), "1234x6");

    clearRecordedMessageBoxes();
    // A range failure has no single character to blame, so the whole text "150" is selected
    // instead.
    edit.SetRange(0, 100);
    line->setText("150");
    EXPECT_FALSE(edit.Validate());
    EXPECT_EQ(line->selectedText(), "150");
    EXPECT_EQ(boxTexts(), QStringList{"Range for the field is between 0 & 100"});

    // A MAC failure only explains itself: the selection stays as it was.
    clearRecordedMessageBoxes();
    edit.SetParseStyle(PES_MAC);
    line->setText("00-11-22-33-44");
    line->setCursorPosition(2);
    EXPECT_FALSE(edit.Validate());
    EXPECT_FALSE(line->hasSelectedText());
    EXPECT_EQ(boxTexts(), QStringList{"Please enter MAC address in XX-XX-XX-XX-XX format."});
}

// ---- Bound controls -----------------------------------------------------------------------------

// A dictionary in a fresh folder, and a request owner that never sends anything.
class Bound : public Boxes, public CSnmpRequestOwner
{
protected:
    // Each test gets a temporary program folder with tracing off and its own dictionary.
    // profilePath is pointed at this INI, so the engine reads these object definitions.
    void SetUp() override
    {
        Boxes::SetUp();
        dir.write("TOVAPP.INI", "[Trace]\nTraceLevel=0\n");
        dir.write("OID.INI", "[Object-Id]\n"
                             "macAddr=1.3.6.1.4.1.32473.9.1.0 W 17,6\n"
                             "percent=1.3.6.1.4.1.32473.9.2.0 W 2,0,100\n"
                             "mandatoryText=1.3.6.1.4.1.32473.9.3.0 M 14,8\n"
                             "adminState=1.3.6.1.4.1.32473.9.4.0 W 2,enabled(1),disabled(2)\n"
                             "flags=1.3.6.1.4.1.32473.9.5.0 W 2\n"
                             "mode=1.3.6.1.4.1.32473.9.6.0 W 2,off(0),low(1),high(2),low(3)\n"
                             "fixedMode=1.3.6.1.4.1.32473.9.6.0 M 2,off(0),low(1)\n"
                             "readOnly=1.3.6.1.4.1.32473.9.7.0 R 14\n"
                             "notFetched=1.3.6.1.4.1.32473.9.8.0 I 14\n"
                             "names=1.3.6.1.4.1.32473.9.9.1.1.0 R 14\n");
        appState().profilePath = dir.file("TOVAPP.INI");
    }
    // Requests are only built and counted here, never sent, so a fixed loopback target and
    // community are enough.
    QString GetTargetAddress() const override { return QStringLiteral("127.0.0.1"); }
    QString GetTargetCommunity() const override { return QStringLiteral("private"); }
    // At most three bindings go into any request below, which stays under this cap of 10.
    int GetMaxVarbinds() const override { return 10; }

    template <class T>
    T *add(int id, bool groupStart = false)
    {
        // Each control is a child of the dialog and is found by its id.
        auto *w = new T(&dialog);
        setControlId(w, id);
        // A group-start mark ends the previous group. The group of a bound button runs up to the
        // next such mark.
        if (groupStart)
            setGroupStart(w);
        return w;
    }

    // A new edit bound to the object, shown with the focus; null when it cannot be attached.
    QLineEdit *showBound(CSnmpEdit &edit, int id, const QString &object)
    {
        QLineEdit *line = add<QLineEdit>(id);
        // Returns null when Attach fails, so callers ASSERT_NE before using the line edit.
        if (!edit.Attach(line))
            return nullptr;
        edit.Bind(object);
        // Showing the dialog and focusing the line edit lets QTest's key clicks pass through the
        // bound edit's key filter.
        dialog.show();
        line->setFocus();
        return line;
    }

    TempDir dir;
    QDialog dialog;
};

TEST_F(Bound, EditTakesStyleRangeAndLengthsFromItsObject)
{
    struct Case
    {
        QString object;
        quint16 style;
        qint64 min, max;
        int maxLength, minLength;
    };
    // Worked lengths: a MAC of six pairs and five '-' takes 2*6+5 = 17 characters. percent's
    // maximum of 100 has three digits, so its length limit is 3. The M access letter gives
    // mandatoryText a minimum length of 1.
    const std::vector<Case> cases = {
        {"macAddr", PES_MAC, 0, 0, 17, 0},
        {"percent", PES_NUMBERS, 0, 100, 3, 0},
        {"mandatoryText", PES_ALL, 0, 0, 8, 1},
        // An INTEGER without a range may be below 0.
        {"flags", PES_SIGNED, 0, 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object.toStdString());
        // Each row binds a new edit, so no rules carry over from the previous row.
        CSnmpEdit edit;
        ASSERT_TRUE(edit.Attach(add<QLineEdit>(1000)));
        edit.Bind(c.object);
        EXPECT_EQ(edit.Rules().style, c.style);
        EXPECT_EQ(edit.Rules().minimum, c.min);
        EXPECT_EQ(edit.Rules().maximum, c.max);
        EXPECT_EQ(edit.Rules().maxLength, c.maxLength);
        EXPECT_EQ(edit.Rules().minLength, c.minLength);
    }
    // Binding by itself raises no box.
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    // A MAC address edit of six octets takes 17 characters and no more.
    CSnmpEdit mac;
    QLineEdit *line = showBound(mac, 1001, "macAddr");
    ASSERT_NE(line, nullptr);
    // The 18th character '6' is refused by the 17-character limit, leaving six pairs and one box.
    QTest::keyClicks(line, "00-11-22-33-44-556");
    EXPECT_EQ(line->text(), "00-11-22-33-44-55");
    EXPECT_EQ(boxTexts(), QStringList{loadString(26)});
}

TEST_F(Bound, APasteBeyondTheSizeIsRefusedByValidation)
{
    CSnmpEdit edit;
    QLineEdit *line = showBound(edit, 1000, "mandatoryText");
    ASSERT_NE(line, nullptr);
    // insert() bypasses the key filter. So 27 characters go in with no box, and only Validate
    // catches the 8-character limit.
    line->insert(QStringLiteral("twenty-seven characters!!!!")); // as a paste inserts, past the key filter
    ASSERT_EQ(line->text().size(), 27);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    EXPECT_FALSE(edit.Validate());
    EXPECT_EQ(boxTexts(), QStringList{"Please enter at most 8 character(s)"});

    clearRecordedMessageBoxes();
    // Exactly eight characters, the maximum, so Validate passes quietly.
    line->setText(QStringLiteral("eight ch"));
    EXPECT_TRUE(edit.Validate());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(Bound, CheckBoxGroupIsABitMask)
{
    // The group runs from a, its start, up to the group-start mark on next. So it holds a, b and
    // c, as bits 0, 1 and 2.
    auto *a = add<QCheckBox>(1010, true);
    auto *b = add<QCheckBox>(1011);
    auto *c = add<QCheckBox>(1012);
    auto *next = add<QCheckBox>(1013, true); // the next group
    CSnmpButton group;
    ASSERT_TRUE(group.Attach(a));
    group.Bind("flags");
    EXPECT_TRUE(a->isChecked()); // bound with the value 1
    // Binding sets the boxes without marking the group as changed.
    EXPECT_FALSE(group.GetModify());

    a->setChecked(true);
    // a (bit 0, value 1) and c (bit 2, value 4) give 1 + 4 = 5. SetValue(2) then checks only b.
    c->setChecked(true);
    EXPECT_EQ(group.GetValue(), 5);
    group.SetValue(2);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(c->isChecked());
    EXPECT_FALSE(next->isChecked());
    EXPECT_EQ(group.GetValue(), 2);
    EXPECT_EQ(group.GroupWindows().size(), 3);

    // A changed value makes the group modified; setting it modified-free takes it as the baseline.
    group.SetModify(false);
    EXPECT_FALSE(group.GetModify());
    // With 2 as the baseline, checking c makes the value 6, which differs, so the group counts as
    // modified.
    c->setChecked(true);
    EXPECT_TRUE(group.GetModify());
    // Clearing the flag takes 6 as the new baseline.
    group.SetModify(false);
    EXPECT_FALSE(group.GetModify());
}

TEST_F(Bound, RadioGroupIsNumberedFromOne)
{
    QList<QRadioButton *> radios;
    for (int i = 0; i < 4; ++i)
        radios << add<QRadioButton>(1020 + i, i == 0);
    // The radio type is set only on the first button, the one Attach receives.
    setButtonType(radios[0], BS_RADIOBUTTON);
    // This line edit starts a new group, so the radio group holds the four buttons. With none
    // checked, GetValue reads 4 + 1 = 5.
    add<QLineEdit>(1030, true);
    CSnmpButton group;
    ASSERT_TRUE(group.Attach(radios[0]));
    group.Bind("mode");
    EXPECT_TRUE(radios[0]->isChecked());

    radios[2]->setChecked(true);
    // Buttons count from 1, so the third button, radios[2], reads 3.
    EXPECT_EQ(group.GetValue(), 3);
    group.SetValue(1);
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_FALSE(radios[2]->isChecked());
    // A value below 1 leaves none checked, which reads as one past the last.
    group.SetValue(0);
    for (QRadioButton *r : radios)
        EXPECT_FALSE(r->isChecked());
    EXPECT_EQ(group.GetValue(), 5);
}

TEST_F(Bound, RadioGroupsOfOneWindowKeepTheirOwnChoice)
{
    // Two groups side by side in one window: a choice in one must not clear the other's.
    QList<QRadioButton *> first;
    QList<QRadioButton *> second;
    for (int i = 0; i < 3; ++i)
        first << add<QRadioButton>(1100 + i, i == 0);
    for (int i = 0; i < 3; ++i)
        second << add<QRadioButton>(1110 + i, i == 0);
    // All six buttons share the dialog as parent. Qt's auto-exclusivity would therefore treat them
    // as one set, and the bound groups must keep them apart.
    setButtonType(first[0], BS_RADIOBUTTON);
    setButtonType(second[0], BS_RADIOBUTTON);
    CSnmpButton a;
    CSnmpButton b;
    ASSERT_TRUE(a.Attach(first[0]));
    ASSERT_TRUE(b.Attach(second[0]));
    a.Bind("mode");
    b.Bind("mode");
    a.SetValue(2);
    b.SetValue(3);
    EXPECT_EQ(a.GetValue(), 2);
    EXPECT_EQ(b.GetValue(), 3);

    dialog.show();
    // A real click in the second group moves only b, to 1. a keeps its 2.
    QTest::mouseClick(second[0], Qt::LeftButton);
    EXPECT_EQ(b.GetValue(), 1);
    EXPECT_EQ(a.GetValue(), 2);
    // Within a group the operator's click still moves the choice.
    QTest::mouseClick(first[2], Qt::LeftButton);
    EXPECT_EQ(a.GetValue(), 3);
    EXPECT_FALSE(first[1]->isChecked());
    EXPECT_EQ(b.GetValue(), 1);
}

TEST_F(Bound, SingleCheckBoxUsesEnabledAndDisabled)
{
    auto *box = add<QCheckBox>(1040, true);
    CSnmpButton state;
    ASSERT_TRUE(state.Attach(box));
    state.Bind("adminState");
    // adminState's labels map to the box: enabled(1) is checked and disabled(2) is unchecked, in
    // both directions.
    state.SetValue(2);
    EXPECT_FALSE(box->isChecked());
    state.SetValue(1);
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    EXPECT_EQ(state.GetValue(), 2);

    // Without those labels the box stands for 1 and 0.
    auto *plain = add<QCheckBox>(1041, true);
    CSnmpButton flag;
    ASSERT_TRUE(flag.Attach(plain));
    flag.Bind("flags");
    plain->setChecked(true);
    EXPECT_EQ(flag.GetValue(), 1);
    plain->setChecked(false);
    EXPECT_EQ(flag.GetValue(), 0);
    // A value of 7, not only 1, checks the plain box.
    flag.SetValue(7);
    EXPECT_TRUE(plain->isChecked());
}

TEST_F(Bound, ClickOnTheBoundButtonMarksTheGroup)
{
    auto *box = add<QCheckBox>(1050, true);
    CSnmpButton state;
    ASSERT_TRUE(state.Attach(box));
    state.Bind("adminState");
    dialog.show();
    // A real mouse click, not a call through the button, is what marks the group as modified.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(state.GetModify());
    state.SetModify(false);
    EXPECT_FALSE(state.GetModify());
}

TEST_F(Bound, ComboBoxChoices)
{
    auto *labels = add<QComboBox>(1060);
    CSnmpComboBox mode;
    ASSERT_TRUE(mode.Attach(labels));
    mode.Bind("mode");
    // The first entry is selected after Bind, and this does not count as a change.
    EXPECT_EQ(labels->count(), 3); // off, low, high: the second "low" is not added again
    EXPECT_EQ(labels->currentText(), "off");
    EXPECT_FALSE(mode.GetModify());
    labels->setCurrentIndex(2);
    EXPECT_TRUE(mode.GetModify());

    // A sorted list that gains an entry before the selected one has changed nothing.
    auto *sorted = add<QComboBox>(1065);
    // Worked sort: with "average" added, the list becomes average, high, low, off. "low" moves
    // from index 1 to index 2, yet it stays selected and nothing counts as modified.
    keepSorted(sorted);
    CSnmpComboBox sortedMode;
    ASSERT_TRUE(sortedMode.Attach(sorted));
    sortedMode.Bind("mode");
    sortedMode.SelectText("low");
    sortedMode.SetModify(false);
    sortedMode.AddChoice("average");
    EXPECT_EQ(sorted->currentText(), "low");
    EXPECT_FALSE(sortedMode.GetModify());
    sortedMode.SelectText("off");
    EXPECT_TRUE(sortedMode.GetModify());

    // A list source: "{None}" first and selected, which sets the empty text.
    auto *listed = add<QComboBox>(1061);
    CSnmpComboBox name;
    ASSERT_TRUE(name.Attach(listed));
    // The object name comes before the comma and the list source after it. Surrounding blanks and
    // tabs are dropped, and ';' starts a comment.
    name.Bind("mode , names\t; comment cut before");
    EXPECT_EQ(name.GetObjectName(), "mode");
    EXPECT_EQ(name.GetListSource(), "names");
    // Only "{None}" is listed, since nothing has been fetched from the list source yet.
    EXPECT_EQ(listed->count(), 1);
    EXPECT_EQ(listed->currentText(), "{None}");
    EXPECT_EQ(name.GetText(), "");
    // A blank text selects "{None}", just as the empty text does.
    name.SelectText(" ");
    EXPECT_EQ(listed->currentText(), "{None}");
    // A text not yet in the list is added and selected, and GetText returns it.
    name.SelectText("ABCD");
    EXPECT_EQ(listed->currentText(), "ABCD");
    EXPECT_EQ(name.GetText(), "ABCD");

    // A mandatory object offers no "{None}".
    auto *fixed = add<QComboBox>(1062);
    CSnmpComboBox fixedMode;
    ASSERT_TRUE(fixedMode.Attach(fixed));
    // A blank also separates the list source here. The M object offers no "{None}", so the list
    // stays empty.
    fixedMode.Bind("fixedMode names");
    EXPECT_EQ(fixed->count(), 0);

    // A value without an object name is a syntax error and binds nothing.
    auto *broken = add<QComboBox>(1063);
    CSnmpComboBox none;
    ASSERT_TRUE(none.Attach(broken));
    // With no name before the comma, Bind shows one box and leaves the combo box unbound.
    none.Bind(",names");
    EXPECT_FALSE(none.IsBound());
    EXPECT_EQ(boxTexts(), QStringList{loadString(15)});
}

// The combo box finds its items through an index (a long list-source walk stays linear); the
// index follows whatever else changes the list.
TEST_F(Bound, ComboBoxFindsItsItemsAfterAnyChangeOfTheList)
{
    auto *box = add<QComboBox>(1064);
    CSnmpComboBox combo;
    ASSERT_TRUE(combo.Attach(box));
    // "b" is offered twice but added once, giving a, b, c.
    for (const char *text : {"a", "b", "c", "b"})
        combo.AddChoice(QString::fromLatin1(text));
    EXPECT_EQ(box->count(), 3) << "a choice is added once";
    EXPECT_EQ(combo.FindExact("c"), 2);
    EXPECT_EQ(combo.FindExact("C"), -1) << "letter case counts";

    struct Case
    {
        const char *change;
        std::function<void()> apply;
        QList<QPair<QString, int>> expected;
    };
    // The changes are applied in order, each to the list the previous one left. [a,b,c] becomes
    // [z,a,b,c], then [z,b,c], then [z,y,c], then [z,y,c,d], then empty. Each expected index
    // follows that trace.
    const std::vector<Case> cases = {
        {"an item put in front", [&] { box->insertItem(0, "z"); }, {{"z", 0}, {"a", 1}, {"c", 3}}},
        {"an item removed", [&] { box->removeItem(1); }, {{"a", -1}, {"b", 1}, {"c", 2}}},
        {"an item renamed", [&] { box->setItemText(1, "y"); }, {{"b", -1}, {"y", 1}, {"c", 2}}},
        {"an item appended by the window", [&] { box->addItem("d"); }, {{"d", 3}, {"c", 2}}},
        {"the list cleared", [&] { box->clear(); }, {{"z", -1}, {"d", -1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        for (const auto &[text, at] : c.expected)
            EXPECT_EQ(combo.FindExact(text), at) << text.toStdString();
    }
    // After the clear, the index is empty too, so "c" is added again and found at 0.
    EXPECT_TRUE(combo.AddChoice("c"));
    EXPECT_EQ(combo.FindExact("c"), 0);
}

TEST_F(Bound, AccessLettersDecideGetAndSet)
{
    struct Case
    {
        QString object;
        int inGet;
        int inSet;
    };
    const std::vector<Case> cases = {
        {"flags", 1, 1},
        {"readOnly", 1, 0},
        {"notFetched", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object.toStdString());
        CSnmpEdit edit;
        CSnmpButton button;
        CSnmpComboBox combo;
        ASSERT_TRUE(edit.Attach(add<QLineEdit>(1070)));
        ASSERT_TRUE(button.Attach(add<QCheckBox>(1071, true)));
        ASSERT_TRUE(combo.Attach(add<QComboBox>(1072, true)));
        edit.Bind(c.object);
        // The edit and the combo box are given text so that a Set has a value to send.
        edit.SetWindowText("1");
        button.Bind(c.object);
        combo.Bind(c.object);
        combo.SelectText("1");

        CSnmpRequest get(this, SNMP_PDU_GET, 0);
        edit.AddToGetRequest(&get);
        button.AddToGetRequest(&get);
        combo.AddToGetRequest(&get);
        EXPECT_EQ(get.GetPdu().GetVarbindCount(), 3 * c.inGet);

        CSnmpRequest set(this, SNMP_PDU_SET, 0);
        edit.AddToSetRequest(&set);
        button.AddToSetRequest(&set);
        combo.AddToSetRequest(&set);
        EXPECT_EQ(set.GetPdu().GetVarbindCount(), 3 * c.inSet);
        if (c.inSet) {
            // The receivers are listed in the order the controls were added to the Set.
            EXPECT_EQ(set.GetReceivers(), (QList<SnmpReceiver *>{&edit, &button, &combo}));
        }
    }
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// What the engine cannot do for a bound control reaches the operator in the boxes of old: the
// dictionary's with the stop icon, the request's with the exclamation mark.
TEST_F(Bound, AnObjectMissingFromTheDictionaryIsToldInBoxes)
{
    CSnmpEdit edit;
    ASSERT_TRUE(edit.Attach(add<QLineEdit>(1073)));
    edit.Bind(QStringLiteral("missing"));
    // Whatever Bind itself reported is dropped here, so only the two boxes from adding to the Get
    // are counted.
    clearRecordedMessageBoxes();
    CSnmpRequest get(this, SNMP_PDU_GET, 0);
    edit.AddToGetRequest(&get);
    // The unknown object adds no binding. The dictionary's stop box comes first, then the
    // request's exclamation box.
    EXPECT_EQ(get.GetPdu().GetVarbindCount(), 0);
    const QList<MessageBoxCall> boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Object missing not defined");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes[1].text, "Can't translate object name 'missing' to object id");
    EXPECT_EQ(boxes[1].style, MB_OK | MB_ICONEXCLAMATION);
}

// ---- PDU trace ----------------------------------------------------------------------------------

TEST(PduTrace, WritesTheBindingsButNeverTheCommunity)
{
    CSnmp_pdu pdu;
    pdu.SetPduType(SNMP_PDU_SET);
    pdu.SetIPAddress("127.0.0.1");
    // The community is set so the test can show that it never appears in the trace.
    pdu.SetCommunity("s3cret");
    pdu.SetRequestId(77);
    ASSERT_TRUE(pdu.AddToVbItem("1.3.6.1.2.1.1.5.0", QStringLiteral("name"), SNMP_SYNTAX_OCTETS));
    // The second value is given as two raw bytes with an explicit length, and it is traced as
    // Hex:01AB rather than as text.
    ASSERT_TRUE(pdu.AddToVbItem("1.3.6.1.2.1.1.6.0", QByteArray("\x01\xAB", 2), SNMP_SYNTAX_OCTETS, 2));
    const QString trace = CSnmpSocket::FormatPduTrace(pdu);
    // The trace starts with two CRLFs. It shows Comm:0 instead of the community string, and one
    // tab-indented line per binding.
    EXPECT_EQ(trace, "\r\n\r\nIP:127.0.0.1 Type:Set Stat:0 Index:0 Comm:0 Id:77\r\n"
                     "\tOid:1.3.6.1.2.1.1.5.0 Value:name Length:4 Syntax:4\r\n"
                     "\tOid:1.3.6.1.2.1.1.6.0 Hex:01AB Length:2 Syntax:4\r\n");
    EXPECT_FALSE(trace.contains("s3cret"));

    QStringList written;
    // No log writer is set yet, so this call writes nothing and `written` stays empty.
    CSnmpSocket::TracePdu(pdu); // no log open: nothing happens
    CSnmpSocket::SetTraceLogWriter([&](const QString &text) { written << text; });
    CSnmpSocket::TracePdu(pdu);
    // The writer is cleared again, so later tests do not trace into this list.
    CSnmpSocket::SetTraceLogWriter({});
    EXPECT_EQ(written, QStringList{trace});
}

} // namespace
