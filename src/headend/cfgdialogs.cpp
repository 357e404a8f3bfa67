/*
 * Describes the row-edit and settings dialogs as data. Each template has an id, a caption,
 * controls in control order and a row of buttons, and build turns one template into a grid with
 * labels in the first column and controls in the second. RegisterConfigDialogTemplates gives
 * CSnmpDialog one builder per template id, and the count helpers tell callers how many values a
 * template binds and how many of those are cells of a row. The dialog classes at the end refine
 * CSnmpDialog for single templates: they clear placeholder values, offer filter names, lock
 * identity fields, refuse some frame types and check bandwidth ranges.
 */
#include "headend/cfgdialogs.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "snmpui/snmplsb.h"
#include "snmpui/wndstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

namespace {

// Kinds of control: edit, multi-line edit (Enter starts a new line), drop-down list, drop-down
// combo, check box, further check box of its group (the group is one bound value, a bit mask),
// first radio button of a group, further radio button, a text (no control of the row), a hidden
// bound list box (a table the dialog reads, no cell of the row).
enum Kind : char { Edit = 'E', Text = 'T', List = 'L', Combo = 'C', Check = 'X', NextCheck = 'x', Radio = 'R', NextRadio = 'r', Static = 'S',
                   ListBox = 'B' };
// Sorted: a drop-down list that shows its choices in alphabetical order. Unbound: the dialog
// exchanges the control itself, no settings key binds it. Command: bound, but an action the
// dialog sets, no cell of the row.
enum Flag : unsigned { Hidden = 1, ReadOnly = 2, Disabled = 4, Password = 8, Sorted = 16, Unbound = 32, Command = 64 };

// One control of a template: its id, its Kind as a character, its label (the caption, for check
// and radio buttons), a mask of Flag bits and, for the first button of a group, the group caption
// shown in the label column.
struct Control
{
    int id;
    char kind;
    const char *label;
    unsigned flags = 0;
    const char *group = nullptr; // the caption of the group a radio group's first button opens
};

// A push button of the dialog's bottom row; build acts only on its Hidden and Disabled flags.
struct Button
{
    int id;
    const char *text;
    unsigned flags = 0;
};

// One dialog, found by the same id that CSnmpDialog is registered and constructed with.
struct Template
{
    int id;
    const char *caption;
    QList<Control> controls;
    QList<Button> buttons;
};

// Shared button rows that differ only in the OK caption; build makes id 1 the default button.
const QList<Button> kOkCancelHelp = {{1, "&OK"}, {2, "&Cancel"}, {1066, "&Help"}};
const QList<Button> kOkCancelHelpLower = {{1, "&Ok"}, {2, "&Cancel"}, {1066, "&Help"}};
// Short flag combinations for the table below: H is hidden, O read-only, D disabled and S sorted.
constexpr unsigned H = Hidden;
constexpr unsigned HO = Hidden | ReadOnly;
constexpr unsigned HD = Hidden | Disabled;
constexpr unsigned HOD = Hidden | ReadOnly | Disabled;
constexpr unsigned S = Sorted;
constexpr unsigned HS = Hidden | Sorted;

// The row-edit templates; controls in control order (the order of the template).
const QList<Template> &templates()
{
    // Built on the first call and kept for the life of the process; findTemplate returns pointers
    // into it, which stay valid because it is never changed.
    static const QList<Template> all = {
        {321, "Log Host Configuration", {{1023, Edit, "Address:"}, {1019, List, "Level:", S}}, kOkCancelHelp},
        {330, "SNMP Host Configuration",
         {{571, Edit, "Community Name:", Password}, {590, Edit, "SNMP Host:"}, {964, Radio, "Read Only", 0, " Access "}, {963, NextRadio, "Read/Write"}},
         kOkCancelHelp},
        {331, "SNMP Trap Host Configuration", {{571, Edit, "Community Name:", Password}, {590, Edit, "SNMP Trap Host:"}}, kOkCancelHelp},
        {376, "TFTP Client Configuration", {{1228, Edit, "Address:"}, {1027, List, "", HS}}, kOkCancelHelp},
        {10025, "Privacy Attributes Edit",
         {{1034, Edit, "", HO}, {992, Edit, "Authentication Life Time"}, {1028, Edit, "TEK Life Time"},
          {1032, Edit, "Authentication Grace Time"}, {1033, Edit, "TEK Grace Time"}, {1035, Edit, "", HO}, {572, Edit, "", HO},
          {1036, Edit, "", HO}, {1037, Edit, "", HO}},
         kOkCancelHelp},
        {10028, "Authorization Table Edit",
         {{613, Edit, "", HO}, {614, Edit, "", HO}, {615, Edit, "", HO}, {616, Edit, "", HO}, {623, Edit, "", HO},
          {618, Edit, "CM Life Time"}, {617, Edit, "", HO}, {620, Edit, "CM Reset"}, {622, Edit, "", HO}, {612, Edit, "", HO},
          {621, Edit, "", HO}, {619, Edit, "", HO}, {610, Edit, "", HO}, {608, Edit, "", HO}, {624, Edit, "", HO},
          {611, Edit, "", HO}},
         kOkCancelHelp},
        {10047, "TEK Table Edit",
         {{992, Edit, "", HO}, {993, Edit, "", HO}, {1032, Edit, "TEK Life Time"}, {994, Edit, "", HO}, {995, Edit, "", HO},
          {996, Edit, "", HO}, {997, Edit, "", HO}, {998, Edit, "", HO}, {999, Edit, "", HO}, {1000, Edit, "", HO},
          {1001, Edit, "", HO}, {1002, Edit, "", HO}, {1003, Edit, "", HO}, {1004, Edit, "", HO}, {1005, Edit, "", HO}},
         kOkCancelHelp},
        {292, "IP Route Configuration",
         {{1119, Edit, "Destination:"}, {1120, Edit, "Metric:"}, {571, Edit, "Gateway:"}, {770, Edit, "Netmask:"},
          {1093, Edit, "Interface", H}},
         {{1, "&OK"}, {2, "&Cancel"}, {1066, "&Help"}, {457, "Clo&se"}}},
        {442, "Downstream Channel Edit",
         {{1544, Edit, "", H}, {1545, Edit, "", H}, {1537, Edit, "Frequency:", ReadOnly}, {1538, Edit, "Channel Width", ReadOnly},
          {1540, List, "Modulation:", S}, {1541, List, "Interleave:", S}, {1542, Edit, "Tx Power:"}},
         kOkCancelHelp},
        {441, "MAC Configuration Edit",
         {{1526, Edit, "", HD}, {1544, Edit, "", HD}, {571, Edit, "Sync Interval:"}, {992, Edit, "UCD Interval:"},
          {1013, Edit, "Max Service Ids:", HD}, {1034, Edit, "Insertion Interval:"}, {1014, Edit, "Invited Ranging Retries:"}},
         kOkCancelHelp},
        {533, "Upstream Channel Edit",
         {{1544, Edit, "", H}, {1545, Edit, "", H}, {1537, Edit, "Frequency:"}, {1538, Edit, "Channel Width"},
          {1546, Edit, "Modulation Profile Index"}, {1547, Edit, "Slot size"}, {1548, Edit, "TxTimingOffset", H},
          {1549, Edit, "Ranging Backoff Start"}, {1036, Edit, "Ranging Backoff End"}, {1037, Edit, "TxBackoff Start"},
          {1550, Edit, "TxBackoff End"}},
         kOkCancelHelp},
        {10039, "Upstream Channel Vendor Ext",
         {{571, Edit, "", H}, {992, Edit, "Config Change Count"}, {1028, Edit, "Spectrum Inv"}, {1033, Edit, "Preamble"},
          {1034, Edit, "Sym Rate"}, {1032, Edit, "", H}, {1035, Edit, "", H}, {1021, Edit, "", H},
          {1022, Edit, "CrcErrorTreshold"}, {1023, Edit, "HeaderChecksumErrorTreshold"}, {1024, Edit, "UncorrectableTreshold"},
          {1029, Edit, "ErrorDetectionInterval"}, {1044, Edit, "Power Level"}},
         kOkCancelHelp},
        {10057, "Upstream Frequency Edit",
         {{1544, Edit, "", HOD}, {1007, Edit, "Index", HD}, {1537, Edit, "Frequency"}}, kOkCancelHelp},
        {539, "Modulation Profile Edit",
         {{571, Edit, "Profile Index"}, {1027, List, "Interval Usage Code", S}, {1029, List, "Type", S}, {572, Edit, "PreambleLen"},
          {1028, List, "Differential Encoding", S}, {574, Edit, "FEC Error Correction"}, {992, Edit, "FEC Codeword Length"},
          {1032, Edit, "Scrambler Seed"}, {1033, Edit, "Max Burst Size"}, {1034, Edit, "Guard Time Size", H},
          {1030, List, "Last codeword shortened", S}, {1031, List, "Scrambler", S}, {1026, List, "Control", HS}},
         kOkCancelHelp},
        {10034, "Burst Profile Edit",
         {{1033, Edit, "", HO}, {1034, Edit, "", HO}, {571, Edit, "BP Len"}, {992, Edit, "BP Pattern"},
          {1028, Edit, "BP Detection Window"}, {1032, Edit, "BP Correlation Threshold"}, {1358, Edit, "Mismatch Threshold"},
          {1029, List, "BP DerandomizerPRS", S}, {1030, Edit, "BP EqualizerTrainingSeqLength"}, {1031, Edit, "BP PreamblValOffset"}},
         kOkCancelHelp},
        {10060, "Chassis Connection Info. Edit",
         {{1008, Edit, "", HO}, {1012, Edit, "", HO}, {1009, List, "Command", S}, {1010, Edit, "", HO}},
         {{1, "OK"}, {2, "Cancel"}, {1066, "&Help"}}},
        {545, "CMTS Service Edit",
         {{1544, Edit, "", H}, {1551, Edit, "", H}, {1552, Edit, "", H}, {1558, List, "CMTS Service Admin Status:", S},
          {1554, Edit, "", H}, {1555, Edit, "", H}, {1556, Edit, "", H}, {1557, Edit, "", H}},
         kOkCancelHelp},
        {449, "Service Provider Descriptor",
         {{1464, Edit, "Index: **"}, {1411, Edit, "Name:"}, {1412, Edit, "Phone Num1:**"}, {1413, Edit, "Phone Num2:"},
          {1414, Edit, "Phone Num3:"}, {1415, Edit, "Connection Threshold:**"}, {1416, Edit, "Username:"},
          {113, Edit, "Password:", Password}, {1297, List, "PPP Authentication:"}, {1011, Edit, "Radius Realm:"},
          {1417, Check, "Factory Default"}, {1027, List, "DHCP Authenticate:", S}, {1013, Check, "Status"},
          {1475, Edit, "DHCP Address:**"}, {1476, Edit, "DHCP Hop Count:**"}},
         {{1, "&Ok"}, {2, "&Cancel"}, {1066, "&Help"}, {457, "Clo&se", H}, {1068, "&Vendor Extension....", HD}}},
        {458, "Update ARP Table",
         {{1027, List, "Interface Name:", S}, {1458, Edit, "IP Address:"}, {1457, Edit, "MAC Address:"}, {1026, Combo, "", H}},
         {{1, "&Ok"}, {2, "&Cancel"}, {1066, "&Help"}, {457, "Clo&se", H}}},
        {433, "Cable Interface Configuration Downstream",
         {{1090, Edit, "Name:", ReadOnly | Disabled}, {709, List, "Input Filter:", Disabled | Sorted}, {1028, List, "Output Filter:", S},
          {1025, Check, "Link Up/Down Traps"}},
         kOkCancelHelp},
        {374, "Ethernet Interface Configuration",
         {{1090, Edit, "Name:", ReadOnly | Disabled}, {709, List, "Input Filter:", S}, {1028, List, "Output Filter:", S},
          {1025, Check, "Link Up/Down Traps"}},
         {{1, "&OK"}, {2, "&Cancel"}, {1066, "&Help"}, {1068, "&Get", H}}},
        {10154, "Class of Service ",
         {{1296, Edit, "COS Profile Name"}, {1299, List, "Row Status", S}, {1297, Edit, "Maximum Upstream Bandwidth"},
          {1298, Edit, "Maximum Downstream Bandwidth"}, {1301, List, "Default QoS", S}},
         kOkCancelHelp},
        {432, "Cable IP Network Configuration",
         {{1402, Edit, "Name:"}, {571, Edit, "", H}, {1403, Edit, "Address/Mask:"}, {1102, List, "Frame:"}},
         {{1, "&OK"}, {2, "&Cancel"}, {1066, "&Help"}, {653, "Close", H}}},
        {307, "Ethernet IP Network Configuration",
         {{1090, Edit, "Name:"}, {571, Edit, "", H}, {1100, Edit, "Address/\nMask:"}, {1102, List, "Frame:"},
          {1027, List, "Routing\nProtocol:", S}, {1025, Check, "Send Default", 0, "Routing Policies"},
          {1030, NextCheck, "Send Routes"}, {1031, NextCheck, "Send Subnets"}, {1041, NextCheck, "Accept Default"},
          {1045, NextCheck, "Silent"}, {1221, NextCheck, "Split Horizon"}, {1222, NextCheck, "Poison Reverse"},
          {1223, NextCheck, "Flash Update"}, {1224, NextCheck, "Simple Authentication"}, {1225, NextCheck, "Send RIP V1"},
          {1226, NextCheck, "Receive RIP V1"}, {1227, NextCheck, "Receive RIP V2"}, {1101, List, "Broadcast Address:", S},
          {1103, Edit, "Max Reassembly:"}},
         {{1, "&OK"}, {2, "&Cancel"}, {1066, "&Help"}, {457, "Clo&se", H}}},
        {498, "Ping Entry",
         {{1037, Edit, "Index"}, {1119, Edit, "Destination"}, {571, Edit, "", HO}, {572, Edit, "", HO},
          {1521, Edit, "Data Size"}, {1522, Edit, "Data"}, {1520, Edit, "Timeout"}, {1523, Edit, "Count"},
          {1524, Edit, "Interval"}, {1525, Edit, "Time to Live"}, {1036, Edit, "Self Destroy Delay"},
          {1027, List, "RowStaus", S}, {573, Edit, "", HO}, {574, Edit, "", HD}, {575, Edit, "", HO}, {576, Edit, "", HO},
          {577, Edit, "", HO}, {578, Edit, "", HO}, {579, Edit, "", HO}, {580, Edit, "", HO}, {581, Edit, "", HO},
          {582, Edit, "", HO}, {583, Edit, "", HO}},
         {{1, "OK"}, {2, "Cancel"}}},
        {452, "Cable Interface Configuration - Upstream",
         {{1090, Edit, "Name:", ReadOnly | Disabled}, {709, List, "Input Filter:", S}, {1028, List, "Output Filter:", S},
          {1025, Check, "Link Up/Down Traps"}},
         kOkCancelHelp},
        // Dialogs no window opens: each binds its controls and sends what changed on Set.
        {459, "DHCP Configuration",
         {{1027, List, "Relay Agent Status:", S}, {1459, Edit, "Primary DHCP Server:"}, {1462, Edit, "Alternate DHCP Server:"},
          {1062, Edit, "CMGIADDR"}, {1061, Edit, "CPEGIADDR"}, {1060, ListBox, "", H | Command}},
         {{102, "&Set"}, {2, "&Cancel"}, {1066, "&Help"}, {1068, "&Get", H}}},
        {461, "TCD Status", {{960, Check, "Enable TCD"}, {1418, Edit, "TCD Frequency:"}},
         {{102, "&Set"}, {2, "&Cancel"}, {1066, "&Help"}}},
        {463, "Disable TSI",
         {{1472, Check, "Enable TSI"},
          {-1, Static, "If the box is un-checked the CMTS will stop sending TSI messages downstream."}},
         {{102, "&Set"}, {2, "&Cancel"}, {1066, "&Help"}}},
        {336, "IPX Route Configuration",
         {{1124, Edit, "", H | Unbound}, {1125, Edit, "", H | Unbound}, {1126, Edit, "Net Number:", Unbound},
          {1123, Edit, "Gateway:", Unbound}, {571, Edit, ".", Unbound}, {1120, Edit, "Metric:", Unbound},
          {1122, Edit, "Ticks:", Unbound}},
         {{1, "&OK"}, {2, "&Cancel"}, {457, "Clo&se"}, {1066, "&Help"}}},
        {10061, "Interface Details", {{1090, Edit, "Description:", ReadOnly}, {1091, Edit, "Type:", ReadOnly}}, kOkCancelHelp},
        {372, "Filter File Name",
         {{1090, Edit, "Name:"}, {992, List, "", H}, {1028, Edit, "", ReadOnly | Disabled | Unbound}, {571, Text, "", Unbound},
          {1029, Combo, "", H | Command}},
         {{1267, "&Save"}, {2, "&Cancel"}, {1066, "&Help"}}},
    };
    return all;
}

const Template *findTemplate(int id)
{
    // Linear search that returns the first template with the id, or null when none has it.
    for (const Template &t : templates())
        if (t.id == id)
            return &t;
    return nullptr;
}

void build(QDialog *dialog, const Template &t)
{
    // Every widget is parented to the dialog, which therefore owns them. row counts grid rows, and
    // a hidden control still takes its row.
    dialog->setWindowTitle(QString::fromLatin1(t.caption));
    auto *outer = new QVBoxLayout(dialog);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    for (const Control &c : t.controls) {
        QWidget *w = nullptr;
        QLabel *label = nullptr;
        const QString text = QString::fromLatin1(c.label);
        switch (c.kind) {
        case Edit: {
            auto *edit = new QLineEdit(dialog);
            edit->setReadOnly(c.flags & ReadOnly);
            if (c.flags & Password)
                edit->setEchoMode(QLineEdit::Password);
            w = edit;
            break;
        }
        // The Text kind is a multi-line edit without wrapping, so long lines scroll instead of
        // breaking.
        case Text: {
            auto *edit = new QPlainTextEdit(dialog);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            w = edit;
            break;
        }
        case List:
        // Both kinds are combo boxes; only Combo lets the user type a value of their own.
        case Combo: {
            auto *combo = new QComboBox(dialog);
            combo->setEditable(c.kind == Combo);
            if (c.flags & Sorted)
                keepSorted(combo);
            w = combo;
            break;
        }
        case Check:
        case NextCheck: w = new QCheckBox(text, dialog); break;
        case ListBox: w = new CSnmpListBox(dialog, c.id); break;
        // A note spans both columns and gets no id, group start or label, so it skips the steps
        // after the switch.
        case Static: {
            auto *note = new QLabel(text, dialog);
            note->setWordWrap(true);
            grid->addWidget(note, row++, 0, 1, 2);
            continue;
        }
        case Radio:
        case NextRadio: w = new QRadioButton(text, dialog); break;
        // An unknown kind makes no widget and takes no row.
        default: continue;
        }
        setControlId(w, c.id);
        // Each control starts a group of its own, but for the buttons that follow the first.
        setGroupStart(w, c.kind != NextRadio && c.kind != NextCheck);
        if (c.kind == Radio)
            setButtonType(w, BS_RADIOBUTTON);
        // Check and radio buttons show their own text, so only other kinds get a label cell, and
        // only when the label is not empty. The first button of a group gets the group caption
        // instead, e.g. "Routing Policies" beside "Send Default" in the Ethernet network dialog,
        // while each NextCheck after it gets none.
        if (c.kind != Check && c.kind != NextCheck && c.kind != Radio && c.kind != NextRadio && !text.isEmpty()) {
            label = new QLabel(text, dialog);
            grid->addWidget(label, row, 0);
        } else if (c.group) {
            label = new QLabel(QString::fromLatin1(c.group), dialog);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(w, row, 1);
        ++row;
        if (c.flags & Disabled)
            w->setEnabled(false);
        // The label is hidden with its control, so nothing of the row shows, though
        // ConfigDialogBoundControls still counts the control.
        if (c.flags & Hidden) {
            w->hide();
            if (label)
                label->hide();
        }
    }
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    for (const Button &b : t.buttons) {
        auto *button = new QPushButton(QString::fromLatin1(b.text), dialog);
        // Every button has autoDefault off, so Enter triggers only the button with id 1, when the
        // template has one; the Set dialogs have no default button.
        button->setAutoDefault(false);
        if (b.id == 1)
            button->setDefault(true);
        setControlId(button, b.id);
        setGroupStart(button, true);
        buttons->addWidget(button);
        if (b.flags & Disabled)
            button->setEnabled(false);
        if (b.flags & Hidden)
            button->hide();
    }
}

QLineEdit *editById(QWidget *dialog, int id)
{
    // Null when no child has the id or when that child is not a single-line edit.
    return qobject_cast<QLineEdit *>(childById(dialog, id));
}

} // namespace

void RegisterConfigDialogTemplates()
{
    // Registers every template once per process, however many dialogs call this.
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const Template &t : templates()) {
        const int id = t.id;
        // The builder keeps only the id and looks the template up each time a dialog is built.
        CSnmpDialog::RegisterTemplate(id, [id](QDialog *dialog) {
            if (const Template *found = findTemplate(id))
                build(dialog, *found);
        });
    }
}

