// The chassis-view wizards driven page by page: counts up and down keep and drop the default
// chassis and CTVs, the third page's checks in their order, what Finish keeps, refused names and
// counts, and the file the view goes to.
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/chassisviewwizard.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fixture and wizard; SetUp answers message boxes and file dialogs with
// stubs, and TearDown removes them so no later test inherits them.
class Wizard : public ::testing::Test
{
protected:
    std::unique_ptr<CChassisViewWizard> wiz = std::make_unique<CChassisViewWizard>(61222, nullptr, 0);
    // A new wizard, as for another run of the command.
    void reset() { wiz = std::make_unique<CChassisViewWizard>(61222, nullptr, 0); }
    // Every message box the wizard shows, in order; texts() reduces them to their text.
    QList<MessageBoxCall> boxes;
    // Read at the time of each box, so a test can change it between presses, as the file test does
    // with IDNO and then IDYES.
    int answer = IDOK; // to every box
    // Each answer is used once, front first; once the list is empty, the dialog returns a null
    // QString.
    QStringList files; // the file dialog's answers
    int code = 0;

    void SetUp() override
    {
        setMessageBoxResponder([this](const MessageBoxCall &call) {
            boxes << call;
            return answer;
        });
        setFileDialogResponder([this](const FileDialogCall &) { return files.isEmpty() ? QString() : files.takeFirst(); });
    }
    // Also clears the dialog responder that run installed, which captured locals of a test that
    // has ended.
    void TearDown() override
    {
        setMessageBoxResponder({});
        setFileDialogResponder({});
        setDialogResponder({});
    }
    // Runs the wizard; steps act on it as the operator would, the wizard shown and active.
    void run(const std::function<void()> &steps)
    {
        // Stands in for the modal loop: the dialog is shown and made active, the steps run, and
        // the dialog's result becomes DoModal's return, kept in code.
        setDialogResponder([&](QDialog *d) {
            d->show();
            // Without an active window, QApplication::focusWidget would not report the wizard's
            // field, and the checks test reads focus.
            QApplication::setActiveWindow(d);
            steps();
            return d->result();
        });
        code = wiz->DoModal();
    }
    // Clicking the button goes through the same signal an operator's click would.
    void press(int id) { qobject_cast<QPushButton *>(childById(wiz.get(), id))->click(); }
    // Only sets the edit text without choosing an item; the wizard reads it when the page is left
    // or the chassis is switched.
    void typeCount(QComboBox *box, const QString &text) { box->setEditText(text); }
    void chooseChassis(const QString &name)
    {
        QComboBox *box = wiz->ChassisPage()->ChassisBox();
        // findText gives -1 for an unknown name, which would clear the choice rather than keep the
        // old one.
        box->setCurrentIndex(box->findText(name));
    }
    // One line per chassis in list order, as "Chassis-1: CTV-1@Chassis-1,CTV-2@Chassis-1".
    QStringList layout() const
    {
        QStringList out;
        for (const CCMTSObject *c : *wiz->GetChassisList()) {
            QStringList devices;
            for (const CCtvObject *d : c->GetCtvList())
                devices << d->GetName();
            out << c->GetName() + QStringLiteral(": ") + devices.join(QLatin1Char(','));
        }
        return out;
    }
    QWidget *control(int id) const { return childById(wiz.get(), id); }
    QLineEdit *edit(int id) const { return qobject_cast<QLineEdit *>(control(id)); }
    // The operator clicks the tree item of an object.
    void select(QObject *object)
    {
        CChassisTreeItem *item = wiz->DetailsPage()->Tree().FindItemOfObject(object);
        // A fatal failure here returns only from select; callers wrap run in
        // ASSERT_NO_FATAL_FAILURE so the test stops too.
        ASSERT_TRUE(item);
        // Changing the tree's current item is what leaves the previous item and runs its checks.
        qobject_cast<QTreeWidget *>(control(1215))->setCurrentItem(item->ViewItem());
    }
    CCMTSObject *chassis(int i) { return wiz->GetChassisList()->at(i); }
    CCtvObject *device(int c, int d) { return chassis(c)->GetCtvList().at(d); }
    void fillDevice(const QString &name, const QString &address, const QString &community, int radio)
    {
        edit(1214)->setText(name);
        edit(1131)->setText(address);
        edit(1032)->setText(community);
        // -1 leaves the type buttons as they are; 0 checks 1001 (stored as type 1), 1 checks 1002
        // (type 2), any other value checks 1015.
        if (radio >= 0)
            qobject_cast<QRadioButton *>(control(radio == 0 ? 1001 : radio == 1 ? 1002 : 1015))->setChecked(true);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const MessageBoxCall &b : boxes)
            out << b.text;
        return out;
    }
};

