// The configuration-file editor window: files in and out, its pages and dialogs, refusals and prompts.
#include "editorfixture.h"

#include "cmconfig/cabcfgqosview.h"
#include "comm/utility.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QToolBar>
#include <sys/stat.h>

namespace {

// The tree text of the general page; select() sends it as the tree would, and the refused-page
// test compares the tree's current item with it.
const QString kGeneral = QStringLiteral("General Configuration Parameters and Flags");

// Cuts the file at the first 06 10 pair, so the checks and everything after them are left out; a
// file without that pair comes back whole. Used where the editor re-signs under a different
// secret, so only the options can match.
QByteArray withoutMics(const QByteArray &file)
{
    // The options before the CM MIC (type 6, length 16).
    const int at = file.indexOf(QByteArray("\x06\x10", 2));
    return at < 0 ? file : file.left(at);
}

// A fresh window names its file cm.cfg, takes the shared secret from the SharedSecret entry the
// fixture wrote to TOVAPP.INI, and shows five toolbar actions with only the error log disabled.
TEST_F(EditorTest, NewWindowStartsAsANewFile)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("New File : cm.cfg"));
    EXPECT_EQ(frame->CurrentPath(), QStringLiteral("cm.cfg"));
    EXPECT_EQ(frame->GetDocument()->GetSharedSecret(), QByteArray(kTestSecret));
    QStringList tips;
    for (QAction *a : frame->ToolBar()->actions())
        tips << a->toolTip() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    EXPECT_EQ(tips, (QStringList{"Create new Configuration File", "Open existing Configuration File", "Save Configuration File",
                                 "Save As", "View Error Log (disabled)"}));
    EXPECT_TRUE(boxes.empty());
}

// Opened, every page visited and left alone, saved under a new name: the same bytes.
TEST_F(EditorTest, UneditedRoundTripGivesTheFileBack)
{
    // The files come from the codec's data folder; each is opened through the scripted Open
    // dialog, so boxes collects every warning the open raised.
    for (const char *name : {"full10.cfg", "edge.cfg", "foreign11.cfg", "foreign11_mixed.cfg", "vso11.cfg", "minimal.cfg"}) {
        SCOPED_TRACE(name);
        const QByteArray golden = dataFile(name);
        open(QString::fromLatin1(HEADEND_TESTS_DIR "/codec/data/") + QLatin1String(name));
        if (QLatin1String(name) == QLatin1String("minimal.cfg")) {
            // Signed with the empty key: not the secret in use.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The CMTS integrity check"))) << boxes[0].toStdString();
            boxes.clear();
        }
        ASSERT_EQ(boxes, std::vector<QString>{});
        // Every section from 0 to 6 is shown and left, and ending on 0 makes the last of them
        // store as well before the save.
        for (int s = 0; s < 7; ++s)
            ASSERT_EQ(select(s), 1) << s;
        ASSERT_EQ(select(0), 1);
        // Only looking at pages must leave the document unmodified.
        EXPECT_FALSE(frame->GetDocument()->IsModified());
        const QString target = dir.file(QStringLiteral("copy-") + QLatin1String(name));
        ASSERT_TRUE(saveAs(target));
        const QByteArray saved = fileBytes(QStringLiteral("copy-") + QLatin1String(name));
        // minimal.cfg is compared only up to its checks, plus its total length: under the other
        // secret the checks change but keep their size.
        if (QLatin1String(name) == QLatin1String("minimal.cfg")) {
            // Signed with the empty key; the editor signs with the configured one.
            EXPECT_EQ(withoutMics(saved).toHex(), withoutMics(golden).toHex());
            EXPECT_EQ(saved.size(), golden.size());
        } else if (QLatin1String(name) == QLatin1String("foreign11_mixed.cfg")) {
            // For the mixed file the editor writes the codec's own re-encoding of the decoded
            // record, not the file's bytes; every other file must come back byte for byte.
            EXPECT_EQ(saved.toHex(), codecEncoding(golden).toHex());
        } else {
            EXPECT_EQ(saved.toHex(), golden.toHex());
        }
        // A successful Save As puts the full target path in the title and leaves the dump
        // tlvdata.out in dir.
        EXPECT_EQ(frame->windowTitle(), target);
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("tlvdata.out"))));
    }
}

// One edit per page of full10.cfg: after save and reopen the file is the original with that edit.
TEST_F(EditorTest, EachPageWritesItsEditAndNothingElse)
{
    // act works the editor; expected applies the same change to the codec's decoding of the
    // original, and the saved file must equal the re-encoding of that.
    struct Edit
    {
        const char *what;
        int section;
        std::function<void(EditorTest &)> act;
        std::function<void(conf_info &)> expected;
    };
    const std::vector<Edit> edits = {
        {"upstream channel", 0, [](EditorTest &t) { t.type(1176, "7"); }, [](conf_info &c) { c.us_channel_id = 7; }},
        {"vendor id", 0, [](EditorTest &t) { t.type(1177, "0a:0b:0c"); },
         [](conf_info &c) { std::memcpy(c.vendor_id, "\x0a\x0b\x0c", 3); }},
        {"new class", 1,
         [](EditorTest &t) {
             // The add button opens the class dialog; 1206 and 1211 get the id and 4294967295, the
             // largest 32-bit unsigned value, and the answer clicks OK.
             t.dialogs.push_back(answer({{1206, "9"}, {1211, "4294967295"}}));
             t.press(1200);
         },
         [](conf_info &c) {
             // full10.cfg already holds two classes, so the new one lands in slot 2, the count
             // becomes 3, and only the two fields that were given are flagged.
             c.cos[2] = cos_entry{};
             c.cos[2].class_id = 9;
             c.cos[2].max_us_rate = 4294967295u;
             c.cos_flags[2] = COS_CLASS_ID | COS_MAX_US_RATE;
             c.cos_count = 3;
         }},
        {"write access", 2,
         [](EditorTest &t) {
             // An access entry for object id 0.0 with command 1 becomes the third entry.
             t.dialogs.push_back(answer({{1208, "0.0"}, {1209, "1"}}));
             t.press(1200);
         },
         [](conf_info &c) {
             c.snmp_access[2] = snmp_access_entry{};
             std::strcpy(c.snmp_access[2].oid, "0.0");
             c.snmp_access[2].access = 1;
             c.snmp_access_count = 3;
         }},
        {"CPE MAC", 3,
         [](EditorTest &t) {
             // Twelve hex digits with no separators are read as the six MAC bytes.
             t.dialogs.push_back(answer({{1202, "0a1b2c3d4e5f"}}));
             t.press(1200);
         },
         [](conf_info &c) {
             std::memcpy(c.cpe_mac[2], "\x0a\x1b\x2c\x3d\x4e\x5f", 6);
             c.cpe_mac_count = 3;
         }},
        {"baseline privacy timer", 4, [](EditorTest &t) { t.type(1186, "4294967295"); },
         [](conf_info &c) { c.bpi[6] = 4294967295u; }},
        {"MIB object", 5,
         [](EditorTest &t) {
             // Row 1 is chosen and 1377 opens its edit dialog; only the value field is answered,
             // so the object keeps its id and type.
             t.selectRow(1);
             t.dialogs.push_back(answer({{1205, "-7"}}));
             t.press(1377);
         },
         [](conf_info &c) {
             // The edited value is stored as a 4-byte integer in the host's byte order.
             const int32_t v = -7;
             std::memcpy(c.set_objs[1].value, &v, 4);
         }},
        {"ISP name", 6, [](EditorTest &t) { t.type(1194, "Other ISP"); },
         [](conf_info &c) { std::strcpy(c.tcd.spd[0].ispname, "Other ISP"); }},
    };
    const QByteArray original = dataFile("full10.cfg");
    const QString source = dir.write(QStringLiteral("full10.cfg"), original);
    // Each edit starts from a fresh open of the unedited copy, so edits never pile up; the saved
    // file is reopened last to show that it raises no warning.
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        open(source);
        ASSERT_EQ(select(e.section), 1);
        e.act(*this);
        // Leaving for section 0 stores the edited page; if the page is refused, the last message
        // box is printed with the failure.
        ASSERT_EQ(select(0), 1) << (boxes.empty() ? QString() : boxes.back()).toStdString();
        EXPECT_TRUE(frame->GetDocument()->IsModified());
        ASSERT_TRUE(saveAs(dir.file(QStringLiteral("edited.cfg"))));
        const QByteArray saved = fileBytes(QStringLiteral("edited.cfg"));
        EXPECT_EQ(saved.toHex(), codecEncoding(original, e.expected).toHex());
        open(dir.file(QStringLiteral("edited.cfg")));
        EXPECT_EQ(boxes, std::vector<QString>{});
    }
}