QList<int> ConfigDialogTemplateIds()
{
    QList<int> ids;
    for (const Template &t : templates())
        ids << t.id;
    return ids;
}

QString ConfigDialogCaption(int templateId)
{
    const Template *t = findTemplate(templateId);
    // An unknown id gives an empty caption.
    return t ? QString::fromLatin1(t->caption) : QString();
}

int ConfigDialogBoundControls(int templateId)
{
    const Template *t = findTemplate(templateId);
    if (!t)
        return 0;
    // Every control counts once except NextRadio, NextCheck, Static and Unbound ones, and hidden
    // controls count too. For 307 the nineteen controls give 8, because its eleven NextCheck boxes
    // share the value of the first check box; for 336, whose controls are all Unbound, the count
    // is 0.
    int n = 0;
    for (const Control &c : t->controls)
        if (c.kind != NextRadio && c.kind != NextCheck && c.kind != Static && !(c.flags & Unbound))
            ++n; // a group of buttons is one control
    return n;
}

int ConfigDialogRowCells(int templateId)
{
    const Template *t = findTemplate(templateId);
    if (!t)
        return 0;
    // Bound controls minus those flagged Command, which the dialog sets itself. 459 binds 6 values
    // and its list box is a command, so a row has 5 cells; 372 binds 3 values and has 2 cells. An
    // unknown id gives 0.
    int n = ConfigDialogBoundControls(templateId);
    for (const Control &c : t->controls)
        if (c.flags & Command)
            --n;
    return n;
}

