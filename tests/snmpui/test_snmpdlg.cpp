// The SNMP dialog as row editor and as a dialog of its own: filling the bound controls from a row,
// rebuilding the row on OK, the closing buttons of each mode, which device it reads, and what it
// does without a session.
#include "viewfixture.h"

#include "platform/controls.h"
#include "snmpui/snmpdlg.h"
#include "snmpui/snmpedit.h"
#include "snmpui/snmpsync.h"
#include "snmpui/wndstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace viewtest;

namespace {

constexpr int kEditor = 9001;     // two edits, a combo box, a check box, an unbound edit, OK/Cancel/Exit
constexpr int kWithGet = 9002;    // one edit and a hidden Get button
constexpr int kWithSet = 9003;    // one edit and a Set button

// Creates a child control with the id that childById and the dialog look up, and starts a new
// group at each control. Only buttons take the text, and if constexpr keeps setText from being
// compiled for edits and combo boxes.
template <class T>
T *add(QDialog *d, int id, const QString &text = QString())
{
    auto *w = new T(d);
    setControlId(w, id);
    setGroupStart(w, true);
    if constexpr (std::is_base_of_v<QAbstractButton, T>)
        w->setText(text);
    return w;
}

// Ids 1 and 2 are the buttons the tests click for IDOK and IDCANCEL. 457 is Exit, which is visible
// only in view mode.
void closingButtons(QDialog *d)
{
    add<QPushButton>(d, 1, "OK");
    add<QPushButton>(d, 2, "Cancel");
    add<QPushButton>(d, 457, "Exit");
}

class SnmpDialog : public ViewTest
{
protected:
    QByteArray extraSettings() const override
    {
        // Each section is named by the title a template sets and binds control ids to the
        // dictionary names below. The unbound edit 1005 appears in none of them.
        return "\n[Row Editor]\n1001=edAddress\n1002=edMask\n1003=edState\n1004=edFlag\n"
               "[Reader]\n1001=sysName\n"
               "[Setter]\n1001=sysName\n";
    }
    QByteArray extraDictionary() const override
    {
        // The two enumerated entries give the labels enabled(1) and disabled(2), which the combo
        // box shows as text and the check box maps to checked or unchecked.
        return "\nedAddress=1.3.6.1.4.1.32473.99.50.1.0 W 14\n"
               "edMask=1.3.6.1.4.1.32473.99.50.2.0 W 14\n"
               "edState=1.3.6.1.4.1.32473.99.50.3.0 W 2,enabled(1),disabled(2)\n"
               "edFlag=1.3.6.1.4.1.32473.99.50.4.0 W 2,enabled(1),disabled(2)\n";
    }
    void SetUp() override
    {
        // The base setup runs first. The templates are then registered for this fixture's dialogs.
        ViewTest::SetUp();
        CSnmpDialog::RegisterTemplate(kEditor, [](QDialog *d) {
            d->setWindowTitle("Row Editor");
            add<QLineEdit>(d, 1001);
            add<QLineEdit>(d, 1002);
            add<QComboBox>(d, 1003);
            add<QCheckBox>(d, 1004, "Flag");
            add<QLineEdit>(d, 1005)->setText("unbound");
            closingButtons(d);
        });
        CSnmpDialog::RegisterTemplate(kWithGet, [](QDialog *d) {
            d->setWindowTitle("Reader");
            add<QLineEdit>(d, 1001);
            add<QPushButton>(d, 1068, "Get")->hide();
            closingButtons(d);
        });
        CSnmpDialog::RegisterTemplate(kWithSet, [](QDialog *d) {
            d->setWindowTitle("Setter");
            add<QLineEdit>(d, 1001);
            add<QPushButton>(d, 102, "Set");
            closingButtons(d);
        });
        // Nothing answers this current device, so any reply a dialog gets must come from the
        // device of the view that owns it.
        appState().currentDeviceIp = QStringLiteral("127.0.0.1:9");
        appState().currentCommunity = QStringLiteral("private");
    }