// stored, when set, checks the record after an accepted input; an empty function means nothing is
// checked.
struct FieldCase
{
    const char *input;
    const char *message;  // nullptr: accepted
    std::function<bool(const conf_info &)> stored = {};
};

// Each input typed into its field, then the page is left: refused with the message and the
// focus on the field, or stored.
TEST_F(EditorTest, GeneralPageChecksItsFields)
{
    struct Row
    {
        int id;
        FieldCase c;
    };
    const char *channelRange = "The valid range for UpChannel ID is (1-255).";
    const char *cpeRange = "The valid range for maximum CPE's is (1-255).";
    const char *vendorFormat = "Invalid data!. Please enter vendor id in HH:HH:HH format!";
    const char *tooLong = "Shared secret value is too large. Maximum length of Shared Secret can be 64 characters.";
    // Exactly 64 one-byte characters, the most the secret may hold.
    const std::string secret64(64, 's');
    const std::vector<Row> rows = {
        {1176, {"0", channelRange}},
        {1176, {"1", nullptr, [](const conf_info &c) { return c.us_channel_id == 1 && (c.flags & CFG_US_CHANNEL_ID); }}},
        {1176, {"255", nullptr, [](const conf_info &c) { return c.us_channel_id == 255; }}},
        {1176, {"256", channelRange}},
        {1176, {"", nullptr, [](const conf_info &c) { return !(c.flags & CFG_US_CHANNEL_ID); }}},
        {1183, {"0", cpeRange}},
        {1183, {"1", nullptr, [](const conf_info &c) { return c.max_cpe == 1; }}},
        {1183, {"255", nullptr, [](const conf_info &c) { return c.max_cpe == 255; }}},
        {1183, {"256", cpeRange}},
        {1175, {"2147483647", nullptr, [](const conf_info &c) { return c.ds_frequency == 2147483647; }}},
        {1175, {"2147483648", "The valid range for Downstream Frequency is (0-2147483647 Hz)."}},
        {1175, {"-5", "The valid range for Downstream Frequency is (0-2147483647 Hz)."}},
        {1177, {"00:10:95", nullptr,
                [](const conf_info &c) { return std::memcmp(c.vendor_id, "\x00\x10\x95", 3) == 0 && (c.flags & CFG_VENDOR_ID); }}},
        {1177, {"0:010:95", vendorFormat}},
        {1177, {"001:0:95", vendorFormat}},
        {1177, {"00:10:9", vendorFormat}},
        {1177, {"0g:10:95", "Vendor ID in Hex format is Invalid!"}},
        {1180, {"10.0.0.1", nullptr, [](const conf_info &c) { return c.sw_server == 0x0100000Au && (c.flags & CFG_SW_SERVER); }}},
        {1180, {"10.a.0.1", "Invalid IP Address specified"}},
        {1180, {"10.0.0.256", "Invalid IP Address specified"}},
        {1181, {secret64.c_str(), nullptr}},
        {1181, {"s" "\xc3\xa9", nullptr}},
        {1179, {"", nullptr, [](const conf_info &c) { return !(c.flags & CFG_SW_FILE); }}},
    };
    // Each row starts from a new file, so no case sees what the last one typed; select(1) leaves
    // the general page, which then stores or refuses the input.
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.id) + " " + r.c.input);
        startOver();
        ASSERT_EQ(select(kGeneral), 1);
        boxes.clear();
        type(r.id, QString::fromUtf8(r.c.input));
        const int shown = select(1);
        // A refusal keeps the page (select gives 0), shows exactly the expected text and puts the
        // focus back on the field that failed.
        if (r.c.message) {
            EXPECT_EQ(shown, 0);
            EXPECT_EQ(boxes, std::vector<QString>{QString::fromUtf8(r.c.message)});
            EXPECT_EQ(focusId(page()), r.id);
        } else {
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(boxes, std::vector<QString>{});
            if (r.c.stored) {
                EXPECT_TRUE(r.c.stored(conf()));
            }
        }
    }
    // The secret counts its bytes: 64 accepted above, 65 refused, UTF-8 by bytes too.
    frame->NewFile();
    select(kGeneral);
    boxes.clear();
    // The edit's own length limit is raised so the typed text reaches the page's check uncut.
    control(1181)->setMaxLength(100);
    // 63 's' and one é make 64 characters, but é takes two bytes in UTF-8, so the secret is 65
    // bytes, one over the limit.
    type(1181, QString(63, QLatin1Char('s')) + QStringLiteral("\u00e9"));
    EXPECT_EQ(select(1), 0);
    EXPECT_EQ(boxes, std::vector<QString>{QString::fromLatin1(tooLong)});
    EXPECT_EQ(focusId(page()), 1181);
}

TEST_F(EditorTest, SecretIsOnlyReplacedByTypedText)
{
    // The secret typed on the general page replaces the document's secret when the page is left,
    // and the edit is then emptied so the secret is not shown again.
    select(kGeneral);
    type(1181, QStringLiteral("typed-secret"));
    ASSERT_EQ(select(kGeneral), 1);
    EXPECT_EQ(frame->GetDocument()->GetSharedSecret(), QByteArray("typed-secret"));
    EXPECT_EQ(control(1181)->text(), QString());
    // Visiting the page again keeps it.
    ASSERT_EQ(select(kGeneral), 1);
    // An empty secret field counts as no entry, so leaving the page again writes nothing over the
    // stored secret.
    ASSERT_EQ(select(1), 1);
    EXPECT_EQ(frame->GetDocument()->GetSharedSecret(), QByteArray("typed-secret"));
}