// ---- Helpers ------------------------------------------------------------------------------------

QStringList NormalFilterNames(const QStringList &filterRows)
{
    // Each row holds a name and a state, split at the first tab. The name is kept only when
    // everything after that tab is exactly "normal": "in1", a tab and "normal" gives in1, while a
    // trailing space after normal or a row without a tab gives nothing.
    QStringList names;
    for (const QString &row : filterRows) {
        const qsizetype tab = row.indexOf(QLatin1Char('\t'));
        if (row.isEmpty() || tab < 0)
            continue;
        if (row.mid(tab + 1) == QLatin1String("normal"))
            names << row.left(tab);
    }
    return names;
}

void AddMissingChoices(QComboBox *combo, const QStringList &names)
{
    // Appends each name that is not already present, compared by exact, case-sensitive text. A
    // null combo is ignored, and existing entries are never removed.
    if (!combo)
        return;
    for (const QString &name : names)
        if (combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            combo->addItem(name);
}

std::int64_t ReadBandwidth(const QString &text)
{
    // After trimming, reads an optional sign and the leading ASCII digits and ignores the rest. "
    // +1500000kb" gives 1500000, "-5" gives -5, and "abc" or an empty text gives 0; non-ASCII
    // digits end the number.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        const int digit = t[i].unicode() - '0';
        // Saturates instead of overflowing: a digit is added only while value*10+digit stays
        // within the int64 maximum, so a 30-digit text reads as that maximum, and a leading minus
        // gives its negation.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

int CheckCosBandwidths(const QString &upstream, const QString &downstream)
{
    // Returns 1 for a bad upstream value, 2 for a bad downstream value and 0 when both pass, with
    // upstream checked first. Zero means no limit and always passes, so text that reads as 0, such
    // as "abc", is accepted; "15999" upstream gives 1, and "-1" downstream gives 2.
    const std::int64_t up = ReadBandwidth(upstream);
    if (up != 0 && (up < 16000 || up > 1500000))
        return 1;
    const std::int64_t down = ReadBandwidth(downstream);
    if (down != 0 && (down < 64000 || down > 10000000))
        return 2;
    return 0;
}

// ---- CServiceProviderDlg ------------------------------------------------------------------------

CServiceProviderDlg::CServiceProviderDlg(QWidget *parent) : CSnmpDialog(449, parent) {}

bool CServiceProviderDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    // Runs after the base init, so it works on the values the dialog starts with.
    ClearMinusOne();
    return ok;
}

void CServiceProviderDlg::OnSnmpDone(int pduType)
{
    CSnmpDialog::OnSnmpDone(pduType);
    // The reply to a GET sets the edits again, so -1 is cleared after it as well as at init.
    if (pduType == 160) // a GET
        ClearMinusOne();
}

void CServiceProviderDlg::ClearMinusOne()
{
    // Connection Threshold (1415) and DHCP Hop Count (1476) show an empty field instead of -1; any
    // other value is left alone.
    for (int id : {1415, 1476})
        if (QLineEdit *edit = editById(this, id); edit && edit->text() == QLatin1String("-1")) {
            edit->setText(QString());
            edit->setModified(false);
        }
}

// ---- CInterfaceConfigDlg ------------------------------------------------------------------------

int CInterfaceConfigDlg::DoModalEdit(QString *row, int mode, QWidget *owner, const QStringList &filterRows)
{
    // Stored before the base call, so AddFilterNames, run from OnInitDialog and after each SNMP
    // reply, offers this call's filter rows.
    m_filterRows = filterRows;
    return CSnmpDialog::DoModalEdit(row, mode, owner);
}

bool CInterfaceConfigDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    AddFilterNames();
    return ok;
}

