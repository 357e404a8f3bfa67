// The chassis-view editor: opened by Tools > Chassis View Editor, it loads chassis-view files through
// the checked reader, merges what it opens into what it holds, deletes what is ticked and writes the
// files back in the reader's key order, and it never throws away changes without asking.
#include "platform/dialogs.h"
#include "platform/controls.h"
#include "shell/chassisdlgs.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "shell/mainfrm.h"
#include "shell/proedit.h"
#include "support/consoletest.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

// A two-chassis view whose sections already stand in the order the editor writes them, so opening
// it and saving it unchanged gives back the same bytes. Each CTV's section is named chassis_ctv,
// and Roof_top's address carries a port.
const QByteArray kLab = "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=Lab\nCMTS2=Roof\n"
                        "[Lab]\nNumberOfCtvs=2\nCTV1=north\nCTV2=south\n"
                        "[Lab_north]\nIPADDRESS=10.0.0.1\nRCOMMUNITY=private\nRWCOMMUNITY=private\nDEV_TYPE=2\nLogTimer=5\n"
                        "[Lab_south]\nIPADDRESS=10.0.0.2\nRCOMMUNITY=sec\nRWCOMMUNITY=sec\nDEV_TYPE=1\nLogTimer=10\n"
                        "[Roof]\nNumberOfCtvs=1\nCTV1=top\n"
                        "[Roof_top]\nIPADDRESS=10.0.1.1:1161\nRCOMMUNITY=up\nRWCOMMUNITY=up\nDEV_TYPE=3\nLogTimer=15\n";

// Each test gets a fresh console with one editor window. The file dialog and the editor's two
// input dialogs are replaced by lambdas that read the fixture's fields, so a test steers them by
// setting chosen, nextChassis, nextCtv and answer before it triggers a command.
class ChassisViewEditor : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // Dialogs() is shared by every test, so it is copied before the hooks replace it. TearDown
        // restores the copy, and without that later tests would still get the stubs.
        saved = CChassisViewEditor::Dialogs();
        startConsole();
        // Every file dialog is recorded and answered with chosen. The close test relies on an
        // empty chosen being taken as a cancelled dialog.
        setFileDialogResponder([this](const FileDialogCall &call) {
            fileCalls << call;
            return chosen;
        });
        // The name is written even when it is empty, but only a non-empty nextChassis counts as
        // OK; empty stands for Cancel.
        CChassisViewEditor::Dialogs().chassisName = [this](QWidget *, const QList<CCMTSObject *> &, QString *name) {
            *name = nextChassis;
            return !nextChassis.isEmpty();
        };
        // The same rule holds here: a definition whose name is empty is reported as cancelled.
        CChassisViewEditor::Dialogs().ctvDefinition = [this](QWidget *, const QList<CCMTSObject *> &, CCtvObject *,
                                                             const QString &, CEditedCtv *definition) {
            *definition = nextCtv;
            return !nextCtv.name.isEmpty();
        };
        app->MainFrame()->OnOpenWindow(40189);
        const QList<QMdiSubWindow *> windows = app->MainFrame()->mdiArea()->subWindowList();
        // Exactly one subwindow is expected, so the console must start with none open.
        ASSERT_EQ(windows.size(), 1);
        // qobject_cast gives null for any other window type. A fatal assert in SetUp keeps the
        // test body from running on a null frame.
        frame = qobject_cast<CProEditFrame *>(windows.first());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->View(), nullptr);
    }
    void TearDown() override
    {
        // The responder is cleared first, so a dialog raised while the console shuts down is not
        // answered by a lambda that captures this fixture.
        setFileDialogResponder({});
        CChassisViewEditor::Dialogs() = saved;
        ConsoleTest::TearDown();
    }
    CChassisViewEditor &editor() { return frame->View()->Editor(); }
    void command(int id) { frame->CommandAction(id)->trigger(); }
    // These are the texts of the message boxes recorded since the last clear, in the order they
    // were shown.
    QStringList boxes() const
    {
        QStringList texts;
        for (const MessageBoxCall &c : recordedMessageBoxes())
            texts << c.text;
        return texts;
    }
    // The tree as "text:picture:box" lines, indented by level, with the CTV columns.
    QStringList tree()
    {
        QStringList out;
        CChassisTree &t = editor().Tree();
        for (CChassisTreeItem *item = t.GetFirstItem(); item; item = t.GetNextItem(item)) {
            int level = 0;
            // The root has no parent, so it sits at level 0. A CTV is at level 2 and gets four
            // spaces of indent.
            for (CChassisTreeItem *p = item->Parent(); p; p = p->Parent())
                ++level;
            QStringList texts;
            // A chassis row has a single column. A CTV row also shows its address, its two
            // communities (read-write first) and its type text, joined by '|'.
            for (int c = 0; c < item->ColumnCount(); ++c)
                texts << item->Text(c);
            out << QString(level * 2, u' ') + texts.join(u'|') + QStringLiteral(":%1:%2").arg(item->Picture()).arg(item->Box());
        }
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        // This reads the editor's model rather than the tree, so tests can check the model and the
        // display apart. A chassis without CTVs reads "Bench()".
        for (CCMTSObject *chassis : frame->View()->Editor().GetChassisList()) {
            QStringList ctvs;
            for (CCtvObject *ctv : chassis->GetCtvList())
                ctvs << ctv->GetName();
            out << chassis->GetName() + QLatin1Char('(') + ctvs.join(u',') + QLatin1Char(')');
        }
        return out;
    }
    CChassisTreeItem *itemOf(const QString &text)
    {
        CChassisTree &t = editor().Tree();
        // This returns the first item in walk order whose first column matches, or null. The tests
        // only look up names that occur once.
        for (CChassisTreeItem *item = t.GetFirstItem(); item; item = t.GetNextItem(item))
            if (item->Text() == text)
                return item;
        return nullptr;
    }
    bool open(const QString &file)
    {
        chosen = dir.file(file);
        command(CChassisViewEditor::ID_OPEN_VIEW);
        // Success is judged by the editor's path becoming chosen. A refused file leaves the
        // earlier path, so this returns false.
        return editor().GetPath() == chosen;
    }

    CProEditDialogs saved;
    CProEditFrame *frame = nullptr;
    QString chosen;
    QList<FileDialogCall> fileCalls;
    QString nextChassis;
    CEditedCtv nextCtv;
};

