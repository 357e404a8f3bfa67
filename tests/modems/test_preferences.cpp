// The preferences: the timer page sets the statistics-log interval of the CTV chosen in its device
// tree, or of every CTV, and refuses what is no interval; the capture choices come back from the
// dialog. The monitoring windows' recordsets write their tables of the statistics database.
#include "modems/preferences.h"
#include "modems/statrecsets.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"
#include "support/sqlitecli.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a profile whose chassis hold one CTV per listed interval, named ctv1, ctv2 and so on,
// counted across all chassis in order; for example {{"North", {7, 15}}, {"South", {30}}} gives
// North ctv1 (7) and ctv2 (15), then South ctv3 (30).
std::unique_ptr<CProfileObject> makeView(const QList<QPair<QString, QList<int>>> &chassis)
{
    auto view = std::make_unique<CProfileObject>(QStringLiteral("/nonexistent/none.cvw"));
    int n = 0;
    for (const auto &[name, intervals] : chassis) {
        auto *c = new CCMTSObject;
        c->SetName(name);
        for (int minutes : intervals) {
            auto *device = new CCtvObject;
            device->SetName(QStringLiteral("ctv%1").arg(++n));
            device->SetLogTimer(minutes);
            c->AddDevice(device);
        }
        view->GetCmtsList().append(c);
    }
    return view;
}

// Each test gets a page over three CTVs whose intervals start as 7, 15 and 30, in that order.
class TimerPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every message box is answered with IDOK so none waits for an operator, and the record is
        // cleared so boxes() sees only this test's boxes.
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        clearRecordedMessageBoxes();
        view = makeView({{"North", {7, 15}}, {"South", {30}}});
        page = std::make_unique<CPreferencesTimerPage>(view.get());
        // Lets queued work of the page run before a test reads its tree or its edit.
        QCoreApplication::processEvents();
    }
    // Removes the responder so it does not answer boxes of later tests.
    void TearDown() override { setMessageBoxResponder({}); }

    // Indexes the CTV list of one chassis; device(1, 0) is ctv3, whose interval is 30.
    CCtvObject *device(int chassis, int n) const { return view->GetCmtsList()[chassis]->GetCtvList()[n]; }
    // Flattens the intervals in chassis order, so a fresh fixture reads {7, 15, 30}.
    QList<int> intervals() const
    {
        QList<int> out;
        for (CCMTSObject *c : view->GetCmtsList())
            for (CCtvObject *d : c->GetCtvList())
                out << d->GetLogTimer();
        return out;
    }
    // The controls are found by the page's own ids; a missing one comes back as null from the
    // cast.
    QLineEdit *edit() const { return qobject_cast<QLineEdit *>(childById(page.get(), CPreferencesTimerPage::kInterval)); }
    QTreeWidget *tree() const { return qobject_cast<QTreeWidget *>(childById(page.get(), CPreferencesTimerPage::kTree)); }
    void press(int id) { qobject_cast<QPushButton *>(childById(page.get(), id))->click(); }
    // Texts of the recorded boxes, in the order they were shown.
    QStringList boxes() const
    {
        QStringList texts;
        for (const MessageBoxCall &call : recordedMessageBoxes())
            texts << call.text;
        return texts;
    }

    std::unique_ptr<CProfileObject> view;
    std::unique_ptr<CPreferencesTimerPage> page;
};

