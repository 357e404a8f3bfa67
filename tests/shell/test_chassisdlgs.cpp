// The chassis-view model's small dialogs: a CTV's definition and a chassis's name checked where they
// are typed (message, then the focus on the control at fault), the chassis views to close, and a
// device's attributes at the 20/21-character boundary.
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "shell/chassisdlgs.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Chassis-1 {CTV-1, CTV-2}, Chassis-2 {CTV-1}, A {B_C}: a chassis "A_B" with a CTV "C" would
// write the section [A_B_C] twice.
struct Model
{
    // The destructor deletes only these chassis objects.
    QList<CCMTSObject *> chassis;
    Model()
    {
        add(QStringLiteral("Chassis-1"), {QStringLiteral("CTV-1"), QStringLiteral("CTV-2")});
        add(QStringLiteral("Chassis-2"), {QStringLiteral("CTV-1")});
        add(QStringLiteral("A"), {QStringLiteral("B_C")});
        add(QStringLiteral("A_B"), {});
    }
    ~Model() { qDeleteAll(chassis); }
    void add(const QString &name, const QStringList &devices)
    {
        auto *c = new CCMTSObject;
        c->SetName(name);
        for (const QString &d : devices) {
            auto *ctv = new CCtvObject;
            ctv->SetName(d);
            // Each CTV gets the same address, community and type 2; the cases only tell them apart
            // by name.
            ctv->SetIPAddress(QStringLiteral("10.0.0.1"));
            ctv->SetCommunity(QStringLiteral("private"));
            ctv->SetDevType(2);
            c->AddDevice(ctv);
        }
        chassis << c;
    }
    // c picks a chassis in insertion order and d a CTV within it: device(1, 0) is Chassis-2's
    // CTV-1.
    CCtvObject *device(int c, int d) const { return chassis[c]->GetCtvList()[d]; }
};

struct Outcome
{
    QString message; // empty: no box
    // Zero when no box was shown, otherwise controlId of the widget focused after the box.
    int focus = 0;
    bool accepted = false;
};

// Shows the dialog, lets fill type into it, presses OK (1): the box shown, the control focused,
// whether the dialog ended with OK.
template <class Fill>
Outcome pressOk(QDialog &dialog, Fill fill)
{
    clearRecordedMessageBoxes();
    // Each box is answered OK so that a refused press returns at once instead of waiting for a
    // user.
    setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
    dialog.show();
    // The dialog is made active so that focus moves inside it can be read back through
    // QApplication::focusWidget.
    QApplication::setActiveWindow(&dialog);
    fill();
    qobject_cast<QPushButton *>(childById(&dialog, IDOK))->click();
    Outcome out;
    const QList<MessageBoxCall> boxes = recordedMessageBoxes();
    // Only the last box counts, and focus is read only when a box was shown.
    out.message = boxes.isEmpty() ? QString() : boxes.last().text;
    out.focus = boxes.isEmpty() ? 0 : controlId(QApplication::focusWidget());
    out.accepted = dialog.result() == QDialog::Accepted;
    setMessageBoxResponder({});
    return out;
}

void type(QDialog &dialog, int id, const QString &text)
{
    // Sets the text directly, with no key events, on the line edit that has that id.
    qobject_cast<QLineEdit *>(childById(&dialog, id))->setText(text);
}