// focus is read only for refused cases; row is the tab-joined line the list shows after an
// accepted one.
struct DialogCase
{
    const char *what;
    std::vector<std::pair<int, QString>> fields;
    const char *message;  // nullptr: accepted
    int focus;
    const char *row;      // the row the page lists afterwards
};

// Each dialog of the list pages, answered with a table of inputs.
TEST_F(EditorTest, ListDialogsCheckTheirFields)
{
    struct PageCases
    {
        int section;
        std::vector<DialogCase> cases;
    };
    // Sections 1, 2, 3 and 5 are the list pages for classes of service, SNMP access, CPE MAC
    // addresses and MIB objects, as their capacity messages name them.
    const std::vector<PageCases> pages = {
        {1,
         {
             {"class id 0", {{1206, "0"}}, "Please enter a valid value for the Class Id (1-16)", 1206, nullptr},
             {"class id 17", {{1206, "17"}}, "Please enter a valid value for the Class Id (1-16)", 1206, nullptr},
             {"class id with a sign", {{1206, "+3"}}, "Please enter the Class Id in the range (1-16)", 1206, nullptr},
             {"empty class id", {}, "Please enter the Class Id (1-16)", 1206, nullptr},
             {"priority 8", {{1206, "2"}, {1207, "8"}}, "Invalid value for Priority ! Please enter a value in the range (0-7)", 1207, nullptr},
             {"burst 65536", {{1206, "2"}, {1208, "65536"}}, "Invalid Value ! Please enter the valid data(0-65535)", 1208, nullptr},
             {"burst 65535", {{1206, "2"}, {1208, "65535"}}, nullptr, 0, "2\t\t65535\t\t\t\t"},
             {"rate 4294967296", {{1206, "3"}, {1210, "4294967296"}},
              "Invalid value ! Please enter a value in the range (0-4294967295).", 1210, nullptr},
             {"rate with blanks", {{1206, "3"}, {1211, " 5"}},
              "Invalid value for Maximum Upstream Rate ! Please enter a positive number.", 1211, nullptr},
             {"privacy 2", {{1206, "3"}, {1209, "2"}}, "Please enter a valid value for the baseline privacy (1 or 0)", 1209, nullptr},
         }},
        {2,
         {
             {"empty id", {{1209, "1"}}, "Please enter a valid Oid value", 1208, nullptr},
             {"leading dot", {{1208, ".1.3"}, {1209, "1"}}, "Please enter a valid Oid value", 1208, nullptr},
             {"first arc 3", {{1208, "3.1"}, {1209, "1"}}, "Please enter a valid Oid value", 1208, nullptr},
             {"command 2", {{1208, "1.3.6"}, {1209, "2"}}, "Please enter valid command entry (1 or 0)", 1209, nullptr},
             {"0.0", {{1208, "0.0"}, {1209, "0"}}, nullptr, 0, "0.0\t0"},
         }},
        {3,
         {
             {"empty", {}, "MAC Address is Empty. Please enter a valid MAC address!", 1202, nullptr},
             {"short", {{1202, "0011"}}, "Invalid MAC address length.Please enter a valid MAC address!", 1202, nullptr},
             {"lower case", {{1202, "00aabbccddee"}}, nullptr, 0, "00:AA:BB:CC:DD:EE"},
         }},
        {5,
         {
             {"not 1?3", {{1204, "2.3.6"}, {1203, "Integer"}, {1205, "1"}}, "Please enter the correct MIB object", 1204, nullptr},
             {"one character", {{1204, "1"}, {1203, "Integer"}, {1205, "1"}}, "Please enter the correct MIB object", 1204, nullptr},
             {"no type", {{1204, "1.3.6.1"}, {1205, "1"}}, "Please select the variable type", 1203, nullptr},
             {"no value", {{1204, "1.3.6.1"}, {1203, "Integer"}}, "Please enter the value", 1205, nullptr},
             {"Integer 12abc", {{1204, "1.3.6.1"}, {1203, "Integer"}, {1205, "12abc"}},
              "Please enter a value of the type Integer", 1205, nullptr},
             {"Integer abc", {{1204, "1.3.6.1"}, {1203, "Integer"}, {1205, "abc"}},
              "Please enter a value of the type Integer", 1205, nullptr},
             {"Gauge -1", {{1204, "1.3.6.1"}, {1203, "Gauge"}, {1205, "-1"}}, "Please enter a value of the type Gauge", 1205, nullptr},
             {"bad address", {{1204, "1.3.6.1"}, {1203, "IP address"}, {1205, "10.0.0"}},
              "Please enter a value of the type IP address", 1205, nullptr},
             {"Counter", {{1204, "1.3.6.1.2.1.1"}, {1203, "Counter"}, {1205, "4294967295"}}, nullptr, 0,
              "1.3.6.1.2.1.1\tCounter\t4294967295"},
             {"Octet string 12abc", {{1204, "1.3"}, {1203, "Octet string"}, {1205, "12abc"}}, nullptr, 0,
              "1.3\tOctet string\t12abc"},
         }},
    };
    for (const PageCases &p : pages) {
        for (const DialogCase &c : p.cases) {
            SCOPED_TRACE(c.what);
            startOver();
            ASSERT_EQ(select(p.section), 1);
            boxes.clear();
            int focus = -1;
            // The focus is read inside the responder, while the dialog still exists; answer has
            // already clicked OK, so the focus is wherever the dialog put it after checking.
            dialogs.push_back([&](QDialog *dlg) {
                answer(c.fields)(dlg);
                focus = focusId(dlg);
            });
            // 1200 is each list page's add button. Only one answer is queued, so if a refusal
            // shows the dialog again the fixture rejects it, and the list must stay empty.
            press(1200);
            if (c.message) {
                EXPECT_EQ(boxes, std::vector<QString>{QString::fromLatin1(c.message)});
                EXPECT_EQ(focus, c.focus);
                EXPECT_EQ(rows(), QStringList{});
            } else {
                EXPECT_EQ(boxes, std::vector<QString>{});
                EXPECT_EQ(rows(), QStringList{QString::fromLatin1(c.row)});
            }
        }
    }
}