void CInterfaceConfigDlg::OnSnmpDone(int pduType)
{
    CSnmpDialog::OnSnmpDone(pduType);
    AddFilterNames();
}

void CInterfaceConfigDlg::AddFilterNames()
{
    // Adds the normal filters to both the Input Filter (709) and the Output Filter (1028) list; a
    // list the dialog lacks is skipped.
    const QStringList names = NormalFilterNames(m_filterRows);
    for (int id : {709, 1028})
        AddMissingChoices(qobject_cast<QComboBox *>(childById(this, id)), names);
}

// ---- CIpNetworkDlg ------------------------------------------------------------------------------

namespace {
// Each kind holds its template id, the text for the hidden interface edit, the controls locked
// when a row is edited or viewed, and the frame choices refused for a new row; the cable kind
// refuses none.
const CIpNetworkDlg::Kind kCableNetwork = {432, "qam:1", {1402, 1403, 1102}, {}};
const CIpNetworkDlg::Kind kEthernetNetwork = {307, "eth:1", {1090, 1100, 1102}, {"PPP", "Frame Relay"}};
constexpr int kFrameCombo = 1102;
constexpr int kInterfaceEdit = 571;
constexpr int kInvalidLanFrame = 49;
} // namespace

CIpNetworkDlg::CIpNetworkDlg(const Kind &kind, QWidget *parent) : CSnmpDialog(kind.templateId, parent), m_kind(kind) {}