// Counts typed on the first two pages grow or shrink the lists from the end; items already there
// keep their names.
TEST_F(Wizard, CountsUpAndDownKeepAndDropTheDefaults)
{
    QStringList afterFirst, afterSecond, afterThird, afterCtvs, afterBack;
    run([&] {
        typeCount(wiz->NewProfilePage()->CountBox(), "3");
        press(ID_WIZNEXT);
        afterFirst = layout();
        press(ID_WIZBACK);
        typeCount(wiz->NewProfilePage()->CountBox(), "1");
        press(ID_WIZNEXT);
        afterSecond = layout();
        press(ID_WIZBACK);
        typeCount(wiz->NewProfilePage()->CountBox(), "2");
        press(ID_WIZNEXT);
        afterThird = layout();
        // Chassis-1 gets 4 CTVs when another chassis is chosen; then back down to 2 with Next.
        typeCount(wiz->ChassisPage()->CountBox(), "4");
        chooseChassis("Chassis-2");
        // Chassis-2 still shows its own count of one; switching away applied Chassis-1's typed 4,
        // and switching back shows it again.
        EXPECT_EQ(wiz->ChassisPage()->CountBox()->currentText(), "1");
        chooseChassis("Chassis-1");
        EXPECT_EQ(wiz->ChassisPage()->CountBox()->currentText(), "4");
        // From 4 down to 2 on Next: CTV-3 and CTV-4 are dropped, as afterCtvs shows.
        typeCount(wiz->ChassisPage()->CountBox(), "2");
        press(ID_WIZNEXT);
        afterCtvs = layout();
        press(ID_WIZBACK);
        // Back then 3: CTV-1 and CTV-2 stay and only CTV-3 is added.
        typeCount(wiz->ChassisPage()->CountBox(), "3");
        press(ID_WIZNEXT);
        afterBack = layout();
        press(IDCANCEL);
    });
    // The second page gives each chassis one CTV.
    EXPECT_EQ(afterFirst, QStringList({"Chassis-1: CTV-1@Chassis-1", "Chassis-2: CTV-1@Chassis-2", "Chassis-3: CTV-1@Chassis-3"}));
    EXPECT_EQ(afterSecond, QStringList({"Chassis-1: CTV-1@Chassis-1"}));
    EXPECT_EQ(afterThird, QStringList({"Chassis-1: CTV-1@Chassis-1", "Chassis-2: CTV-1@Chassis-2"}));
    EXPECT_EQ(afterCtvs, QStringList({"Chassis-1: CTV-1@Chassis-1,CTV-2@Chassis-1", "Chassis-2: CTV-1@Chassis-2"}));
    EXPECT_EQ(afterBack, QStringList({"Chassis-1: CTV-1@Chassis-1,CTV-2@Chassis-1,CTV-3@Chassis-1",
                                      "Chassis-2: CTV-1@Chassis-2"}));
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Wizard, CountsRefusedWherever)
{
    // Each bad count shows the count message four times: at Next on the first page, at the chassis
    // switch, and at both Next and Back on the second page, since Back is refused too and the page
    // stays 1.
    for (const char *bad : {"0", "1001", "-1", "abc", "", "2x", "99999"}) {
        SCOPED_TRACE(bad);
        reset();
        boxes.clear();
        int pageAfterFirst = -1, pageAfterSecond = -1;
        QString chassisShown;
        run([&] {
            typeCount(wiz->NewProfilePage()->CountBox(), bad);
            press(ID_WIZNEXT);
            pageAfterFirst = wiz->GetActiveIndex();
            typeCount(wiz->NewProfilePage()->CountBox(), "2");
            press(ID_WIZNEXT);
            typeCount(wiz->ChassisPage()->CountBox(), bad);
            chooseChassis("Chassis-2"); // refused: Chassis-1 stays chosen
            chassisShown = wiz->ChassisPage()->ChassisBox()->currentText();
            press(ID_WIZNEXT);
            press(ID_WIZBACK);
            pageAfterSecond = wiz->GetActiveIndex();
            press(IDCANCEL);
        });
        EXPECT_EQ(pageAfterFirst, 0);
        EXPECT_EQ(pageAfterSecond, 1);
        EXPECT_EQ(chassisShown, "Chassis-1");
        EXPECT_EQ(texts(), QStringList(4, WizardCountMessage()));
        // Refused counts changed nothing: two chassis from the accepted "2", one CTV each.
        EXPECT_EQ(layout(), QStringList({"Chassis-1: CTV-1@Chassis-1", "Chassis-2: CTV-1@Chassis-2"}));
    }
    // ParseWizardCount gives the number or -1; leading zeros pass ("0007" is 7), a blank or a
    // decimal point does not, and the loop above shows 0 and 1001 refused while 1000 passes.
    for (const auto &[text, n] : {std::pair{"1", 1}, {"1000", 1000}, {"0007", 7}, {" 3", -1}, {"3.0", -1}})
        EXPECT_EQ(ParseWizardCount(QString::fromLatin1(text)), n) << text;
}