TEST_F(EditorTest, TimerAndTelephonyFieldsRefuseWhatDoesNotFit)
{
    struct Row
    {
        int section;
        std::function<void(EditorTest &)> act;
        const char *message;
        int focus;
    };
    // Each row turns a page's option on with its check box, then types one bad value; leaving for
    // section 0 must be refused with the focus on that field.
    const std::vector<Row> rows = {
        {4, [](EditorTest &t) { t.control<QCheckBox>(1179)->click(); t.type(1183, "abc"); },
         "Please enter a number from 0 to 4294967295.", 1183},
        {4, [](EditorTest &t) { t.control<QCheckBox>(1179)->click(); t.type(1181, "4294967296"); },
         "Please enter a number from 0 to 4294967295.", 1181},
        {6, [](EditorTest &t) { t.control<QCheckBox>(1187)->click(); t.type(1201, "17"); },
         "Invalid hop count specified! Valid range is (1-16)", 1201},
        {6, [](EditorTest &t) { t.control<QCheckBox>(1187)->click(); t.type(1189, "2"); },
         "Please enter an integer between 0 and 1.", 1189},
        {6, [](EditorTest &t) { t.control<QCheckBox>(1187)->click(); t.type(1199, "10.0.0.300"); },
         "Invalid DHCP IP address specified", 1199},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.message);
        startOver();
        ASSERT_EQ(select(r.section), 1);
        boxes.clear();
        r.act(*this);
        EXPECT_EQ(select(0), 0);
        EXPECT_EQ(boxes, std::vector<QString>{QString::fromLatin1(r.message)});
        EXPECT_EQ(focusId(page()), r.focus);
    }
    // Switched on and left untouched: the descriptor with its always-written fields.
    startOver();
    select(6);
    control<QCheckBox>(1187)->click();
    ASSERT_EQ(select(0), 1);
    EXPECT_EQ(conf().tcd.spd_count, 1u);
    EXPECT_EQ(conf().tcd.spd[0].flags, uint32_t(SPD_FACTORY_DEFAULT | SPD_CONNMAX | SPD_DHCPAUTH | SPD_VSO | SPD_DHCP_HOPS | SPD_IN_USE));
    // Baseline privacy switched off removes the option.
    conf().flags |= CFG_BPI;
    conf().bpi_flags = 1;
    conf().bpi[0] = 5;
    select(4);
    control<QCheckBox>(1179)->click();
    EXPECT_FALSE(conf().flags & CFG_BPI);
}

TEST_F(EditorTest, RefusedPageStaysAndSaveWritesNothing)
{
    const QString target = dir.write(QStringLiteral("kept.cfg"), dataFile("full10.cfg"));
    open(target);
    ASSERT_EQ(select(kGeneral), 1);
    QTreeWidget *tree = frame->MenuView()->GetTreeCtrl();
    type(1176, QStringLiteral("0"));
    boxes.clear();
    // A click on another section: the general page stays and its item is selected again.
    tree->setCurrentItem(tree->topLevelItem(3));
    // OnSelectItem is what a click calls; the tree is moved first, as a click would move it, so
    // the test sees the page move it back.
    frame->MenuView()->OnSelectItem(tree->topLevelItem(3));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("The valid range for UpChannel ID is (1-255).")});
    EXPECT_EQ(tree->currentItem()->text(0), kGeneral);
    EXPECT_NE(control(1176), nullptr);
    // Enter and double click do the same.
    tree->setCurrentItem(tree->topLevelItem(2));
    frame->MenuView()->OnSelectItemChecked(tree->topLevelItem(2));
    EXPECT_EQ(tree->currentItem()->text(0), kGeneral);

    boxes.clear();
    // Save stores the current page first: its refusal shows the range message, then the save's own
    // failure, and the file on disk keeps its bytes.
    EXPECT_FALSE(frame->OnSave());
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("The valid range for UpChannel ID is (1-255)."),
                                           QStringLiteral("Unable to Save File ")}));
    EXPECT_EQ(fileBytes(QStringLiteral("kept.cfg")), dataFile("full10.cfg"));
}

// edge.cfg holds nine MIB objects; an unknown type shows as UNKNOWN in both its type and value
// cells.
TEST_F(EditorTest, DeletingAMibObjectKeepsTheOthersBytes)
{
    const QByteArray edge = dataFile("edge.cfg");
    open(dir.write(QStringLiteral("edge.cfg"), edge));
    ASSERT_EQ(select(5), 1);
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 9);
    EXPECT_EQ(before[7], QStringLiteral("1.3.6.1.4.1.32473.2.7.0\tUNKNOWN\tUNKNOWN"));
    EXPECT_EQ(before[4].section(QLatin1Char('\t'), 2).size(), 127);
    // 1201 is the delete button; row 0 goes.
    selectRow(0);
    press(1201);
    ASSERT_TRUE(frame->OnSave());
    const QByteArray saved = fileBytes(QStringLiteral("edge.cfg"));
    EXPECT_EQ(saved.toHex(), codecEncoding(edge, [](conf_info &c) {
                                 // The expected record moves objects 1 to 8 down one slot and sets
                                 // the count to 8; slot 8 keeps a stale copy, but it lies past the
                                 // count and is never written.
                                 std::memmove(&c.set_objs[0], &c.set_objs[1], sizeof(set_obj) * 8);
                                 c.set_obj_count = 8;
                             }).toHex());
    // The long string, the NUL and the unknown type travel as read.
    EXPECT_TRUE(saved.contains(QByteArray(200, 'x')));
    EXPECT_TRUE(saved.contains(QByteArray("a\0b", 3)));
    EXPECT_TRUE(saved.contains(QByteArray::fromHex("46050100000000")));
}

TEST_F(EditorTest, CellsShowOtherBytesInHex)
{
    // The record is set directly before the page is shown, so the list builds its row from it.
    set_obj &o = conf().set_objs[0];
    std::strcpy(o.oid, "1.3.6.1");
    o.type = 's';
    // The six bytes copied include the ending zero, so the value stops after b. a and b are shown
    // as they are, while 0x01, 0xff and the tab show as \x01, \xFF and \x09, with two upper-case
    // digits each.
    std::memcpy(o.value, "a\x01\xff\tb", 6);
    conf().set_obj_count = 1;
    conf().flags |= CFG_SET_OBJS;
    ASSERT_EQ(select(5), 1);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1.3.6.1\tOctet string\ta\\x01\\xFF\\x09b")});
}

TEST_F(EditorTest, ClassesStaySortedAndAnEditedIdRenames)
{
    ASSERT_EQ(select(1), 1);
    // Ids added out of order come back sorted: 5, 1, 3 are listed as 1, 3, 5.
    for (const char *id : {"5", "1", "3"}) {
        dialogs.push_back(answer({{1206, id}}));
        press(1200);
    }
    EXPECT_EQ(rows(), (QStringList{"1\t\t\t\t\t\t", "3\t\t\t\t\t\t", "5\t\t\t\t\t\t"}));
    // A class id already used is refused and the dialog asked again.
    dialogs.push_back(answer({{1206, "3"}}));
    // The second showing gets an answer that fills nothing; the single box shows the duplicate was
    // refused once.
    dialogs.push_back([](QDialog *) {});
    boxes.clear();
    press(1200);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Class of service already defined!")});
    // Row 1 is class 3. Giving it id 7 and priority 2 renames it and moves its row to the end, and
    // the record keeps that order, with class 7 in slot 2.
    selectRow(1);
    dialogs.push_back(answer({{1206, "7"}, {1207, "2"}}));
    press(1377);
    EXPECT_EQ(rows(), (QStringList{"1\t\t\t\t\t\t", "5\t\t\t\t\t\t", "7\t2\t\t\t\t\t"}));
    ASSERT_EQ(select(0), 1);
    EXPECT_EQ(conf().cos_count, 3u);
    EXPECT_EQ(conf().cos[2].class_id, 7);
    EXPECT_EQ(conf().cos_flags[2], uint32_t(COS_CLASS_ID | COS_PRIORITY));
}