TEST_F(TimerPage, TheSelectedCtvShowsAndTakesItsInterval)
{
    // The tree opens on the first CTV, whose interval the edit shows.
    ASSERT_NE(tree(), nullptr);
    EXPECT_EQ(page->GetSelectedObject(), device(0, 0));
    EXPECT_EQ(edit()->text(), "7");

    // The operator selects the CTV of the other chassis, then a chassis: the CTV stays chosen.
    QTreeWidgetItem *south = tree()->topLevelItem(0)->child(1);
    tree()->setCurrentItem(south->child(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->GetSelectedObject(), device(1, 0));
    EXPECT_EQ(edit()->text(), "30");
    // Selecting the chassis row itself leaves the selected CTV as it was.
    tree()->setCurrentItem(south);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->GetSelectedObject(), device(1, 0));

    // Surrounding spaces are accepted; Apply changes only the selected South CTV, giving {7, 15,
    // 45}.
    edit()->setText(" 45 ");
    press(CPreferencesTimerPage::kApply);
    EXPECT_EQ(intervals(), QList<int>({7, 15, 45}));
    // Apply to all then copies the edit's 45 into every CTV of every chassis.
    press(CPreferencesTimerPage::kApplyToAll);
    EXPECT_EQ(intervals(), QList<int>({45, 45, 45}));
    EXPECT_EQ(boxes(), QStringList());
    // Cancel of the page does nothing.
    edit()->setText("3");
    press(CPreferencesTimerPage::kCancel);
    EXPECT_EQ(intervals(), QList<int>({45, 45, 45}));
}

TEST_F(TimerPage, WhatIsNoIntervalIsRefusedAndChangesNothing)
{
    // Values below 1 or above 10000000 get the range box; text that is no integer, is empty or
    // overflows an int, such as 99999999999, gets the integer box.
    const struct
    {
        const char *text;
        const char *box;
    } cases[] = {
        {"0", "Please enter an integer between 1 and 10000000."},
        {"-3", "Please enter an integer between 1 and 10000000."},
        {"10000001", "Please enter an integer between 1 and 10000000."},
        {"abc", "Please enter an integer."},
        {"12abc", "Please enter an integer."},
        {"", "Please enter an integer."},
        {"99999999999", "Please enter an integer."},
    };
    for (const auto &c : cases) {
        // Each bad value is tried with both buttons, and neither may change any interval.
        for (int button : {CPreferencesTimerPage::kApply, CPreferencesTimerPage::kApplyToAll}) {
            clearRecordedMessageBoxes();
            edit()->setText(QString::fromUtf8(c.text));
            press(button);
            EXPECT_EQ(boxes(), QStringList{c.box}) << c.text << " " << button;
            EXPECT_EQ(intervals(), QList<int>({7, 15, 30})) << c.text << " " << button;
            // The page's interval stays at the first CTV's 7 after every refusal.
            EXPECT_EQ(page->GetInterval(), 7) << c.text;
        }
    }
    // The bounds themselves are taken.
    edit()->setText("10000000");
    // The upper bound lands on the first CTV; the lower bound then overwrites all three, leaving
    // {1, 1, 1}.
    press(CPreferencesTimerPage::kApply);
    edit()->setText("1");
    press(CPreferencesTimerPage::kApplyToAll);
    EXPECT_EQ(intervals(), QList<int>({1, 1, 1}));
}

// With a chassis holding no CTV nothing is selected, and a valid "9" through both handlers shows
// no box.
TEST(TimerPageOfAnEmptyView, ApplyWithNoCtvChangesNothing)
{
    setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
    clearRecordedMessageBoxes();
    auto view = makeView({{"Empty", {}}});
    // Here the page is reached through the sheet; this test has no fixture, so it clears the
    // responder at its end by hand.
    CPreferencesSheet sheet(QStringLiteral("Preferences"), nullptr, 0, view.get());
    CPreferencesTimerPage *page = sheet.TimerPage();
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->GetSelectedObject(), nullptr);
    qobject_cast<QLineEdit *>(childById(page, CPreferencesTimerPage::kInterval))->setText("9");
    page->OnApply();
    page->OnApplyToAll();
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    setMessageBoxResponder({});
}

