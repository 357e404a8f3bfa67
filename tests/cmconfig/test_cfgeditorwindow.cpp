// The editor opened from the main window: one window at a time.
#include "app/templates.h"
#include "cmconfig/cabcfgdoc.h"
#include "platform/dialogs.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "support/tempdir.h"
#include "support/testports.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// Returns the first action anywhere under the window whose data converts to the given command id,
// or null when none matches; the test finds the menu command this way.
QAction *findCommand(QWidget *window, int command)
{
    for (QAction *a : window->findChildren<QAction *>())
        if (a->data().toInt() == command)
            return a;
    return nullptr;
}

// Counts only sub-windows that are config editor frames, so the plain window added later never
// changes the result.
int editorCount(QMdiArea *area)
{
    int n = 0;
    for (QMdiSubWindow *sub : area->subWindowList())
        n += qobject_cast<CCabCfgFrame *>(sub) ? 1 : 0;
    return n;
}

TEST(EditorWindow, ToolsMenuOpensOneEditorAndASecondRequestBeepsAndActivatesIt)
{
    TempDir dir;
    dir.write("TOVAPP.INI", withLoopbackSockets("[CMCONFIG]\nSharedSecret=cm-test-secret\n"));
    // Every message box is answered with IDOK so startup and the command never wait on a dialog.
    setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance(QString()));
    QMdiArea *area = app.MainFrame()->mdiArea();
    QAction *command = findCommand(app.MainFrame(), 40199);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), "Config &File Editor");

    // Beeps are cleared here so the later counts reflect only the two triggers of the command.
    clearRecordedBeeps();
    command->trigger();
    ASSERT_EQ(editorCount(area), 1);
    auto *editor = qobject_cast<CCabCfgFrame *>(area->subWindowList().first());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "New File : cm.cfg");
    EXPECT_EQ(recordedBeeps(), 0);

    // Another window in front, then the command again.
    auto *other = area->addSubWindow(new QWidget);
    other->show();
    // Puts another window in front so the second trigger has to bring the existing editor back to
    // the front.
    area->setActiveSubWindow(other);
    command->trigger();
    EXPECT_EQ(editorCount(area), 1);
    EXPECT_EQ(recordedBeeps(), 1);
    EXPECT_EQ(area->activeSubWindow(), editor);
    app.ExitInstance();
    // Resetting the responder keeps the IDOK answer from carrying over into other tests.
    setMessageBoxResponder({});
}

} // namespace