// A class the file gives without an id is still a row: visiting the page and saving keeps it.
TEST_F(EditorTest, ClassWithoutAnIdSurvivesAVisit)
{
    const QByteArray source = QByteArray::fromHex("030101" "0406020400989680" "0409010102020400989680");
    open(dir.write(QStringLiteral("noid.cfg"), source));
    ASSERT_EQ(boxes, std::vector<QString>{});
    ASSERT_EQ(select(1), 1);
    // The class without an id shows an empty first cell and is listed before class 2.
    EXPECT_EQ(rows(), (QStringList{"\t\t\t10000000\t\t\t", "2\t\t\t10000000\t\t\t"}));
    ASSERT_EQ(select(0), 1);
    ASSERT_TRUE(saveAs(dir.file(QStringLiteral("noid-copy.cfg"))));
    EXPECT_EQ(fileBytes(QStringLiteral("noid-copy.cfg")).toHex(), codecEncoding(source).toHex());
}

TEST_F(EditorTest, EachListRefusesTheFirstEntryPastItsCapacity)
{
    struct Capacity
    {
        int section;
        int count;
        std::function<void(conf_info &)> fill;
        const char *message;
    };
    // Each list is filled to its limit directly in the record, so its page opens full; the lists
    // share no fields, so the loop needs no reset between them.
    const std::vector<Capacity> lists = {
        {1, CFG_MAX_COS, [](conf_info &c) {
             c.flags |= CFG_COS;
             c.cos_count = CFG_MAX_COS;
             for (int k = 0; k < CFG_MAX_COS; ++k) {
                 c.cos[k].class_id = uint8_t(k + 1);
                 c.cos_flags[k] = COS_CLASS_ID;
             }
         }, "Maximum QOS classes are defined!"},
        {2, CFG_MAX_SNMP_ACCESS, [](conf_info &c) {
             c.flags |= CFG_SNMP_ACCESS;
             c.snmp_access_count = CFG_MAX_SNMP_ACCESS;
             for (auto &e : c.snmp_access)
                 std::strcpy(e.oid, "1.3.6");
         }, "Maximum SNMP access entries are defined!"},
        {3, CFG_MAX_CPE_MAC, [](conf_info &c) {
             c.flags |= CFG_CPE_MAC;
             c.cpe_mac_count = CFG_MAX_CPE_MAC;
         }, "Maximum MAC addresses are defined!"},
        {5, CFG_MAX_SET_OBJS, [](conf_info &c) {
             c.flags |= CFG_SET_OBJS;
             c.set_obj_count = CFG_MAX_SET_OBJS;
             for (auto &o : c.set_objs) {
                 std::strcpy(o.oid, "1.3.6.1");
                 o.type = 'i';
             }
         }, "Maximum MIB objects are defined!"},
    };
    for (const Capacity &l : lists) {
        SCOPED_TRACE(l.message);
        l.fill(conf());
        ASSERT_EQ(select(l.section), 1);
        ASSERT_EQ(list()->GetRowCount(), l.count);
        boxes.clear();
        // Any dialog shown past capacity fails the test; the deque is cleared afterwards so an
        // unused entry does not reach the next list.
        dialogs.push_back([](QDialog *) { ADD_FAILURE() << "no dialog past capacity"; });
        press(1200);
        EXPECT_EQ(boxes, std::vector<QString>{QString::fromLatin1(l.message)});
        EXPECT_EQ(list()->GetRowCount(), l.count);
        dialogs.clear();
    }
}

TEST_F(EditorTest, OptionsTheRecordCannotKeepAreWarnedAboutAndAsked)
{
    // Modem capabilities beyond concatenation support are kept whole.
    const QByteArray caps = QByteArray::fromHex("0506010101020100");
    // 03 01 01 is appended so the file has network access and its save is not refused for lacking
    // it.
    open(dir.write(QStringLiteral("caps.cfg"), caps + QByteArray::fromHex("030101")));
    EXPECT_EQ(boxes, std::vector<QString>{});
    ASSERT_TRUE(saveAs(dir.file(QStringLiteral("caps-saved.cfg"))));
    EXPECT_EQ(boxes, std::vector<QString>{});
    EXPECT_TRUE(fileBytes(QStringLiteral("caps-saved.cfg")).contains(caps));

    // A class-of-service sub-option twice: the record keeps the last one only.
    const QString source = dir.write(QStringLiteral("twice.cfg"), QByteArray::fromHex("0406010101010102030101"));
    // fileCalls is emptied before this open, so the one call counted after the refused save is the
    // Open dialog's.
    fileCalls.clear();
    open(source);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("1 option(s) of this file cannot be kept"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("sub-option 1 appears twice"))) << boxes[0].toStdString();

    boxes.clear();
    // Answering no stops Save As before any file dialog opens or anything is written.
    answers = {IDNO};
    EXPECT_FALSE(saveAs(dir.file(QStringLiteral("no.cfg"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("no.cfg"))));
    EXPECT_EQ(fileCalls.size(), 1u) << "asked before the file";
    // Drops the name queued for the save dialog that never opened.
    files.clear();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Do you wish to save the file without them ?")));

    // Answering yes writes the file without the duplicated sub-option; after that, a plain Save
    // and a reopen of yes.cfg raise no box.
    answers = {IDYES};
    ASSERT_TRUE(saveAs(dir.file(QStringLiteral("yes.cfg"))));
    boxes.clear();
    EXPECT_TRUE(frame->OnSave());
    EXPECT_EQ(boxes, std::vector<QString>{});
    open(dir.file(QStringLiteral("yes.cfg")));
    EXPECT_EQ(boxes, std::vector<QString>{});
}

// A DOCSIS 3.0 file with a PacketCable configuration (its length in two bytes) opens without a word
// and is saved with that option as it stands.
TEST_F(EditorTest, PacketCableOptionOpensAndIsSavedWhole)
{
    // Converts the byte vectors of the codec helpers to QByteArray.
    auto bytes = [](const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); };
    const QString source = dir.write(QStringLiteral("d30.cfg"), bytes(packetCableFile(kTestSecret)));
    open(source);
    EXPECT_EQ(boxes, std::vector<QString>{});
    EXPECT_EQ(frame->CurrentPath(), source);
    EXPECT_EQ(conf().max_cpe, 4);
    ASSERT_TRUE(saveAs(dir.file(QStringLiteral("d30-saved.cfg"))));
    EXPECT_EQ(boxes, std::vector<QString>{});
    // The saved file must hold the option's bytes as packetCableOption() builds them, and the dump
    // is written as after any save.
    EXPECT_TRUE(fileBytes(QStringLiteral("d30-saved.cfg")).contains(bytes(packetCableOption())));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("tlvdata.out"))));
}