TEST_F(ChassisViewEditor, OpenShowsTheFileAndSaveWritesItBackInTheReadersKeyOrder)
{
    QByteArray mixed = kLab;
    // South's read community now differs from its read-write one, so the round trip proves that
    // both are kept apart.
    mixed.replace("RCOMMUNITY=sec\n", "RCOMMUNITY=public\n");
    dir.write("lab.cvw", mixed);
    ASSERT_TRUE(open("lab.cvw"));
    EXPECT_TRUE(fileCalls.last().filter.contains("*.cvw"));
    // The communities as read-write, then read.
    EXPECT_EQ(tree(), QStringList({"Cable Networks:8:0", "  Lab:7:1", "    north|10.0.0.1|private|private|RF Return:3:1",
                                   "    south|10.0.0.2|sec|public|Telco Return:3:1", "  Roof:7:1",
                                   "    top|10.0.1.1:1161|up|up|Three Way:3:1"}));
    // A fresh open counts as unmodified, so the save that follows writes with no question asked.
    EXPECT_FALSE(editor().IsModified());
    command(CChassisViewEditor::ID_SAVE_VIEW);
    // Comparing as std::string makes gtest print a readable difference.
    EXPECT_EQ(dir.read("lab.cvw").toStdString(), mixed.toStdString());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

TEST_F(ChassisViewEditor, OpenWithoutAPathMergesAndSaveWritesBothToTheOpenedFile)
{
    dir.write("lab.cvw", kLab);
    nextChassis = QStringLiteral("Bench");
    // New CTV stays disabled until there is a chassis to put it in.
    EXPECT_FALSE(frame->CommandAction(CChassisViewEditor::ID_NEW_CTV)->isEnabled());
    command(CChassisViewEditor::ID_NEW_CHASSIS);
    EXPECT_TRUE(frame->CommandAction(CChassisViewEditor::ID_NEW_CTV)->isEnabled());
    // The fields are chassis, name, community, address and type. The tree shows type 1 as "Telco
    // Return", and the file stores it as DEV_TYPE=1.
    nextCtv = {QStringLiteral("Bench"), QStringLiteral("probe"), QStringLiteral("rw"), QStringLiteral("10.9.9.9"), 1};
    command(CChassisViewEditor::ID_NEW_CTV);
    // With no path yet, Open merges the file into what is held: Bench keeps first place, then Lab
    // and Roof follow.
    ASSERT_TRUE(open("lab.cvw"));
    EXPECT_TRUE(boxes().isEmpty()) << "no path yet: nothing asked";
    EXPECT_EQ(names(), QStringList({"Bench(probe)", "Lab(north,south)", "Roof(top)"}));
    EXPECT_EQ(tree().mid(0, 3), QStringList({"Cable Networks:8:0", "  Bench:7:1", "    probe|10.9.9.9|rw|rw|Telco Return:3:1"}));
    // The merge leaves the editor modified, and the save below clears the flag.
    EXPECT_TRUE(editor().IsModified());
    command(CChassisViewEditor::ID_SAVE_VIEW);
    const QByteArray written = dir.read("lab.cvw");
    EXPECT_TRUE(written.startsWith("[DEPENDENCIES]\nNumberOfCMTS=3\nCMTS1=Bench\nCMTS2=Lab\nCMTS3=Roof\n")) << written.constData();
    EXPECT_TRUE(written.contains("[Bench_probe]\nIPADDRESS=10.9.9.9\nRCOMMUNITY=rw\nRWCOMMUNITY=rw\nDEV_TYPE=1\n"));
    EXPECT_FALSE(editor().IsModified());
}

// Each CTV keeps its read community through Open, New CTV, Edit and Save: the editor's one
// community is the read-write one, and only a CTV made here reads with it too.
TEST_F(ChassisViewEditor, SaveKeepsEachCtvsReadCommunity)
{
    QByteArray apart = kLab;
    apart.replace("RCOMMUNITY=private\n", "RCOMMUNITY=look\n");
    apart.replace("RCOMMUNITY=sec\n", "RCOMMUNITY=public\n");
    dir.write("lab.cvw", apart);
    ASSERT_TRUE(open("lab.cvw"));
    // A CTV made here has one community, which becomes both its read and its read-write community
    // ("fresh|fresh").
    nextCtv = {QStringLiteral("Roof"), QStringLiteral("probe"), QStringLiteral("fresh"), QStringLiteral("10.9.9.9"), 1};
    command(CChassisViewEditor::ID_NEW_CTV);
    // Edit acts on the selected item, so south is selected first.
    editor().Tree().SelectItem(itemOf("south"));
    // The edit changes only the read-write community. South still reads with "public".
    nextCtv = {QStringLiteral("Lab"), QStringLiteral("south"), QStringLiteral("sec-2"), QStringLiteral("10.0.0.2"), 1};
    command(CChassisViewEditor::ID_EDIT);
    EXPECT_EQ(tree(), QStringList({"Cable Networks:8:0", "  Lab:7:1", "    north|10.0.0.1|private|look|RF Return:3:1",
                                   "    south|10.0.0.2|sec-2|public|Telco Return:3:1", "  Roof:7:1",
                                   "    top|10.0.1.1:1161|up|up|Three Way:3:1",
                                   "    probe|10.9.9.9|fresh|fresh|Telco Return:3:1"}));
    command(CChassisViewEditor::ID_SAVE_VIEW);
    QByteArray expected = apart;
    expected.replace("RWCOMMUNITY=sec\n", "RWCOMMUNITY=sec-2\n");
    // The new CTV is added after top, Roof's count rises to 2, and its section is appended at the
    // end of the file.
    expected.replace("[Roof]\nNumberOfCtvs=1\nCTV1=top\n", "[Roof]\nNumberOfCtvs=2\nCTV1=top\nCTV2=probe\n");
    expected += "[Roof_probe]\nIPADDRESS=10.9.9.9\nRCOMMUNITY=fresh\nRWCOMMUNITY=fresh\nDEV_TYPE=1\nLogTimer=15\n";
    EXPECT_EQ(dir.read("lab.cvw").toStdString(), expected.toStdString());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

TEST_F(ChassisViewEditor, DeleteRemovesWhatIsTicked)
{
    dir.write("lab.cvw", kLab);
    ASSERT_TRUE(open("lab.cvw"));
    // Both CTVs of Lab ticked, the chassis not; Roof ticked with its CTV unticked.
    for (const char *text : {"north", "south", "Roof"})
        editor().ToggleBox(itemOf(text));
    // Toggling top twice leaves its box as it was before.
    editor().ToggleBox(itemOf("top"));
    editor().ToggleBox(itemOf("top"));
    command(CChassisViewEditor::ID_DELETE_MARKED);
    EXPECT_EQ(names(), QStringList({"Lab()"}));
    EXPECT_EQ(tree(), QStringList({"Cable Networks:8:0", "  Lab:3:1"})) << "a chassis left empty shows picture 3";
    EXPECT_TRUE(editor().IsModified());
    editor().ToggleBox(itemOf("Lab"));
    command(CChassisViewEditor::ID_DELETE_MARKED);
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(tree(), QStringList({"Cable Networks:8:0"}));
    command(CChassisViewEditor::ID_SAVE_VIEW);
    // An empty view writes only its chassis count.
    EXPECT_EQ(dir.read("lab.cvw"), "[DEPENDENCIES]\nNumberOfCMTS=0\n");
}

// 10,001 CTVs: eleven chassis of 1000, the last with one.
QByteArray tooManyCtvs()
{
    // There are 10 × 1000 + 1 = 10001 CTVs, one over the limit that the refusal names. Only the
    // dependency and chassis sections are written.
    QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=11\n";
    for (int c = 1; c <= 11; ++c)
        text += "CMTS" + QByteArray::number(c) + "=c" + QByteArray::number(c) + "\n";
    for (int c = 1; c <= 11; ++c) {
        const int count = c == 11 ? 1 : 1000;
        text += "[c" + QByteArray::number(c) + "]\nNumberOfCtvs=" + QByteArray::number(count) + "\n";
        for (int d = 1; d <= count; ++d)
            text += "CTV" + QByteArray::number(d) + "=d" + QByteArray::number(d) + "\n";
    }
    return text;
}

TEST_F(ChassisViewEditor, ARefusedFileIsToldAndAddsNothing)
{
    dir.write("lab.cvw", kLab);
    // Each case gives a description, the bytes of the file and a phrase the single error box must
    // contain.
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *fault;
    } files[] = {
        {"a count that is no number", "[DEPENDENCIES]\nNumberOfCMTS=two\n", "not a decimal number"},
        {"colliding sections", "[DEPENDENCIES]\nNumberOfCMTS=2\nCMTS1=Lab\nCMTS2=LAB\n", "collide"},
        {"binary data", QByteArray("[DEPENDENCIES]\0\1\2", 17), "binary"},
        {"a bad address", "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=A\n[A]\nNumberOfCtvs=1\nCTV1=b\n[A_b]\nIPADDRESS=10.0.0.300\n", "address"},
        {"no chassis view at all", "[Settings]\nKey=1\n", "not a chassis view"},
        {"more CTVs than a view may hold", tooManyCtvs(), "more than 10000 CTVs"},
    };
    // Bench exists before any file is tried, so every refusal must leave it and its display as
    // they were.
    nextChassis = QStringLiteral("Bench");
    command(CChassisViewEditor::ID_NEW_CHASSIS);
    for (const auto &f : files) {
        clearRecordedMessageBoxes();
        dir.write("bad.cvw", f.bytes);
        EXPECT_FALSE(open("bad.cvw")) << f.what;
        ASSERT_EQ(boxes().size(), 1) << f.what;
        EXPECT_TRUE(boxes()[0].contains(f.fault)) << f.what << ": " << boxes()[0].toStdString();
        EXPECT_EQ(names(), QStringList{"Bench()"}) << f.what;
        EXPECT_EQ(tree(), QStringList({"Cable Networks:8:0", "  Bench:7:1"})) << f.what << ": what it holds stays shown";
        // A refused file is never rewritten.
        EXPECT_EQ(dir.read("bad.cvw"), f.bytes) << f.what;
    }
}

TEST_F(ChassisViewEditor, AFailedSaveIsToldAndKeepsTheChanges)
{
    // This file parses but is not a chassis view. The first case expects the save to refuse it and
    // leave it untouched.
    dir.write("notes.cvw", "[Settings]\nKey=1\n");
    nextChassis = QStringLiteral("Bench");
    command(CChassisViewEditor::ID_NEW_CHASSIS);
    const struct
    {
        const char *what;
        QString path;
        const char *fault;
    } targets[] = {
        {"a file that is not a chassis view", dir.file("notes.cvw"), "not a chassis view"},
        {"a folder that does not exist", dir.file("missing/view.cvw"), "was not written"},
    };
    for (const auto &t : targets) {
        clearRecordedMessageBoxes();
        chosen = t.path;
        // New asks first; OK saves, and a save that fails stops New with the chassis kept.
        answer = IDOK;
        command(CChassisViewEditor::ID_NEW_VIEW);
        ASSERT_EQ(boxes().size(), 2) << t.what;
        EXPECT_EQ(boxes()[0], "Would you like to save the changes ?");
        EXPECT_TRUE(boxes()[1].contains(t.fault)) << t.what << ": " << boxes()[1].toStdString();
        EXPECT_EQ(names(), QStringList{"Bench()"}) << t.what;
        EXPECT_TRUE(editor().IsModified()) << t.what;
        // A failed save keeps no path, so the next save asks for a file again.
        EXPECT_TRUE(editor().GetPath().isEmpty()) << t.what << ": the next save asks where again";
    }
    EXPECT_EQ(dir.read("notes.cvw"), "[Settings]\nKey=1\n");
    // A chassis view open in the console is not written over: its pane writes it at the end.
    dir.write("open.cvw", kLab);
    // A file open in the console's Chassis View bar is refused as a save target, and it is left as
    // it was.
    ASSERT_TRUE(app->MainFrame()->OpenChassisView(dir.file("open.cvw")));
    clearRecordedMessageBoxes();
    chosen = dir.file("open.cvw");
    EXPECT_FALSE(editor().SaveChassisView());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains("open in the Chassis View bar")) << boxes()[0].toStdString();
    EXPECT_EQ(dir.read("open.cvw"), kLab);
}

