// The "Customer Management" window over the records of "customerdata" in the program folder:
// the list of MACs, Apply and its messages, the question at the close and what it writes, damaged
// and missing files; and the modem windows' document reading the same file.
#include "modems/cmdoc.h"
#include "device/ctvobj.h"
#include "modems/customer.h"
#include "modems/customerfixture.h"
#include "platform/controls.h"
#include "shell/mainfrm.h"
#include "support/consoletest.h"
#include "support/filesizelimit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// kSmith and kJones carry R1's and R2's data. kUnknown's MAC is "NOT available" in other letters,
// and the window must still leave it out of the MAC list.
const CCustomer kSmith = customer({"Smith", "Anna", "00:10:a4:01:02:03", "555-0101", "1 Main St", "", "Springfield", "12345", "", "OR"});
const CCustomer kJones = customer({"Jones", "Bob", "0010A4AABBCC", "", "2 Elm St", "Apt 4", "Shelby", "99999", "", "NY"});
const CCustomer kUnknown = customer({"Doe", "Jane", "NOT available"});

// start launches the console quietly. writeRecords and fileRecords encode and decode
// "customerdata" in the fixture's folder; fileRecords also flags a file that no longer parses.
class CustomerWindow : public ConsoleTest
{
protected:
    void start() { ASSERT_NO_FATAL_FAILURE(startConsole(ConsoleTemplates(), "[Trace]\nTraceLevel=0\n")); }
    void writeRecords(const std::vector<CCustomer> &records)
    {
        dir.write("customerdata", customerdata::encode(records));
    }
    std::vector<CCustomer> fileRecords() const
    {
        std::vector<CCustomer> records;
        EXPECT_TRUE(customerdata::decode(dir.read("customerdata"), records));
        return records;
    }
    CCustomerDetailsView *open()
    {
        // Device window 40208 is the customer window. The result is null when no frame opens or
        // its widget is not a details view. `frame` is a QPointer, so it turns null once the
        // window is destroyed.
        frame = app->OpenDeviceWindow(40208);
        return frame ? qobject_cast<CCustomerDetailsView *>(frame->widget()) : nullptr;
    }
    QLineEdit *edit(int id) const { return qobject_cast<QLineEdit *>(childById(view, id)); }
    QComboBox *macs() const { return qobject_cast<QComboBox *>(childById(view, CCustomerDetailsView::IDC_MAC)); }
    QStringList macList() const
    {
        QStringList items;
        for (int i = 0; i < macs()->count(); ++i)
            items << macs()->itemText(i);
        return items;
    }
    void click(int id) const { qobject_cast<QPushButton *>(childById(view, id))->click(); }
    void fill(const char *mac, const char *last, const char *first, const char *city = "")
    {
        macs()->setEditText(QString::fromLatin1(mac));
        edit(CCustomerDetailsView::IDC_LAST_NAME)->setText(QString::fromLatin1(last));
        edit(CCustomerDetailsView::IDC_FIRST_NAME)->setText(QString::fromLatin1(first));
        edit(CCustomerDetailsView::IDC_CITY)->setText(QString::fromLatin1(city));
    }
    void choose(const QString &mac)
    {
        const int index = macs()->findText(mac);
        ASSERT_GE(index, 0) << mac.toStdString();
        macs()->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
        // The window fills the fields from the chosen record on that signal.
        emit macs()->activated(index);
    }
    // Counts any MDI subwindow as open; each test has at most one window of interest.
    bool windowOpen() const { return !app->MainFrame()->mdiArea()->subWindowList().isEmpty(); }

    QPointer<ChildFrame> frame;
    CCustomerDetailsView *view = nullptr;
};