// Network access is written only when the file had it or the operator set the box; a file without
// it is not saved, since a modem refuses a file without it.
TEST_F(EditorTest, NetworkAccessIsStoredOnlyWhenReadOrSet)
{
    // Maximum CPEs 3 and one class of service, no network access.
    const QString source = dir.write(QStringLiteral("noaccess.cfg"), QByteArray::fromHex("1201030409010101020400989680"));
    // The file lacks network access; visiting every page and leaving it must not add it.
    open(source);
    ASSERT_EQ(boxes, std::vector<QString>{});
    for (int s = 0; s < 7; ++s)
        ASSERT_EQ(select(s), 1) << s;
    ASSERT_EQ(select(0), 1);
    EXPECT_FALSE(conf().flags & CFG_NETWORK_ACCESS);
    // The save is refused with the mandatory-parameter message before its file dialog opens, so
    // fileCalls still counts only the Open dialog.
    EXPECT_FALSE(saveAs(dir.file(QStringLiteral("saved.cfg"))));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Mandatory parameter (Network Access) isn't set")});
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("saved.cfg"))));
    EXPECT_EQ(fileCalls.size(), 1u) << "refused before the dialog";
    // Drops the save name no dialog took.
    files.clear();

    struct Case
    {
        const char *file;
        bool check;     // the box as the operator leaves it
        const char *access;  // the network-access option saved
    };
    const Case cases[] = {
        {"1201030409010101020400989680", true, "030101"},   // set by the operator
        {"0301001201030409010101020400989680", false, "030100"},  // denied in the file stays denied
        {"0301011201030409010101020400989680", false, "030100"},  // cleared by the operator
    };
    // Each case opens its file, sets the network-access box on the general page as the operator
    // leaves it, and checks that the saved file starts with the expected option.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.file);
        open(dir.write(QStringLiteral("access.cfg"), QByteArray::fromHex(k.file)));
        ASSERT_EQ(select(0), 1);
        control<QCheckBox>(1178)->setChecked(k.check);
        boxes.clear();
        ASSERT_TRUE(saveAs(dir.file(QStringLiteral("saved.cfg"))));
        EXPECT_EQ(boxes, std::vector<QString>{});
        EXPECT_TRUE(fileBytes(QStringLiteral("saved.cfg")).startsWith(QByteArray::fromHex(k.access)))
            << fileBytes(QStringLiteral("saved.cfg")).toHex().toStdString();
    }
}

// A file whose integrity checks do not match it opens with a warning, so that it is not passed on
// as good once a save has signed it anew.
TEST_F(EditorTest, WrongIntegrityChecksAreToldAtOpen)
{
    // encodeRecord signs this record with the test secret; it holds only network access and the
    // software file name cm.bin.
    auto record = freshRecord();
    record->conf.flags = CFG_NETWORK_ACCESS | CFG_SW_FILE;
    record->conf.network_access = 1;
    std::strcpy(record->conf.sw_file, "cm.bin");
    const QByteArray good = encodeRecord(*record);  // 03 01 01, 09 06 "cm.bin", CM MIC, CMTS MIC, end
    // 48 bytes: 3 for network access, 8 for the file name (type, length, six characters), 18 for
    // each check (type, length 16, 16 bytes) and 1 for the end.
    ASSERT_EQ(good.size(), 48);
    set_shared_secret("another secret", 14);
    QByteArray otherSecret(CFG_FILE_SIZE, '\0');
    // The same record signed under another secret, with the buffer trimmed to the count in_tlv
    // returns.
    otherSecret.resize(in_tlv(record.get(), TLV_SELECT_CONFIG, reinterpret_cast<uint8_t *>(otherSecret.data()), CFG_FILE_SIZE,
                              nullptr, 0, 1));
    const QString cm = QStringLiteral("The CM integrity check (MD5) of this file does not match its contents.");
    const QString cmts = QStringLiteral("The CMTS integrity check of this file does not match its contents and the shared secret in use.");
    const QString damaged = QStringLiteral("The file may be damaged; a save signs it anew.");
    const QString secret = QStringLiteral("The file may be damaged or signed with another shared secret; a save signs it anew.");
    // Flips the low bit of one byte. At 2 it changes the network-access value; at 8 it turns the b
    // of cm.bin (0x62) into c (0x63), giving cm.cin; 15 falls in the CM check (bytes 11 to 28) and
    // 40 in the CMTS check (bytes 29 to 46).
    auto flipped = [&good](int at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    struct Case
    {
        const char *name;
        QByteArray file;
        QString message;  // empty: none
    };
    // By the expected messages, a changed file name breaks only the CM check, while a changed
    // network access or CM check breaks both; a changed CMTS check or another secret breaks only
    // the CMTS check, and then the message names the secret as a possible cause.
    const std::vector<Case> cases = {
        {"as signed", good, QString()},
        {"without checks", QByteArray::fromHex("0301010906636d2e62696e"), QString()},
        {"software file name changed", flipped(8), cm + QLatin1Char('\n') + damaged},
        {"network access changed", flipped(2), cm + QLatin1Char('\n') + cmts + QLatin1Char('\n') + damaged},
        {"CM MIC changed", flipped(15), cm + QLatin1Char('\n') + cmts + QLatin1Char('\n') + damaged},
        {"CMTS MIC changed", flipped(40), cmts + QLatin1Char('\n') + secret},
        {"signed with another secret", otherSecret, cmts + QLatin1Char('\n') + secret},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = dir.write(QStringLiteral("signed.cfg"), k.file);
        boxes.clear();
        open(path);
        EXPECT_EQ(boxes, k.message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{k.message});
        // The file is open all the same.
        EXPECT_EQ(frame->CurrentPath(), path);
        // The record is loaded despite the warnings, so the file name reads as stored: cm.cin
        // where byte 8 was flipped.
        EXPECT_EQ(QString::fromLatin1(conf().sw_file), k.name == std::string("software file name changed")
                                                           ? QStringLiteral("cm.cin")
                                                           : QStringLiteral("cm.bin"));
    }
}

TEST_F(EditorTest, HostileFilesLeaveTheEditorAsItWas)
{
    const QString good = dir.write(QStringLiteral("good.cfg"), dataFile("full10.cfg"));
    open(good);
    // Open starts in the program's folder and remembers the folder it offered.
    ASSERT_EQ(fileCalls.size(), 1u);
    EXPECT_EQ(fileCalls[0].title, QStringLiteral("Open an Existing Configuration file"));
    EXPECT_EQ(fileCalls[0].filter, QStringLiteral("Config Files (*.cfg);;Binary Files (*.out);;All Files (*)"));
    // Open offers the current folder, which the fixture set to dir, and the folder it offered is
    // written to the profile's CFGFILEDIRECTORY entry.
    EXPECT_EQ(QDir(fileCalls[0].directory).canonicalPath(), QDir(dir.path()).canonicalPath());
    QString remembered;
    ReadProfileString(QStringLiteral("CFGFILEDIRECTORY"), QStringLiteral("cfgFilePathName"), remembered);
    EXPECT_EQ(remembered, fileCalls[0].directory);
    ASSERT_EQ(select(5), 1);
    const QStringList shown = rows();
    // A byte copy of the whole record, compared after each failed open to show that none of it was
    // touched.
    const QByteArray record(reinterpret_cast<const char *>(frame->GetConfig()), sizeof(cm_config_data));
    struct Hostile
    {
        const char *name;
        QByteArray content;  // null: no file
        const char *message;
    };
    // A null content writes no file: missing.cfg does not exist, and pipe.cfg becomes a named pipe
    // below. QByteArray("") is empty but not null, so empty.cfg is written with no bytes, and
    // big.cfg is one byte over the 5120 a file may hold.
    const std::vector<Hostile> files = {
        {"cut.cfg", dataFile("full10.cfg").left(100), "The file is not a configuration file that can be read: "},
        {"text.cfg", "Hello, this is a text file.\n", "The file is not a configuration file that can be read: "},
        {"mta.cfg", QByteArray::fromHex("fe01010b0f300d06082b06010201010500040161fe01ff"),
         "The file is not a configuration file that can be read: It is a PacketCable MTA configuration file"},
        {"empty.cfg", QByteArray(""), "Error reading from file"},
        {"big.cfg", QByteArray(5121, '\0'), "The file is 5121 bytes long; a configuration file holds at most 5120 bytes."},
        {"missing.cfg", QByteArray(), "Cannot open the file"},
        {"pipe.cfg", QByteArray(), "Cannot open the file"},
    };
    // A named pipe in place of a file must be refused with the same message as a missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("pipe.cfg"))).constData(), 0600), 0);
    for (const Hostile &h : files) {
        SCOPED_TRACE(h.name);
        const QString path = h.content.isNull() ? dir.file(QLatin1String(h.name)) : dir.write(QLatin1String(h.name), h.content);
        boxes.clear();
        open(path);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].startsWith(QLatin1String(h.message))) << boxes[0].toStdString();
        // After each refusal the window still shows the good file's path, title, rows and record.
        EXPECT_EQ(frame->CurrentPath(), good);
        EXPECT_EQ(frame->windowTitle(), good);
        EXPECT_EQ(rows(), shown);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(frame->GetConfig()), sizeof(cm_config_data)), record);
    }
}