// Leaving a CTV or a chassis runs its checks in order; a failure keeps the item and focuses the field.
TEST_F(Wizard, ChecksOfTheItemLeft)
{
    // The fields typed into the first CTV, the one box expected (empty for none), and the control
    // id that must then hold the focus.
    struct Case
    {
        const char *what;
        const char *name, *address, *community;
        int radio;
        const char *message;
        int focus;
    };
    // The order of checks shows in the cases: the address comes before the community, then the
    // name, its clash with another CTV regardless of case, and last the type; an empty address and
    // community pass with no box.
    const Case cases[] = {
        {"left unconfigured", "CTV-1@Chassis-1", "", "", -1, "", 0},
        {"only a community", "CTV-1@Chassis-1", "", "public", 1, "Invalid IP Address specifed for CTV-1@Chassis-1", 1131},
        {"malformed address before community", "CTV-1@Chassis-1", "10.1.1", "", 1, "Invalid IP Address specifed for CTV-1@Chassis-1", 1131},
        {"no community", "Head", "10.1.1.5", "", 1, "Please enter the community forHead", 1032},
        {"no name", "", "10.1.1.5", "public", 1, "Please enter the CTV name.", 1214},
        {"blank at the end", "Head ", "10.1.1.5", "public", 1, "Please enter the CTV name.", 1214},
        {"unwritable", "He[ad]", "10.1.1.5", "public", 1, "Please enter the CTV name.", 1214},
        {"another CTV's name in other case", "ctv-2@chassis-1", "10.1.1.5", "public", 1, "This device title is already in use.", 1214},
        {"no type", "Head", "10.1.1.5", "public", -1, "Please specify device type forHead", 1001},
        {"all well", "Head", "10.1.1.5", "public", 1, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        boxes.clear();
        QObject *current = nullptr;
        int focus = 0;
        ASSERT_NO_FATAL_FAILURE(run([&] {
            typeCount(wiz->NewProfilePage()->CountBox(), "1");
            press(ID_WIZNEXT);
            typeCount(wiz->ChassisPage()->CountBox(), "2");
            press(ID_WIZNEXT);
            // The second CTV is configured: its name is taken.
            device(0, 1)->SetIPAddress("10.1.1.9");
            device(0, 1)->SetCommunity("public");
            // The first CTV is selected and shown; a fresh CTV shows Three Way.
            EXPECT_EQ(wiz->DetailsPage()->CurrentObject(), device(0, 0));
            EXPECT_TRUE(qobject_cast<QRadioButton *>(control(1015))->isChecked());
            // An exclusive group will not let its checked button be unchecked, so exclusivity is
            // lifted while all type buttons are cleared.
            auto *group = qobject_cast<QRadioButton *>(control(1001))->group();
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(false);
            group->setExclusive(true);
            fillDevice(QString::fromLatin1(c.name), QString::fromLatin1(c.address), QString::fromLatin1(c.community), c.radio);
            // Selecting the second CTV leaves the first, running its checks.
            select(device(0, 1));
            current = wiz->DetailsPage()->CurrentObject();
            focus = controlId(QApplication::focusWidget());
            press(IDCANCEL);
        }));
        EXPECT_EQ(texts(), *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
        // A failed check keeps the first CTV current; a passing one moves to the second.
        EXPECT_EQ(current, *c.message ? device(0, 0) : device(0, 1));
        if (*c.message) {
            EXPECT_EQ(focus, c.focus);
        }
        // The fields went into the CTV whatever they held.
        EXPECT_EQ(device(0, 0)->GetName(), QString::fromLatin1(c.name));
        EXPECT_EQ(device(0, 0)->GetReadCommunity(), QString::fromLatin1(c.community));
    }
}

// The chassis name is checked when another item is selected: empty, a leading blank or "=" are
// refused, and so are names already in use, compared regardless of case, plus "Dependencies".
TEST_F(Wizard, ChassisNamesRefusedWhereTyped)
{
    const struct
    {
        const char *name;
        const char *message;
    } cases[] = {
        {"", "Please enter the chassis name."},
        {" North", "Please enter the chassis name."},
        {"North=1", "Please enter the chassis name."},
        {"chassis-2", "Chassis name is already defined, please specify different name!"},
        {"Dependencies", "Chassis name is already defined, please specify different name!"},
        {"North", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        boxes.clear();
        QString tree;
        ASSERT_NO_FATAL_FAILURE(run([&] {
            typeCount(wiz->NewProfilePage()->CountBox(), "2");
            press(ID_WIZNEXT);
            // A second Next with the count left as it is reaches the details page.
            press(ID_WIZNEXT);
            select(chassis(0));
            edit(1213)->setText(QString::fromLatin1(c.name));
            // Selecting a CTV of the other chassis leaves the renamed chassis and runs its name
            // check.
            select(device(1, 0));
            tree = wiz->DetailsPage()->Tree().FindItemOfObject(chassis(0))->Text();
            press(IDCANCEL);
        }));
        EXPECT_EQ(texts(), *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
        EXPECT_EQ(chassis(0)->GetName(), *c.message ? QStringLiteral("Chassis-1") : QString::fromLatin1(c.name));
        // The tree item shows the name kept: the new one when accepted, Chassis-1 when refused.
        EXPECT_EQ(tree, chassis(0)->GetName());
    }
}

TEST_F(Wizard, FinishKeepsOnlyValidCtvs)
{
    TempDir dir;
    const QString path = dir.file("north.cvw");
    QStringList finishBoxes;
    QList<bool> finishEnabled;
    ASSERT_NO_FATAL_FAILURE(run([&] {
        typeCount(wiz->NewProfilePage()->CountBox(), "2");
        press(ID_WIZNEXT);
        typeCount(wiz->ChassisPage()->CountBox(), "2");
        press(ID_WIZNEXT);
        // Finish starts disabled on the details page.
        finishEnabled << qobject_cast<QPushButton *>(control(ID_WIZFINISH))->isEnabled();
        // Nothing configured: no single valid CTV.
        edit(1131)->setText("");
        edit(1131)->setText("x");
        // Editing the address, even back to empty, enables Finish; pressing it with no valid CTV
        // shows the box and stays on the page.
        edit(1131)->setText("");
        finishEnabled << qobject_cast<QPushButton *>(control(ID_WIZFINISH))->isEnabled();
        press(ID_WIZFINISH);
        finishBoxes = texts();
        // Only the second CTV is filled; the first stays unconfigured and is dropped at Finish, so
        // "Head" ends at index 0.
        select(device(0, 1));
        fillDevice("Head", "127.0.0.2", "public", 1);
        edit(1268)->setText(path);
        press(ID_WIZFINISH);
    }));
    EXPECT_EQ(finishEnabled, QList<bool>({false, true}));
    EXPECT_EQ(finishBoxes, QStringList{" The Chassis View created does not have a single valid CTV defined.\n Please "
                                       "enter a valid IP Address and SNMP community string for at least one CTV"});
    EXPECT_EQ(code, ID_WIZFINISH);
    EXPECT_EQ(layout(), QStringList{"Chassis-1: Head"});
    EXPECT_EQ(wiz->GetFileName(), path);
    // The one community typed becomes the read-write community too; radio 1 gives type 2.
    EXPECT_EQ(device(0, 0)->GetRwCommunity(), "public");
    EXPECT_EQ(device(0, 0)->GetDevType(), 2);
    // Takes the chassis objects out of the wizard, leaving its list empty; the test then owns and
    // deletes them.
    const QList<CCMTSObject *> taken = wiz->TakeChassisList();
    EXPECT_TRUE(wiz->GetChassisList()->isEmpty());
    qDeleteAll(taken);
}

// The file: the default in the program folder, ".cvw" added to a browsed name, an existing file
// replaced only when the operator agrees, an open chassis view never.
TEST_F(Wizard, TheFileTheViewGoesTo)
{
    TempDir dir;
    const QString existing = dir.write("old.cvw", "[DEPENDENCIES]\nNumberOfCMTS=0\n");
    const QString open = dir.write("open.cvw", "[DEPENDENCIES]\nNumberOfCMTS=0\n");
    // The open view is listed upper-case but the path is typed in its own case, so the match
    // ignores case.
    wiz->SetOpenChassisViews({open.toUpper()});
    QString shownPath, browsed;
    QList<int> pageAfter;
    // The browse dialog's one answer, a name without extension.
    files << dir.file("chosen");
    run([&] {
        press(ID_WIZNEXT);
        press(ID_WIZNEXT);
        shownPath = edit(1268)->text();
        fillDevice("Head", "127.0.0.2", "public", 0);
        // Browses; ".cvw" is added to the chosen name.
        press(1269);
        browsed = edit(1268)->text();
        edit(1268)->setText(open);
        // Refused for an open view: the box is shown, the page stays 2, and code is still 0 as
        // DoModal has not returned.
        press(ID_WIZFINISH);
        pageAfter << wiz->GetActiveIndex() << code;
        edit(1268)->setText(existing);
        // Declining the replace keeps the wizard on page 2.
        answer = IDNO;
        press(ID_WIZFINISH);
        pageAfter << wiz->GetActiveIndex();
        answer = IDYES;
        // Agreeing finishes with the existing file as the target.
        press(ID_WIZFINISH);
    });
    // The default is DEFAULT.CVW in the program folder, upper-cased whole.
    EXPECT_EQ(shownPath, (programFolder() + "DEFAULT.CVW").toUpper());
    EXPECT_EQ(browsed, dir.file("chosen.cvw"));
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[0].text.startsWith("The chassis view " + open + " is open")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].text, existing + " already exists.\nDo you want to replace it?");
    // The low four bits of the style hold the button set.
    EXPECT_EQ(boxes[1].style & 0xF, MB_YESNO);
    EXPECT_EQ(pageAfter, QList<int>({2, 0, 2}));
    EXPECT_EQ(code, ID_WIZFINISH);
    EXPECT_EQ(wiz->GetFileName(), existing);
    EXPECT_EQ(device(0, 0)->GetDevType(), 1);
}

// The first-run wizard and the create command share a class of pages but differ in the first
// page's template id and title.
TEST(ProfileWizard, FirstPageOfTheFirstRun)
{
    CProfileWizard first(61222, nullptr, 0);
    CChassisViewWizard create(61222, nullptr, 0);
    EXPECT_EQ(first.NewProfilePage()->GetTemplateId(), 10140);
    EXPECT_EQ(create.NewProfilePage()->GetTemplateId(), 10150);
    EXPECT_EQ(first.NewProfilePage()->windowTitle(), "Welcome to the Pelagon");
    EXPECT_EQ(create.NewProfilePage()->windowTitle(), "Chassis View Wizard");
}

} // namespace