TEST(CtvDefinitionDlg, InputsGiveMessageAndFocus)
{
    struct Case
    {
        const char *what;
        const char *chassis;
        const char *name;
        const char *address;
        const char *community;
        // Button index in the type group; an accepted dialog reports this index plus one as its
        // device type.
        int radio; // -1 none
        int edited; // index of Chassis-1's CTV edited, -1 for a new one
        // Empty when the dialog must accept; otherwise the expected box text, with focus the id
        // that should hold focus afterwards.
        const char *message;
        int focus;
    };
    const QString inUse = QStringLiteral("This device title is already in use.");
    // Cases named with before show the order of the checks. With both chassis and type missing,
    // the chassis message comes first. An empty name is reported before a bad address, and a bad
    // address before an empty community.
    const Case cases[] = {
        {"all well", "Chassis-1", "CTV-3", "10.1.1.5", "private", 1, -1, "", 0},
        {"no chassis before no type", "", "CTV-3", "10.1.1.5", "private", -1, -1, "Please select the chassis.", 1162},
        {"no type", "Chassis-1", "CTV-3", "10.1.1.5", "private", -1, -1, "Please specify device type.", 1001},
        {"empty name", "Chassis-1", "", "bad", "", 0, -1, "Please enter the CTV name.", 1163},
        {"leading blank", "Chassis-1", " CTV-3", "10.1.1.5", "private", 0, -1, "Please enter the CTV name.", 1163},
        {"trailing blank", "Chassis-1", "CTV-3 ", "10.1.1.5", "private", 0, -1, "Please enter the CTV name.", 1163},
        {"unwritable name", "Chassis-1", "a=b", "10.1.1.5", "private", 0, -1, "Please enter the CTV name.", 1163},
        {"name in use", "Chassis-1", "CTV-1", "10.1.1.5", "private", 2, -1, "This device title is already in use.", 1163},
        {"in use in other case", "Chassis-1", "ctv-1", "10.1.1.5", "private", 2, -1, "This device title is already in use.", 1163},
        {"same name in another chassis", "Chassis-2", "CTV-2", "10.1.1.5", "private", 2, -1, "", 0},
        {"section written twice", "A_B", "C", "10.1.1.5", "private", 2, -1, "This device title is already in use.", 1163},
        {"bad address before community", "Chassis-1", "CTV-3", "10.1.1", "", 0, -1, "Invalid IP Address!.", 1131},
        {"empty address", "Chassis-1", "CTV-3", "", "private", 0, -1, "Invalid IP Address!.", 1131},
        {"no community", "Chassis-1", "CTV-3", "10.1.1.5", "", 0, -1, "Please enter the community.", 1032},
        {"edited keeps its name", "Chassis-1", "CTV-2", "10.1.1.6", "other", 0, 1, "", 0},
        {"edited takes another's name", "Chassis-1", "CTV-1", "10.1.1.6", "other", 0, 1, "This device title is already in use.", 1163},
        {"edited changes letter case", "Chassis-1", "ctv-2", "10.1.1.6", "other", 0, 1, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model model;
        // Edited cases use Chassis-1's CTVs, so keeping the CTV's own name in any letter case
        // passes, while a sibling's name does not.
        CCtvObject *edited = c.edited >= 0 ? model.device(0, c.edited) : nullptr;
        CCtvDefinitionDlg dialog(nullptr, model.chassis, edited, QString::fromLatin1(c.chassis));
        const Outcome out = pressOk(dialog, [&] {
            type(dialog, 1163, QString::fromLatin1(c.name));
            type(dialog, 1131, QString::fromLatin1(c.address));
            type(dialog, 1032, QString::fromLatin1(c.community));
            // Exclusivity is turned off first because an exclusive group will not let its last
            // checked button be unchecked. All type radios are cleared, then the case's button, if
            // any, is checked.
            auto *group = qobject_cast<QRadioButton *>(childById(&dialog, 1001))->group();
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(false);
            group->setExclusive(true);
            if (c.radio >= 0)
                group->button(c.radio)->setChecked(true);
        });
        EXPECT_EQ(out.message, QString::fromLatin1(c.message));
        EXPECT_EQ(out.focus, c.focus);
        // A case is accepted exactly when it expects no message.
        EXPECT_EQ(out.accepted, !*c.message);
        if (out.accepted) {
            EXPECT_EQ(dialog.GetName(), QString::fromLatin1(c.name));
            EXPECT_EQ(dialog.GetDevType(), c.radio + 1);
            // The chassis is passed in by name, and the dialog hands back the chassis object of
            // that name.
            EXPECT_EQ(dialog.GetChassis()->GetName(), QString::fromLatin1(c.chassis));
        }
    }
}

TEST(CtvDefinitionDlg, EditShowsTheCtvInItsChassis)
{
    Model model;
    CCtvObject *ctv = model.device(1, 0);
    ctv->SetDevType(7);
    CCtvDefinitionDlg dialog(nullptr, model.chassis, ctv, QStringLiteral("Chassis-2"));
    // The names come back sorted, not in insertion order. The combo is disabled when a CTV is
    // being edited, so its chassis cannot be changed there.
    auto *chassis = qobject_cast<QComboBox *>(childById(&dialog, 1162));
    QStringList names;
    for (int i = 0; i < chassis->count(); ++i)
        names << chassis->itemText(i);
    EXPECT_EQ(names, QStringList({"A", "A_B", "Chassis-1", "Chassis-2"}));
    EXPECT_EQ(chassis->currentText(), QStringLiteral("Chassis-2"));
    EXPECT_FALSE(chassis->isEnabled());
    EXPECT_EQ(qobject_cast<QLineEdit *>(childById(&dialog, 1163))->text(), QStringLiteral("CTV-1"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(childById(&dialog, 1032))->text(), QStringLiteral("private"));
    EXPECT_TRUE(qobject_cast<QRadioButton *>(childById(&dialog, 1015))->isChecked()); // any other type: Three Way
    // Both the name edit and the community edit cap input at 20 characters.
    for (int id : {1163, 1032})
        EXPECT_EQ(qobject_cast<QLineEdit *>(childById(&dialog, id))->maxLength(), 20);
    CCtvDefinitionDlg fresh(nullptr, model.chassis, nullptr, QString());
    // With no CTV and an empty chassis name, no chassis is preselected.
    EXPECT_EQ(qobject_cast<QComboBox *>(childById(&fresh, 1162))->currentIndex(), -1);
}

TEST(ChassisNameDlg, NamesRefusedWhereTyped)
{
    const struct
    {
        const char *name;
        const char *message;
    } cases[] = {
        {"Chassis-3", ""},
        {"", "Please enter the chassis name."},
        {" Chassis-3", "Please enter the chassis name."},
        {"Chassis[3]", "Please enter the chassis name."},
        {"Chassis-1", "Chassis name is already defined, please specify different name!"},
        {"chassis-1", "Chassis name is already defined, please specify different name!"},
        {"Chassis-1_CTV-2", "Chassis name is already defined, please specify different name!"},
        {"dependencies", "Chassis name is already defined, please specify different name!"},
    };
    // Refused names include an empty one, one with a leading blank, one with brackets, and an
    // existing chassis in any letter case. A name equal to an existing chassis joined by
    // underscore to one of its CTVs, as in Chassis-1_CTV-2, is refused too, and so is
    // dependencies.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        CChassisNameDlg dialog(nullptr, model.chassis);
        const Outcome out = pressOk(dialog, [&] { type(dialog, 1161, QString::fromLatin1(c.name)); });
        EXPECT_EQ(out.message, QString::fromLatin1(c.message));
        EXPECT_EQ(out.focus, *c.message ? 1161 : 0);
        EXPECT_EQ(out.accepted, !*c.message);
        if (out.accepted) {
            EXPECT_EQ(dialog.GetName(), QString::fromLatin1(c.name));
        }
    }
}

TEST(ProfileSelectionDlg, LastOpenedFirstAndTickedViewsMarked)
{
    // Views of files that do not exist, in a folder of the test's own.
    const TempDir dir;
    QList<CProfileObject *> views;
    for (const char *name : {"ONE.CVW", "TWO.CVW", "THREE.CVW"}) {
        views << new CProfileObject(dir.file(QLatin1String(name)));
        views.last()->SetPath(dir.file(QLatin1String(name)));
    }
    views[0]->SetMarked(true); // a mark from before stays: the caller clears marks
    CProfileSelectionDlg dialog(nullptr, views);
    QListWidget *list = dialog.List();
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    // Shown as paths, in the reverse of the order given: the last view passed in comes first.
    EXPECT_EQ(shown, QStringList({dir.file("THREE.CVW"), dir.file("TWO.CVW"), dir.file("ONE.CVW")}));

    // Pressing OK with nothing ticked shows the box and keeps the dialog open.
    Outcome out = pressOk(dialog, [] {});
    EXPECT_EQ(out.message, QStringLiteral("Please select the profile and then click ok."));
    EXPECT_FALSE(out.accepted);
    // Row 0 is THREE.CVW, so views[2] becomes marked, views[0] keeps its earlier mark, and TWO.CVW
    // stays unmarked.
    out = pressOk(dialog, [&] { list->item(0)->setCheckState(Qt::Checked); });
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(QList<bool>({views[0]->IsMarked(), views[1]->IsMarked(), views[2]->IsMarked()}),
              QList<bool>({true, false, true}));
    qDeleteAll(views);
}

TEST(DeviceEditDlg, TwentyCharactersPassTwentyOneFail)
{
    // Twenty and twenty-one characters sit on either side of the accepted length.
    const QString twenty(20, QLatin1Char('n'));
    const QString twentyOne(21, QLatin1Char('n'));
    const struct
    {
        QString name, address, community, message;
        int focus;
    } cases[] = {
        {twenty, "10.1.1.5", twenty, "", 0},
        {twentyOne, "bad", twentyOne,
         "Please enter the device name again. \n The value should be less than 20 charactors", 1018},
        {twenty, "10.1.1", twentyOne, "Inavalid IP address!!!", 1019},
        {twenty, "10.1.1.5", twentyOne,
         "Please enter the snmp community again. \n The value should be less than 20 charactors", 1032},
    };
    // Fields are checked name, then address, then community. The first field at fault decides the
    // message, as the case with every field bad shows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        CDeviceEditDlg dialog(nullptr);
        // SetDeviceType(1) checks button 1559, and clicking 1561 makes GetDeviceType return 3.
        // That type and the typed name are read back even when OK is refused.
        dialog.SetDeviceType(1);
        EXPECT_TRUE(qobject_cast<QRadioButton *>(childById(&dialog, 1559))->isChecked());
        const Outcome out = pressOk(dialog, [&] {
            type(dialog, 1018, c.name);
            type(dialog, 1019, c.address);
            type(dialog, 1032, c.community);
            qobject_cast<QRadioButton *>(childById(&dialog, 1561))->click();
        });
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.focus, c.focus);
        EXPECT_EQ(out.accepted, c.message.isEmpty());
        EXPECT_EQ(dialog.GetDeviceType(), 3);
        EXPECT_EQ(dialog.GetDeviceName(), c.name);
    }
    // A dialog given no type starts at type 2 with 1560 checked, polling on and the community
    // remembered.
    CDeviceEditDlg fresh(nullptr);
    EXPECT_EQ(fresh.GetDeviceType(), 2);
    EXPECT_TRUE(qobject_cast<QRadioButton *>(childById(&fresh, 1560))->isChecked());
    EXPECT_TRUE(fresh.GetPolling() && fresh.GetRememberCommunity());
}

} // namespace