TEST_F(CustomerWindow, ListsTheMacsOfTheFileAndShowsTheChosenRecord)
{
    writeRecords({kSmith, kUnknown, kJones});
    ASSERT_NO_FATAL_FAILURE(start());
    view = open();
    ASSERT_NE(view, nullptr);
    // The order is plain text order: '1' (0x31) sorts before ':' (0x3A), so "0010A4AABBCC" comes
    // first.
    EXPECT_EQ(macList(), QStringList({"0010A4AABBCC", "00:10:a4:01:02:03"})) << "sorted, without \"Not Available\"";
    EXPECT_TRUE(macs()->currentText().isEmpty());

    ASSERT_NO_FATAL_FAILURE(choose("0010A4AABBCC"));
    EXPECT_EQ(edit(CCustomerDetailsView::IDC_LAST_NAME)->text(), "Jones");
    EXPECT_EQ(edit(CCustomerDetailsView::IDC_ADDRESS2)->text(), "Apt 4");
    EXPECT_EQ(edit(CCustomerDetailsView::IDC_STATE)->text(), "NY");
    EXPECT_EQ(edit(CCustomerDetailsView::IDC_ZIP)->text(), "99999");
    EXPECT_EQ(macs()->currentText(), "0010A4AABBCC");

    click(CCustomerDetailsView::IDC_RESET);
    // Relies on the ids from last name to telephone being consecutive and all being line edits.
    for (int id = CCustomerDetailsView::IDC_LAST_NAME; id <= CCustomerDetailsView::IDC_TELEPHONE; ++id)
        EXPECT_TRUE(edit(id)->text().isEmpty()) << id;
    EXPECT_TRUE(macs()->currentText().isEmpty());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(CustomerWindow, ApplyNeedsTheMacAndBothNamesThenStoresOneRecordPerModem)
{
    writeRecords({kSmith});
    ASSERT_NO_FATAL_FAILURE(start());
    view = open();
    ASSERT_NE(view, nullptr);
    auto *doc = qobject_cast<CCustomerDoc *>(frame->document());
    // The checks run MAC first, then last name, then first name: a missing MAC is reported even
    // when both names are present. The first-name message ends with a space, and the comparison is
    // exact. Focus goes to the field that was missing.
    const struct
    {
        const char *mac, *last, *first;
        const char *message;
        int focus;
    } refused[] = {
        {"", "Smith", "Anna", "You need to enter at least the MAC Address of the Cable Modem and the Customer Name", CCustomerDetailsView::IDC_MAC},
        {"", "", "", "You need to enter at least the MAC Address of the Cable Modem and the Customer Name", CCustomerDetailsView::IDC_MAC},
        {"0010A4AABBCC", "", "Bob", "You need to enter at least the Last Name of the Customer", CCustomerDetailsView::IDC_LAST_NAME},
        {"0010A4AABBCC", "Jones", "", "You need to enter at least the First Name of the Customer ", CCustomerDetailsView::IDC_FIRST_NAME},
    };
    for (const auto &c : refused) {
        clearRecordedMessageBoxes();
        fill(c.mac, c.last, c.first);
        click(CCustomerDetailsView::IDC_APPLY);
        EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.message)});
        QWidget *focus = view->window()->focusWidget();
        ASSERT_NE(focus, nullptr);
        // Focus may land on the combo box's own line edit, a child of the IDC_MAC control, hence
        // the parent check.
        EXPECT_TRUE(focus == childById(view, c.focus) || focus->parentWidget() == childById(view, c.focus)) << c.message;
        EXPECT_FALSE(doc->IsModified()) << "nothing stored";
        EXPECT_EQ(edit(CCustomerDetailsView::IDC_FIRST_NAME)->text(), QString::fromLatin1(c.first)) << "the form is kept";
    }

    clearRecordedMessageBoxes();
    fill("0010a4aabbcc", "Jones", "Bob", "Shelby");
    click(CCustomerDetailsView::IDC_APPLY);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(edit(CCustomerDetailsView::IDC_LAST_NAME)->text().isEmpty()) << "cleared after Apply";
    EXPECT_TRUE(macs()->currentText().isEmpty());
    // Apply stores the MAC as typed, so the list shows the lower-case spelling.
    EXPECT_EQ(macList(), QStringList({"0010a4aabbcc", "00:10:a4:01:02:03"}));

    // The same modem in other letters and separators: its record is overwritten, one list entry.
    fill("00-10-A4-AA-BB-CC", "Jones", "Robert");
    click(CCustomerDetailsView::IDC_APPLY);
    // "00-10-A4-AA-BB-CC" has the same normal form as the stored MAC, so it replaces that entry
    // and its spelling. '-' (0x2D) sorts before ':'.
    EXPECT_EQ(macList(), QStringList({"00-10-A4-AA-BB-CC", "00:10:a4:01:02:03"}));
    ASSERT_EQ(doc->Records().Count(), 2);
    EXPECT_EQ(doc->Records().Records()[1].Get(CCustomer::FirstName), "Robert");
    // City was filled with "" this time, and the stored record has no city, so Apply writes the
    // whole form rather than merging fields.
    EXPECT_EQ(doc->Records().Records()[1].Get(CCustomer::City), "") << "the whole record replaced";
    EXPECT_EQ(fileRecords(), std::vector<CCustomer>{kSmith}) << "nothing saved before the close";
}