TEST(CapturePreference, ApplyReturnsTheBoxesAndCancelKeepsTheValues)
{
    for (const bool apply : {true, false}) {
        // The constructor's 1 and 0 show as a checked statistics box and an unchecked syslog box.
        CCapturePreference dialog(nullptr, 1, 0);
        auto *cm = qobject_cast<QCheckBox *>(childById(&dialog, CCapturePreference::kCmStatistics));
        auto *syslog = qobject_cast<QCheckBox *>(childById(&dialog, CCapturePreference::kSyslogMessages));
        ASSERT_TRUE(cm && syslog);
        EXPECT_TRUE(cm->isChecked());
        EXPECT_FALSE(syslog->isChecked());
        cm->setChecked(false);
        syslog->setChecked(true);
        qobject_cast<QPushButton *>(childById(&dialog, apply ? CCapturePreference::kApply : CCapturePreference::kCancel))->click();
        // Apply ends with IDOK and the getters return the boxes' new states (0 and 1); Cancel ends
        // with 0 and keeps the constructor's values (1 and 0).
        EXPECT_EQ(dialog.result(), apply ? IDOK : 0);
        EXPECT_EQ(dialog.CaptureCmStatistics(), apply ? 0 : 1);
        EXPECT_EQ(dialog.CaptureSyslog(), apply ? 1 : 0);
    }
}

// The tables the monitoring windows would write take their rows beside the statistics log's.
TEST(MonitoringRecordsets, RowsGoIntoTheirTables)
{
    TempDir dir;
    const QString file = dir.file("stats.db");
    CDatabase db;
    // Opens a temporary database with the statistics tables before any recordset opens on it.
    ASSERT_TRUE(db.Open(file, stats::Tables()));
    CSysdbSet syslog(&db);
    CCmCountRecordSet counts(&db);
    CCMStatusRecordSet status(&db);
    // The list holds base pointers so the three recordsets of different types share one loop.
    for (CRecordset *set : std::initializer_list<CRecordset *>{&syslog, &counts, &status})
        ASSERT_TRUE(set->Open()) << set->LastError().toStdString();

    const QDateTime received(QDate(2026, 12, 14), QTime(22, 0, 1));
    syslog.AddNew();
    syslog.SetField(CSysdbSet::Sys_IP_Address, QStringLiteral("10.2.0.1"));
    // The message holds a quote and SQL text; the test expects it back verbatim and the cmcount
    // table still to hold its row.
    syslog.SetField(CSysdbSet::Sys_Msg, QStringLiteral("x'); DROP TABLE [cmcount];--"));
    syslog.SetField(CSysdbSet::Sys_Received_Time, received);
    ASSERT_TRUE(syslog.Update()) << syslog.LastError().toStdString();
    counts.AddNew();
    counts.SetField(CCmCountRecordSet::RegCmCount, 36);
    ASSERT_TRUE(counts.Update()) << counts.LastError().toStdString();
    status.AddNew();
    status.SetField(CCMStatusRecordSet::CM_MAC_Address, QStringLiteral("00:10:A4:00:00:01"));
    status.SetField(CCMStatusRecordSet::CM_UNError_Codewords_Rcd, 12);
    ASSERT_TRUE(status.Update()) << status.LastError().toStdString();

    // ReadRows gives the seven syslog columns, with unset fields as null QVariants.
    QList<QVariantList> rows;
    ASSERT_TRUE(syslog.ReadRows(rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], QVariantList({"10.2.0.1", QVariant(), QVariant(), QVariant(), "x'); DROP TABLE [cmcount];--",
                                     QVariant(), received}));
    // The file is read directly; the column name holds a space, hence the quotes, an unset time
    // shows as <null>, and the received time is stored as 2026-12-14 22:00:01.
    EXPECT_EQ(sqliteRows(file, "SELECT \"Sys_IP_ Address\", Sys_Generated_Time, Sys_Received_Time FROM Syslog2"),
              QStringList{"10.2.0.1|<null>|2026-12-14 22:00:01"});
    // CMTSIP was never set, so it reads back as null next to the count 36.
    EXPECT_EQ(sqliteRows(file, "SELECT RegCmCount, CMTSIP FROM cmcount"), QStringList{"36|<null>"});
    EXPECT_EQ(sqliteRows(file, "SELECT CM_MAC_Address, CM_UNError_Codewords_Rcd FROM CMStatus"),
              QStringList{"00:10:A4:00:00:01|12"});
}

} // namespace