CCableIPNetworkDlg::CCableIPNetworkDlg(QWidget *parent) : CIpNetworkDlg(kCableNetwork, parent) {}

CEthernetIPNetworkDlg::CEthernetIPNetworkDlg(QWidget *parent) : CIpNetworkDlg(kEthernetNetwork, parent) {}

bool CIpNetworkDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    // In edit and view modes the identity controls (name, address/mask and frame) cannot be
    // changed; a new row leaves them enabled.
    if (GetMode() == SNMP_MODE_EDIT || GetMode() == SNMP_MODE_VIEW)
        for (int id : m_kind.identity)
            if (QWidget *control = childById(this, id))
                control->setEnabled(false);
    return ok;
}

void CIpNetworkDlg::OnOK()
{
    auto *frame = qobject_cast<QComboBox *>(childById(this, kFrameCombo));
    // Only a new row is checked, and only when a frame is selected. A refused choice beeps, shows
    // the message loaded for kInvalidLanFrame and returns without calling the base OnOK, so the
    // dialog stays open with focus on the frame list.
    if (GetMode() == SNMP_MODE_NEW && frame && frame->currentIndex() >= 0 &&
        m_kind.refusedFrames.contains(frame->currentText())) {
        messageBeep();
        messageBox(this, loadString(kInvalidLanFrame), QString(), MB_OK);
        frame->setFocus();
        return;
    }
    // The hidden interface edit is overwritten with the kind's text, e.g. eth:1 for Ethernet, just
    // before the base OnOK handles the values.
    if (QLineEdit *edit = editById(this, kInterfaceEdit))
        edit->setText(QString::fromLatin1(m_kind.interfaceText));
    CSnmpDialog::OnOK();
}