TEST_F(CustomerWindow, TheCloseAsksToSaveAndWritesTheRecordsInFileOrder)
{
    writeRecords({kSmith});
    ASSERT_NO_FATAL_FAILURE(start());
    view = open();
    ASSERT_NE(view, nullptr);
    fill("0010A4AABBCC", "Jones", "Bob");
    click(CCustomerDetailsView::IDC_APPLY);

    // The answer given to the save question at the close. Cancel must leave the window open.
    // processEvents runs pending events before the checks.
    answer = IDCANCEL;
    clearRecordedMessageBoxes();
    click(CCustomerDetailsView::IDC_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(), QStringList{"Save changes to customerdata?"});
    EXPECT_TRUE(windowOpen()) << "cancel keeps the window";

    answer = IDYES;
    frame->close();
    EXPECT_FALSE(windowOpen());
    // The new record follows kSmith, in the order the records were applied, with only the three
    // filled fields.
    std::vector<CCustomer> expected = {kSmith, customer({"Jones", "Bob", "0010A4AABBCC"})};
    EXPECT_EQ(fileRecords(), expected);

    // No: the changes go, the file stays; a window without changes closes without a question.
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(macList().size(), 2);
    fill("0010A4AABBCD", "Third", "Person");
    click(CCustomerDetailsView::IDC_APPLY);
    // No discards the applied record, and the file keeps the two saved records.
    answer = IDNO;
    frame->close();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(fileRecords(), expected);
    view = open();
    ASSERT_NE(view, nullptr);
    // The window closes with no message because nothing was applied.
    clearRecordedMessageBoxes();
    frame->close();
    EXPECT_FALSE(windowOpen());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(CustomerWindow, AFailedSaveKeepsTheOldFileAndTheWindow)
{
    writeRecords({kSmith});
    const QByteArray old = dir.read("customerdata");
    ASSERT_NO_FATAL_FAILURE(start());
    view = open();
    ASSERT_NE(view, nullptr);
    for (const char *mac : {"0010A4000001", "0010A4000002", "0010A4000003"}) {
        fill(mac, "Another", "Customer");
        click(CCustomerDetailsView::IDC_APPLY);
    }
    answer = IDYES;
    clearRecordedMessageBoxes();
    {
        // The close happens under the size limit. Two boxes are expected: the save question, then
        // an error naming the file. The window must stay open and the file must keep its old
        // bytes.
        FileSizeLimit limit(old.size() + 10);
        frame->close();
    }
    ASSERT_EQ(boxTexts().size(), 2) << boxTexts().join("|").toStdString();
    EXPECT_TRUE(boxTexts()[1].contains(dir.file("customerdata"))) << boxTexts()[1].toStdString();
    EXPECT_TRUE(windowOpen()) << "the changes are still there to save";
    EXPECT_EQ(dir.read("customerdata"), old);

    // With the limit gone and `answer` still IDYES, the second close saves all four records.
    frame->close();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(fileRecords().size(), 4u);
}

TEST_F(CustomerWindow, ADamagedFileOpensNoWindowAndTheModemWindowsGoOnWithoutCustomers)
{
    // Cutting three bytes leaves record 2 unfinished, which gives the message checked below; no
    // window opens.
    const QByteArray damaged = customerdata::encode({kSmith, kJones}).chopped(3);
    dir.write("customerdata", damaged);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains("unexpected file format: record 2 ends before its end")) << boxTexts()[0].toStdString();
    EXPECT_FALSE(windowOpen());

    clearRecordedMessageBoxes();
    // Device window 40151 is the watch window for the current CTV. Its document loads the same
    // file, reports that no customer is shown, and opens anyway with no records.
    CCtvObject ctv; // the watch of a CTV
    app->SetCurrentCtv(&ctv);
    ChildFrame *watch = app->OpenDeviceWindow(40151);
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains("No customer is shown")) << boxTexts()[0].toStdString();
    CCustomer found;
    EXPECT_FALSE(qobject_cast<CCmDoc *>(watch->document())->LookupCustomer("00:10:a4:01:02:03", found));
    // Neither window writes the damaged file back.
    EXPECT_EQ(dir.read("customerdata"), damaged) << "never rewritten";
}

// With neither "customerdata" nor the seed present, the customer window reports the file name and
// stays closed, while the watch window opens with no message.
TEST_F(CustomerWindow, WithoutFileOrSeedNothingOpensAndTheModemWindowsHaveNoCustomers)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains("customerdata")) << boxTexts()[0].toStdString();

    clearRecordedMessageBoxes();
    CCtvObject ctv; // the watch of a CTV
    app->SetCurrentCtv(&ctv);
    ChildFrame *watch = app->OpenDeviceWindow(40151);
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty()) << "no file is no customers, not a fault";
}

TEST_F(CustomerWindow, TheModemWindowsFindTheSavedRecordsByTheWatchsMac)
{
    // The shipped seed becomes the records; what the window saves, a modem window opened later finds.
    dir.write("cust.dat", customerdata::encode({}));
    ASSERT_NO_FATAL_FAILURE(start());
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(macList().isEmpty());
    fill("00:10:A4:01:02:03", "Smith", "Anna");
    click(CCustomerDetailsView::IDC_APPLY);
    answer = IDYES;
    frame->close();
    ASSERT_FALSE(windowOpen());

    ChildFrame *watch = app->OpenDeviceWindow(40151);
    ASSERT_NE(watch, nullptr);
    CCustomer found;
    // A watch window opened after the save finds the new record under another spelling of its MAC.
    ASSERT_TRUE(qobject_cast<CCmDoc *>(watch->document())->LookupCustomer("0010a4010203", found));
    EXPECT_EQ(found.Get(CCustomer::FirstName), "Anna");
    EXPECT_EQ(dir.read("cust.dat"), QByteArray(2, '\0')) << "the seed stays as shipped";
}

} // namespace