TEST_F(ChassisViewEditor, ClosingWithChangesAsksWhetherToSaveThem)
{
    nextChassis = QStringLiteral("Bench");
    const struct
    {
        const char *what;
        bool change;
        int answer;
        QString path;
        bool asked;
        bool closed;
        bool written;
    } cases[] = {
        {"nothing changed: no question", false, IDYES, QString(), false, true, false},
        {"No: closed without saving", true, IDNO, QString(), true, true, false},
        {"Cancel: stays open with its changes", true, IDCANCEL, QString(), true, false, false},
        {"Yes and the save dialog cancelled: stays open", true, IDYES, QString(), true, false, false},
        {"Yes: saved, then closed", true, IDYES, QStringLiteral("saved.cvw"), true, true, true},
    };
    for (const auto &c : cases) {
        // The previous case may have closed the window, so a new one is opened for this case.
        if (!frame) {
            app->MainFrame()->OnOpenWindow(40189);
            frame = qobject_cast<CProEditFrame *>(app->MainFrame()->mdiArea()->subWindowList().value(0));
            ASSERT_NE(frame, nullptr) << c.what;
        }
        // The QPointer becomes null if closing deletes the frame.
        QPointer<CProEditFrame> guard = frame;
        // A case that left the window open keeps its changes. Adding another chassis would change
        // what "held" must match.
        if (c.change && !editor().IsModified())
            command(CChassisViewEditor::ID_NEW_CHASSIS);
        const QStringList held = names();
        clearRecordedMessageBoxes();
        answer = c.answer;
        // An empty chosen stands for a cancelled save dialog.
        chosen = c.path.isEmpty() ? QString() : dir.file(c.path);
        frame->close();
        // Deferred deletes are delivered so that guard turns null if close deleted the frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(boxes(), c.asked ? QStringList{"Would you like to save the changes ?"} : QStringList()) << c.what;
        if (c.asked) {
            // The low four style bits select the buttons, and they must be Yes/No/Cancel.
            EXPECT_EQ(recordedMessageBoxes()[0].style & 0x0F, MB_YESNOCANCEL) << c.what;
        }
        // A window counts as closed when it is either deleted or hidden.
        EXPECT_EQ(guard.isNull() || !guard->isVisible(), c.closed) << c.what;
        // Cases with no path check none.cvw, which is never written, so they also prove that
        // nothing was saved.
        EXPECT_EQ(QFile::exists(dir.file(c.path.isEmpty() ? QStringLiteral("none.cvw") : c.path)), c.written) << c.what;
        if (c.closed) {
            frame = nullptr;
        } else {
            EXPECT_EQ(names(), held) << c.what;
            EXPECT_TRUE(editor().IsModified()) << c.what;
        }
    }
    EXPECT_TRUE(dir.read("saved.cvw").startsWith("[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Bench\n"));
}