TEST_F(EditorTest, FailedSavesKeepTheOldFileAndThePath)
{
    const QString target = dir.write(QStringLiteral("old.cfg"), dataFile("full10.cfg"));
    open(target);
    // Below a regular file.
    boxes.clear();
    // target is a regular file, so nothing can be created below it; the refusal keeps the current
    // path.
    EXPECT_FALSE(saveAs(target + QStringLiteral("/below.cfg")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Cannot open the file for write access\n"))) << boxes[0].toStdString();
    EXPECT_EQ(frame->CurrentPath(), target);

    // More than a file holds.
    conf_info &c = conf();
    c.flags |= CFG_SET_OBJS;
    c.set_obj_count = 60;
    for (uint32_t k = 0; k < 60; ++k) {
        set_obj &o = c.set_objs[k];
        std::memset(&o, 0, sizeof o);
        std::strcpy(o.oid, "1.3.6.1.4.1.32473.1");
        o.type = 's';
        std::memset(o.value, 'v', 100);
    }
    // The record was changed directly, bypassing the pages, so the document is marked modified by
    // hand.
    frame->SetModified(true);
    select(1);
    boxes.clear();
    // The too-large record is refused before the old file is touched; the file, the path and the
    // modified mark all stay as they were.
    EXPECT_FALSE(frame->OnSave());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Unable to Save File \nThe configuration does not fit in 5120 bytes")))
        << boxes[0].toStdString();
    EXPECT_EQ(fileBytes(QStringLiteral("old.cfg")), dataFile("full10.cfg"));
    EXPECT_EQ(frame->CurrentPath(), target);
    EXPECT_TRUE(frame->GetDocument()->IsModified());
}

// The save prompt of Close, New and Open on a modified document.
TEST_F(EditorTest, SavePromptAnswers)
{
    const QByteArray original = dataFile("full10.cfg");
    enum Command { Close, New, Open };
    struct Case
    {
        Command command;
        int answer;
        bool failingSave;
        bool saved;     // the file holds the edit afterwards
        bool goesOn;    // the command went on (window closed, record cleared, other file open)
    };
    // For example Close with IDCANCEL saves nothing and keeps the window, while Open with IDYES
    // and a failing save keeps the file's bytes and does not open the other file.
    const std::vector<Case> cases = {
        {Close, IDYES, false, true, true},  {Close, IDNO, false, false, true},   {Close, IDCANCEL, false, false, false},
        {Close, IDYES, true, false, false}, {New, IDYES, false, true, true},     {New, IDNO, false, false, true},
        {New, IDCANCEL, false, false, false}, {New, IDYES, true, false, false},  {Open, IDYES, false, true, true},
        {Open, IDNO, false, false, true},   {Open, IDCANCEL, false, false, false}, {Open, IDYES, true, false, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &k = cases[i];
        SCOPED_TRACE(i);
        // Close cases delete the window, so a new one is made when needed; the page load then
        // forgets what the last case typed.
        ensureWindow();
        sendMessage(page(), WM_CFG_PAGE_LOAD);
        const QString path = dir.write(QStringLiteral("prompt.cfg"), original);
        open(path);
        ASSERT_EQ(select(0), 1);
        type(1176, QStringLiteral("9"));
        // For a failing save, a maximum CPE count of 0 is typed without leaving the page; the
        // refusal comes only when the save stores the page, so the document is also marked
        // modified by hand.
        if (k.failingSave)
            type(1183, QStringLiteral("0"));  // refused when the save stores the page
        else
            ASSERT_EQ(select(0), 1);
        ASSERT_TRUE(frame->GetDocument()->IsModified() || k.failingSave);
        if (k.failingSave)
            frame->SetModified(true);
        boxes.clear();
        // A failing save raises more boxes than the prompt, so several answers are queued.
        if (k.failingSave)
            answers = {IDOK, IDYES, IDYES, IDOK, IDOK};
        else
            answers = {k.answer};
        const QString other = dir.write(QStringLiteral("other.cfg"), dataFile("minimal.cfg"));
        switch (k.command) {
        case Close: frame->close(); break;
        case New: frame->OnNewFile(); break;
        case Open: open(other); break;
        }
        // Deferred deletions are run so that a window whose close went on is really gone and the
        // QPointer frame reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!k.failingSave) {
            ASSERT_GE(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], QStringLiteral("The values in the configuration file %1 have been changed. \n Do you wish to save your changes ?").arg(path));
        }
        // The file changes only when the prompt's save succeeded.
        EXPECT_EQ(fileBytes(QStringLiteral("prompt.cfg")) != original, k.saved);
        if (k.command == Close) {
            EXPECT_EQ(frame.isNull(), k.goesOn);
        } else if (k.command == New) {
            EXPECT_EQ(frame->CurrentPath() == QStringLiteral("cm.cfg"), k.goesOn);
        } else {
            EXPECT_EQ(frame->CurrentPath() == other, k.goesOn);
        }
        // The next case starts unmarked, and names no dialog took are dropped, so nothing carries
        // over.
        if (frame)
            frame->SetModified(false);
        files.clear();
    }
}

// What a saved file holds, decoded.
std::unique_ptr<cm_config_data> decodeFile(const QByteArray &file)
{
    auto data = freshRecord();
    CodecReport report;
    decode_tlv_buffer(data.get(), TLV_SELECT_CONFIG, reinterpret_cast<const uint8_t *>(file.constData()), int(file.size()),
                      1, &report);
    return data;
}

// A page compares with what it last stored: after a save, nothing is changed until a field is, and a
// field set back to its value at the load is stored (and asked about at Close) like any other edit.
TEST_F(EditorTest, FieldSetBackAfterASaveIsStored)
{
    // The source holds BPI timer 6 at 60 and one descriptor named First ISP, and it has no
    // upstream channel or frequency; each case edits fields of these kinds.
    auto source = freshRecord();
    conf_info &s = source->conf;
    s.flags = CFG_NETWORK_ACCESS | CFG_BPI;
    s.network_access = 1;
    s.bpi_flags = 1u << 6;
    s.bpi[6] = 60;
    s.tcd.spd_count = 1;
    s.tcd.spd[0].flags = SPD_IN_USE | SPD_ISPNAME;
    std::strcpy(s.tcd.spd[0].ispname, "First ISP");
    const QByteArray file = encodeRecord(*source);
    ASSERT_FALSE(file.isEmpty());

    struct Case
    {
        const char *what;
        int section;
        std::vector<std::pair<int, QString>> edit, back;
        std::function<bool(const conf_info &)> holdsLoaded;
    };
    // Each case types edit, saves, then types back the values as loaded; holdsLoaded tells whether
    // a record has those values. An emptied field stands for a value the source never had.
    const std::vector<Case> cases = {
        {"upstream channel and frequency emptied", 0, {{1176, "7"}, {1175, "555000000"}}, {{1176, ""}, {1175, ""}},
         [](const conf_info &c) { return !(c.flags & (CFG_US_CHANNEL_ID | CFG_DS_FREQUENCY)); }},
        {"authorization reject wait time", 4, {{1186, "99"}}, {{1186, "60"}},
         [](const conf_info &c) { return (c.bpi_flags & (1u << 6)) && c.bpi[6] == 60; }},
        {"ISP name", 6, {{1194, "Second ISP"}}, {{1194, "First ISP"}},
         [](const conf_info &c) { return QByteArray(c.tcd.spd[0].ispname) == "First ISP"; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ensureWindow();
        open(dir.write(QStringLiteral("source.cfg"), file));
        ASSERT_EQ(select(k.section), 1);
        for (const auto &[id, text] : k.edit)
            type(id, text);
        const QString target = dir.file(QStringLiteral("saved.cfg"));
        ASSERT_TRUE(saveAs(target));
        // The save must really hold the edit, or the final check would prove nothing.
        ASSERT_FALSE(k.holdsLoaded(decodeFile(fileBytes(QStringLiteral("saved.cfg")))->conf));
        // Nothing changed since the save: storing the page, as Close does, changes nothing.
        ASSERT_TRUE(frame->StoreCurrentPage());
        EXPECT_FALSE(frame->GetDocument()->IsModified());

        // The loaded values now differ from what was last stored, so Close must ask, and IDYES
        // writes them.
        for (const auto &[id, text] : k.back)
            type(id, text);
        boxes.clear();
        answers = {IDYES};
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("The values in the configuration file %1 have been changed. \n Do "
                                                             "you wish to save your changes ?")
                                                  .arg(target)});
        EXPECT_TRUE(frame.isNull());
        EXPECT_TRUE(k.holdsLoaded(decodeFile(fileBytes(QStringLiteral("saved.cfg")))->conf));
    }
}

// An edit of a MIB object that changes only its object id keeps the value's bytes, whatever the list shows.
TEST_F(EditorTest, MibObjectEditKeepsAnUnchangedValuesBytes)
{
    auto source = freshRecord();
    conf_info &s = source->conf;
    s.flags = CFG_NETWORK_ACCESS | CFG_SET_OBJS;
    s.network_access = 1;
    s.set_obj_count = 1;
    std::strcpy(s.set_objs[0].oid, "1.3.6.1.4.1.32473.1");
    s.set_objs[0].type = 's';
    // Four bytes are copied: a, 0x01, b and the ending zero, listed as a\x01b.
    std::memcpy(s.set_objs[0].value, "a\x01" "b", 4);
    open(dir.write(QStringLiteral("binary.cfg"), encodeRecord(*source)));
    ASSERT_EQ(select(5), 1);
    ASSERT_EQ(rows(), QStringList{QStringLiteral("1.3.6.1.4.1.32473.1\tOctet string\ta\\x01b")});
    selectRow(0);
    // Only the object id field is answered; the value is left as the dialog filled it.
    dialogs.push_back(answer({{1204, "1.3.6.1.4.1.32473.2"}}));
    press(1377);
    ASSERT_EQ(rows(), QStringList{QStringLiteral("1.3.6.1.4.1.32473.2\tOctet string\ta\\x01b")});
    ASSERT_TRUE(saveAs(dir.file(QStringLiteral("renamed.cfg"))));
    const auto saved = decodeFile(fileBytes(QStringLiteral("renamed.cfg")));
    ASSERT_EQ(saved->conf.set_obj_count, 1u);
    const set_obj &o = saved->conf.set_objs[0];
    EXPECT_STREQ(o.oid, "1.3.6.1.4.1.32473.2");
    EXPECT_EQ(o.type, 's');
    // The value is read up to its first zero byte, so this compares the three bytes a, 0x01 and b.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(o.value)).toHex(), QByteArray("a\x01" "b").toHex());
}

TEST_F(EditorTest, FirstSaveOfANewFileAsksWhereAndTheDialogAddsTheSuffix)
{
    // Network access is set so the save is not refused for lacking it.
    select(0);
    control<QCheckBox>(1178)->setChecked(true);
    files.push_back(dir.file(QStringLiteral("first")));
    ASSERT_TRUE(frame->OnSave());
    ASSERT_EQ(fileCalls.size(), 1u);
    EXPECT_TRUE(fileCalls[0].save);
    EXPECT_EQ(fileCalls[0].filter, QStringLiteral("Config files (*.cfg);;Binary Files (*.out);;All Files (*)"));
    // The save dialog starts at the default name cm.cfg in the current folder, yet cm.cfg itself
    // is never written.
    EXPECT_EQ(QDir::cleanPath(fileCalls[0].directory), QDir::cleanPath(dir.file(QStringLiteral("cm.cfg"))));
    EXPECT_EQ(frame->CurrentPath(), dir.file(QStringLiteral("first.cfg")));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("cm.cfg"))));

    // The fixture adds .cfg only to a file name without a dot: name gets it even though its folder
    // dotted.dir has one, while binary.out and two.dots.bin are kept as typed.
    const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("plain"), QStringLiteral("plain.cfg")},
        {QStringLiteral("binary.out"), QStringLiteral("binary.out")},
        {QStringLiteral("dotted.dir/name"), QStringLiteral("dotted.dir/name.cfg")},
        {QStringLiteral("two.dots.bin"), QStringLiteral("two.dots.bin")},
    };
    // dotted.dir must exist for the save into it to succeed.
    QDir(dir.path()).mkdir(QStringLiteral("dotted.dir"));
    for (const auto &[typed, written] : names) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(saveAs(dir.file(typed)));
        EXPECT_EQ(fileCalls.back().defaultSuffix, QStringLiteral("cfg"));
        EXPECT_TRUE(QFile::exists(dir.file(written)));
        EXPECT_EQ(frame->CurrentPath(), dir.file(written));
    }

    // The name written is the one the dialog asked about before replacing it.
    const QString taken = dir.write(QStringLiteral("taken.cfg"), "someone else's file");
    overwriteAsked.clear();
    ASSERT_TRUE(saveAs(dir.file(QStringLiteral("taken"))));
    EXPECT_EQ(frame->CurrentPath(), dialogResults.back());
    EXPECT_EQ(overwriteAsked, std::vector<QString>{taken});
}

} // namespace