    // Runs the dialog; `during` acts on it while it is shown and ends it.
    int run(CSnmpDialog &d, QString *row, int mode, QWidget *owner, std::function<void(CSnmpDialog &)> during)
    {
        // A zero timer fires only once DoModalEdit's modal loop is running, so `during` sees the
        // dialog shown. The dialog is the timer's context, so the timer goes with it.
        QTimer::singleShot(0, &d, [&] { during(d); });
        // A dialog the test failed to end must not hang the run.
        QTimer::singleShot(20000, &d, [&] { d.QDialog::done(-1); });
        return d.DoModalEdit(row, mode, owner);
    }
    template <class T>
    static T *child(QDialog &d, int id)
    {
        // Yields null when the control with that id has a different type.
        return qobject_cast<T *>(childById(&d, id));
    }
};

TEST_F(SnmpDialog, EditModeFillsTheControlsAndAnUnchangedOkGivesTheSameRow)
{
    CSnmpDialog d(kEditor);
    // The combo box shows edState's cell as its text, and edFlag's "disabled" unchecks the box. OK
    // is visible and Exit hidden in edit mode.
    QString row = QStringLiteral("10.1.2.3\t255.255.0.0\tenabled\tdisabled");
    bool okShown = false, exitShown = true, flagChecked = true;
    QString combo;
    const int result = run(d, &row, SNMP_MODE_EDIT, nullptr, [&](CSnmpDialog &dlg) {
        EXPECT_EQ(child<QLineEdit>(dlg, 1001)->text(), "10.1.2.3");
        EXPECT_EQ(child<QLineEdit>(dlg, 1002)->text(), "255.255.0.0");
        combo = child<QComboBox>(dlg, 1003)->currentText();
        flagChecked = child<QCheckBox>(dlg, 1004)->isChecked();
        okShown = child<QWidget>(dlg, 1)->isVisibleTo(&dlg);
        exitShown = child<QWidget>(dlg, 457)->isVisibleTo(&dlg);
        child<QPushButton>(dlg, 1)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(combo, "enabled");
    EXPECT_FALSE(flagChecked);
    EXPECT_TRUE(okShown);
    EXPECT_FALSE(exitShown);
    EXPECT_EQ(row, "10.1.2.3\t255.255.0.0\tenabled\tdisabled");
}

TEST_F(SnmpDialog, RowsInAndOut)
{
    // hasRow false passes a null row pointer. button is the control id clicked to end the dialog,
    // and after is the row expected once it closes.
    const struct
    {
        const char *what;
        const char *row;
        bool hasRow;
        int mode;
        std::function<void(CSnmpDialog &)> edit;
        int button;
        int result;
        const char *after;
    } cases[] = {
        {"view mode: Exit ends with IDCANCEL, row untouched", "10.1.2.3\t255.0.0.0\tenabled\tenabled", true,
         SNMP_MODE_VIEW, {}, 457, IDCANCEL, "10.1.2.3\t255.0.0.0\tenabled\tenabled"},
        {"a first edit emptied: the row begins with a TAB", "10.1.2.3\t255.0.0.0\tenabled\tenabled", true,
         SNMP_MODE_EDIT, [](CSnmpDialog &d) { child<QLineEdit>(d, 1001)->clear(); }, 1, IDOK,
         "\t255.0.0.0\tenabled\tenabled"},
        {"fewer cells than controls: the last cell fills the control it reaches", "10.1.2.3\t255.0.0.0", true,
         SNMP_MODE_EDIT, {}, 1, IDOK, "10.1.2.3\t255.0.0.0\tenabled\tenabled"},
        {"no row: OK builds none", nullptr, false, SNMP_MODE_NEW, {}, 1, IDOK, "unchanged"},
        {"an empty row: every edit emptied, the cells rebuilt from the controls", "", true, SNMP_MODE_NEW,
         [](CSnmpDialog &d) { child<QCheckBox>(d, 1004)->setChecked(false); child<QComboBox>(d, 1003)->setCurrentIndex(-1); },
         1, IDOK, "\t\t\tdisabled"},
        // Row cells hold a value's TAB, line break and backslash escaped; an edit holds the value.
        {"an escaped cell shows the device's text and comes back as it was", "a\\\\b\\tc\t255.0.0.0\tenabled\tenabled",
         true, SNMP_MODE_EDIT, [](CSnmpDialog &d) { EXPECT_EQ(child<QLineEdit>(d, 1001)->text(), "a\\b\tc"); }, 1, IDOK,
         "a\\\\b\\tc\t255.0.0.0\tenabled\tenabled"},
        {"a backslash typed is the operator's text, not an escape", "10.1.2.3\t255.0.0.0\tenabled\tenabled", true,
         SNMP_MODE_EDIT, [](CSnmpDialog &d) { child<QLineEdit>(d, 1001)->setText("C:\\temp\\new"); }, 1, IDOK,
         "C:\\\\temp\\\\new\t255.0.0.0\tenabled\tenabled"},
        {"Cancel leaves the row", "10.1.2.3\t255.0.0.0\tenabled\tenabled", true, SNMP_MODE_EDIT,
         [](CSnmpDialog &d) { child<QLineEdit>(d, 1001)->setText("10.9.9.9"); }, 2, IDCANCEL,
         "10.1.2.3\t255.0.0.0\tenabled\tenabled"},
    };
    // A fresh dialog per case. The "unchanged" text stands in the row when no pointer is passed,
    // so the null-row case proves nothing is written.
    for (const auto &c : cases) {
        CSnmpDialog d(kEditor);
        QString row = c.hasRow ? QString::fromLatin1(c.row) : QStringLiteral("unchanged");
        QString unbound;
        bool exitShown = false;
        const int result = run(d, c.hasRow ? &row : nullptr, c.mode, nullptr, [&](CSnmpDialog &dlg) {
            unbound = child<QLineEdit>(dlg, 1005)->text();
            exitShown = child<QWidget>(dlg, 457)->isVisibleTo(&dlg);
            if (c.edit)
                c.edit(dlg);
            child<QPushButton>(dlg, c.button)->click();
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(row, QString::fromLatin1(c.after)) << c.what << " got " << row.toStdString();
        EXPECT_EQ(exitShown, c.mode == SNMP_MODE_VIEW) << c.what;
        // With no row or an empty one, every edit is emptied, including the unbound 1005 with its
        // preset text.
        const bool emptied = !c.hasRow || QString::fromLatin1(c.row).isEmpty();
        EXPECT_EQ(unbound, emptied ? "" : "unbound") << c.what << ": every edit is emptied without a row";
    }
    // None of the cases, including Cancel, raises a message box.
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(SnmpDialog, ARowEditorReadsItsOwnersDeviceAndOnlyWithoutARow)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    // The view talks to this device; the current device is another one that nobody answers.
    CTabListViewEx *view = addView(QStringLiteral("Log Hosts"));
    ASSERT_TRUE(activate(view));
    const qsizetype walked = relay->requests.size();

    CSnmpDialog edit(kWithGet);
    QString row = QStringLiteral("my row");
    run(edit, &row, SNMP_MODE_EDIT, view, [&](CSnmpDialog &d) {
        // Pumps events for 300 ms so any read the dialog started would reach the relay before the
        // count is compared.
        waitWithPump(300);
        EXPECT_EQ(child<QLineEdit>(d, 1001)->text(), "my row");
        d.OnCancel();
    });
    EXPECT_EQ(relay->requests.size(), walked) << "a row editor given a row reads nothing";

    CSnmpDialog reader(kWithGet);
    QString text;
    run(reader, nullptr, SNMP_MODE_VIEW, view, [&](CSnmpDialog &d) {
        // Waits until the dialog's own request has reached the relay and its socket is idle again,
        // so the edit already holds the answer.
        waitFor([&] { return relay->requests.size() > walked && d.GetSocket() && !d.GetSocket()->IsBusy(); });
        text = child<QLineEdit>(d, 1001)->text();
        d.OnExit();
    });
    // Exactly one more request, and since the current device never answers, the non-empty text
    // proves it went to the view's device.
    ASSERT_EQ(relay->requests.size(), walked + 1);
    EXPECT_EQ(relay->requests.last().pduTag, 0xA0);
    EXPECT_FALSE(text.isEmpty()) << "the owner's device answered";
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(SnmpDialog, WithoutASessionNothingIsSentAndOkEndsWithCancel)
{
    // With no current device the dialog gets no socket. Get and Set then send nothing, and OK
    // closes with IDCANCEL, leaving the row untouched.
    appState().currentDeviceIp.clear();
    CSnmpDialog d(kEditor);
    QString row = QStringLiteral("10.1.2.3\t255.0.0.0\tenabled\tenabled");
    const int result = run(d, &row, SNMP_MODE_EDIT, nullptr, [&](CSnmpDialog &dlg) {
        EXPECT_EQ(dlg.GetSocket(), nullptr);
        dlg.OnGet();
        dlg.OnSet();
        child<QLineEdit>(dlg, 1001)->setText("10.9.9.9");
        child<QPushButton>(dlg, 1)->click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(row, "10.1.2.3\t255.0.0.0\tenabled\tenabled");
    const auto boxes = recordedMessageBoxes();
    // Only one box comes up across opening, Get, Set and OK.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "SNMP Session creation failed");
}

TEST_F(SnmpDialog, ClosingAsksToSetOnlyWithASetButtonAndStaysOpenWhenSetQueued)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    CSnmpDialog plain(kEditor);
    plain.SetTarget(relay->target(), "private");
    QString row = QStringLiteral("10.1.2.3\t255.0.0.0\tenabled\tenabled");
    int result = run(plain, &row, SNMP_MODE_EDIT, nullptr, [&](CSnmpDialog &d) {
        child<QLineEdit>(d, 1001)->setText("10.9.9.9");
        // Marks the edit as changed so closing sees a modification. kEditor has no Set button, so
        // no question is asked.
        static_cast<CSnmpEdit *>(CSnmpControl::FromWindow(childById(&d, 1001)))->SetModify(true);
        sendMessage(&d, WM_CLOSE);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << "no Set button: no question";

    // boxAnswer is the reply the fixture gives to the next message box. IDYES makes the first
    // close queue a set and leave the dialog open.
    boxAnswer = IDYES;
    CSnmpDialog setter(kWithSet);
    setter.SetTarget(relay->target(), "private");
    bool stayed = false;
    result = run(setter, nullptr, SNMP_MODE_VIEW, nullptr, [&](CSnmpDialog &d) {
        child<QLineEdit>(d, 1001)->setText("renamed");
        static_cast<CSnmpEdit *>(CSnmpControl::FromWindow(childById(&d, 1001)))->SetModify(true);
        sendMessage(&d, WM_CLOSE);
        stayed = d.isVisible();
        // Lets the queued set finish before answering IDNO, which closes without setting.
        waitFor([&] { return !d.GetSocket()->IsBusy(); });
        boxAnswer = IDNO;
        sendMessage(&d, WM_CLOSE);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_FALSE(recordedMessageBoxes().isEmpty());
    EXPECT_EQ(recordedMessageBoxes()[0].text, "Changes were made, do you want to set the values ?");
    EXPECT_EQ(relay->requests.last().pduTag, 0xA3);
}

// One object read or set synchronously: the call returns with the outcome, whatever the device does.
TEST_F(SnmpDialog, SynchronousAccessReturnsTheOutcomeOfEveryRequest)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    appState().currentDeviceIp = relay->target();
    appState().currentCommunity = snmpd->writeCommunity();

    CSnmpSync contact(QStringLiteral("sysContact"));
    // SetValue returns 1 on success. The external snmpget with the read community confirms the
    // value reached the device.
    EXPECT_EQ(contact.SetValue(QStringLiteral("Operator on duty")), 1);
    const ToolResult r = runTool("snmpget", {"-v1", "-c", snmpd->readCommunity(), "-Ov", snmpd->target(), "1.3.6.1.2.1.1.4.0"});
    EXPECT_TRUE(r.text().contains("\"Operator on duty\"")) << r.text().toStdString();
    QString value = QStringLiteral("stale");
    EXPECT_EQ(contact.GetValue(value), 1);
    EXPECT_EQ(value, "Operator on duty");

    // The instance suffix takes the place of the trailing ".0".
    CSnmpSync description(QStringLiteral("ifDescr"));
    const QString first = QStringLiteral(".1");
    value.clear();
    // Interface 1's description is expected to be "lo", and the request OID shows the suffix in
    // place of ".0".
    EXPECT_EQ(description.GetValue(value, &first), 1);
    EXPECT_EQ(value, "lo");
    EXPECT_EQ(relay->requests.last().oids, QStringList{"1.3.6.1.2.1.2.2.1.2.1"});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    const struct
    {
        const char *what;
        std::function<int()> call;
        bool sent;
        // nullptr means no box may appear, "" accepts any text, and other text must match the
        // first box.
        const char *box; // empty: the session's own error text
    } failures[] = {
        {"the device never answers: the session's time-out ends the call",
         [&] {
             // Dropping every request leaves both calls to the session's time-out. Their sum must
             // be 0, so each fails.
             relay->drop = [](int) { return true; };
             QString kept = QStringLiteral("kept");
             const int got = contact.GetValue(kept);
             EXPECT_EQ(kept, "kept") << "a value that never came is not made up";
             return got + contact.SetValue(QStringLiteral("late"));
         },
         true, "SNMP Request timed out"},
        {"the device refuses the set", [&] {
             // The loop sets the write community before each call, so the refusal has to switch to
             // the read-only community here, inside the call.
             appState().currentCommunity = snmpd->readCommunity();
             return contact.SetValue(QStringLiteral("refused"));
         }, true, ""},
        {"a read-only object: no request can be made", [&] { return description.SetValue(QStringLiteral("eth9")); },
         false, nullptr},
    };
    for (const auto &f : failures) {
        clearRecordedMessageBoxes();
        // Drop and community are reset for each case so one case's failure does not carry into the
        // next.
        relay->drop = {};
        appState().currentCommunity = snmpd->writeCommunity();
        const qsizetype before = relay->requests.size();
        EXPECT_EQ(f.call(), 0) << f.what;
        EXPECT_EQ(relay->requests.size() > before, f.sent) << f.what;
        if (f.box) {
            ASSERT_FALSE(recordedMessageBoxes().isEmpty()) << f.what;
            if (*f.box) {
                EXPECT_EQ(recordedMessageBoxes()[0].text, f.box) << f.what;
            }
        } else {
            EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << f.what;
        }
    }
    // The device still holds the value set first, so none of the failed sets changed it.
    const ToolResult after = runTool("snmpget", {"-v1", "-c", snmpd->readCommunity(), "-Ov", snmpd->target(), "1.3.6.1.2.1.1.4.0"});
    EXPECT_TRUE(after.text().contains("\"Operator on duty\"")) << "no failed set reached the device: " << after.text().toStdString();
}

} // namespace