// The editor's own dialogs: a chassis named in "Chassis Name", a CTV defined in "CTV Properties
// Definition" (a name already in that chassis refused where it is typed), then edited.
TEST_F(ChassisViewEditor, ChassisAndCtvsComeFromTheirDialogs)
{
    // The real dialogs come back, and the responder below drives them.
    CChassisViewEditor::Dialogs() = saved;
    // What the operator types into the next dialog, by control id; OK is pressed after it.
    QList<QPair<int, QString>> typed;
    int radio = 0;
    setDialogResponder([&](QDialog *dialog) {
        for (const auto &[id, text] : typed) {
            if (auto *edit = qobject_cast<QLineEdit *>(childById(dialog, id)))
                edit->setText(text);
            else if (auto *combo = qobject_cast<QComboBox *>(childById(dialog, id)))
                combo->setCurrentText(text);
        }
        if (auto *button = qobject_cast<QRadioButton *>(childById(dialog, radio)))
            button->setChecked(true);
        // The result is set to cancelled before OnOK runs, so it reads Accepted only when OnOK
        // accepts the input.
        dialog->setResult(IDCANCEL);
        if (auto *name = qobject_cast<CChassisNameDlg *>(dialog))
            name->OnOK();
        else if (auto *ctv = qobject_cast<CCtvDefinitionDlg *>(dialog))
            ctv->OnOK();
        return dialog->result() == QDialog::Accepted ? int(IDOK) : int(IDCANCEL);
    });
    typed = {{1161, "Bench"}};
    command(CChassisViewEditor::ID_NEW_CHASSIS);
    radio = 1002;
    typed = {{1162, "Bench"}, {1163, "probe"}, {1131, "10.9.9.9"}, {1032, "rw"}};
    command(CChassisViewEditor::ID_NEW_CTV);
    typed = {{1162, "Bench"}, {1163, "probe"}, {1131, "10.9.9.8"}, {1032, "rw"}};
    // The same name in the same chassis is refused with a message. The refused OK leaves the
    // dialog cancelled, so nothing is added.
    command(CChassisViewEditor::ID_NEW_CTV);
    EXPECT_EQ(boxes(), QStringList{"This device title is already in use."});
    EXPECT_EQ(names(), QStringList{"Bench(probe)"});
    editor().Tree().SelectItem(itemOf("probe"));
    typed = {{1163, "probe-2"}};
    command(CChassisViewEditor::ID_EDIT);
    EXPECT_EQ(tree(), QStringList({"Cable Networks:8:0", "  Bench:7:1", "    probe-2|10.9.9.9|rw|rw|RF Return:3:1"}));
}

} // namespace