// ---- CCosEditDlg --------------------------------------------------------------------------------

bool CCosEditDlg::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    // A new row keeps the status its view gave it ("createAndGo").
    if (GetMode() == SNMP_MODE_NEW)
        if (QWidget *status = childById(this, 1299))
            status->setEnabled(false);
    return ok;
}

void CCosEditDlg::OnOK()
{
    QLineEdit *up = editById(this, 1297);
    QLineEdit *down = editById(this, 1298);
    // A missing edit counts as an empty text, which reads as 0 and passes.
    switch (CheckCosBandwidths(up ? up->text() : QString(), down ? down->text() : QString())) {
    // Each refusal names the allowed range, moves focus to the field at fault and leaves the
    // dialog open.
    case 1:
        messageBox(this, QStringLiteral("The valid values are 0 (no-limit) and 16000-1500000"), QString(), MB_OK);
        if (up)
            up->setFocus();
        return;
    case 2:
        messageBox(this, QStringLiteral("The valid values are 0 (no-limit) and 64000-10000000"), QString(), MB_OK);
        if (down)
            down->setFocus();
        return;
    default: CSnmpDialog::OnOK();
    }
}

namespace {
// The template id, once the templates are known.
int registered(int templateId)
{
    // Runs inside the member-initializer list, so the template exists before the CSnmpDialog base
    // is constructed with its id; later calls return at once because of the done guard.
    RegisterConfigDialogTemplates();
    return templateId;
}
} // namespace

CRelayAgentDlg::CRelayAgentDlg(QWidget *parent) : CSnmpDialog(registered(459), parent) {}
CTcdStatDlg::CTcdStatDlg(QWidget *parent) : CSnmpDialog(registered(461), parent) {}
CTsiStatusDlg::CTsiStatusDlg(QWidget *parent) : CSnmpDialog(registered(463), parent) {}
