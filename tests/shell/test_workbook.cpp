// The main window's area as a workbook, over every kind of window the console opens: where a window
// opens, how narrow it can be made and its size maximized, whatever its status line says; closing
// the active window; the tabs and the Window menu's list; the scroll bars; the device windows'
// fly-by help.
#include "device/cmentry.h"
#include "device/ctvobj.h"
#include "modems/customerdata.h"
#include "modems/modemwatch.h"
#include "platform/statusline.h"
#include "platform/strings.h"
#include "platform/workbook.h"
#include "shell/cmtslistdockbar.h"
#include "shell/conciseviewbar.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "support/consoletest.h"

#include <QAction>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A device that never answers: a closed port on loopback.
const QString kSilent = QStringLiteral("127.0.0.1:9");
// The longest status line the console writes: a modem poll cut off at its bound.
const QString kLongReport =
    QStringLiteral("ctv-c (127.0.0.4:1161): The modem table was cut off at 5000 rows ([SNMP] "
                   "MaxWalkRows=5000): none of its rows are kept");

class Workbook : public ConsoleTest
{
protected:
    void SetUp() override
    {
        dir.write("cust.dat", customerdata::encode({}));
        ASSERT_NO_FATAL_FAILURE(startConsole());
        main = app->MainFrame();
        // The main window on a 1024 x 768 screen, less the desktop's panel, with the Chassis View
        // bar as wide as an operator leaves it: an area about 760 pixels wide.
        main->showNormal();
        main->resize(1024, 740);
        QTest::qWait(0);
        main->resizeDocks({main->ChassisViewBar()}, {256}, Qt::Horizontal);
        QTest::qWait(0);
        area = main->mdiArea();
    }
    void TearDown() override
    {
        ConsoleTest::TearDown();
        ctv.reset();
    }

    // What the window shows of a report: its own status pane, else the main window's status line.
    QWidget *report(ChildFrame *frame, const QString &text)
    {
        if (auto *watch = qobject_cast<CModemWatchFrm *>(frame)) {
            watch->SetStatusText(0, text);
            return watch->findChild<StatusPane *>();
        }
        if (auto *pane = frame->findChild<StatusPane *>()) {
            QString line = text;
            sendMessage(frame, WM_SET_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(&line));
            return pane;
        }
        main->ReportBackgroundError(text);
        return main->statusBar();
    }

    struct Kind
    {
        const char *name;
        std::function<ChildFrame *(Workbook *)> open;
    };
    // Every kind of window the console opens.
    static const QList<Kind> &kinds()
    {
        static const QList<Kind> all = {
            {"Counters", [](Workbook *t) { return t->openFor(32810); }},
            {"Syslog", [](Workbook *t) { return t->openFor(32911); }},
            {"Ping Periodic", [](Workbook *t) { return t->openFor(32910); }},
            {"Connected CMs Status",
             [](Workbook *t) {
                 t->app->SetCurrentCtv(t->ctv.get());
                 return t->app->OpenDeviceWindow(40151);
             }},
            {"CM window",
             [](Workbook *t) {
                 t->app->SetCurrentCm(CCmEntry(kSilent, QStringLiteral("mintark"),
                                               QStringLiteral("00:10:a4:01:02:03"), 1));
                 return t->app->OpenCmWindow();
             }},
            {"CTV Configuration", [](Workbook *t) { return t->openFor(40158); }},
            {"Config File Editor", [](Workbook *t) { return t->openFor(40199); }},
            {"Chassis View Editor", [](Workbook *t) { return t->openFor(40189); }},
            {"Customer Management", [](Workbook *t) { return t->openFor(40208); }},
        };
        return all;
    }
    ChildFrame *openFor(int command)
    {
        app->SetCurrentDevice(kSilent, QStringLiteral("private"));
        return app->OpenDeviceWindow(command);
    }
    ChildFrame *plainWindow(const QString &title, QSize size)
    {
        auto *frame = new ChildFrame;
        frame->setWindowTitle(title);
        frame->setWidget(new QWidget);
        frame->resize(size);
        area->addSubWindow(frame);
        frame->show();
        return frame;
    }
    QString title(const QMdiSubWindow *w) const
    {
        return w ? w->windowTitle() : QStringLiteral("(none)");
    }
    QStringList stacked() const
    {
        QStringList titles;
        for (const QMdiSubWindow *w : area->subWindowList(QMdiArea::StackingOrder))
            if (w->isVisible())
                titles << w->windowTitle();
        return titles;
    }

    CMainFrame *main = nullptr;
    WorkbookArea *area = nullptr;
    std::unique_ptr<CCtvObject> ctv = std::make_unique<CCtvObject>();
};

// The tool tip the operator sees over the widget.
QString shownToolTip(QWidget *widget)
{
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &help);
    const QString shown = QToolTip::text();
    QToolTip::hideText();
    return shown;
}

// Every toolbar of the window lies within it; one that does not fit shows its extension button.
void expectToolBarsFold(ChildFrame *frame)
{
    for (QToolBar *bar : frame->findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        EXPECT_LE(bar->mapTo(frame, QPoint(bar->width(), 0)).x(), frame->width())
            << bar->windowTitle().toStdString();
        bool folded = false;
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            folded = folded || (button && !action->isSeparator() && !button->isVisible());
        }
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (folded) {
            EXPECT_TRUE(extension && extension->isVisible())
                << "the buttons that do not fit are behind it";
        }
    }
}

// Each kind opens wholly inside the area, title bar and boxes included, with every other kind open
// before it; it can be made as narrow as the area, and maximized it is the area's size, with the
// longest report in its status line as without. The report shows whole in the line's tool tip.
TEST_F(Workbook, EveryWindowOpensInsideTheAreaAndFitsItWhateverItsStatusSays)
{
    const QSize mainSize = main->size();
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        ChildFrame *frame = kind.open(this);
        ASSERT_NE(frame, nullptr);
        QTest::qWait(0);
        const QRect room = area->viewport()->rect();
        EXPECT_TRUE(room.contains(frame->geometry()))
            << "opened at " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
            << frame->height() << " in " << room.width() << "x" << room.height();
        const QRect opened = frame->geometry();
        for (const QString &text : {QString(), kLongReport}) {
            SCOPED_TRACE(text.isEmpty() ? "as opened" : "with the longest report");
            if (!text.isEmpty()) {
                QWidget *line = report(frame, text);
                QTest::qWait(0);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(shownToolTip(line).toStdString(), text.toStdString());
                EXPECT_EQ(frame->geometry(), opened) << "the report moves and widens nothing";
            }
            frame->resize(room.width(), frame->height());
            QTest::qWait(0);
            EXPECT_EQ(frame->width(), room.width()) << "as narrow as the area";
            // The narrowest the operator can drag it to.
            const int narrowest = qMax(frame->minimumWidth(), frame->minimumSizeHint().width());
            EXPECT_LE(narrowest, room.width());
            frame->resize(narrowest, frame->height());
            QTest::qWait(0);
            expectToolBarsFold(frame);
            frame->showMaximized();
            QTest::qWait(0);
            EXPECT_EQ(frame->size(), area->viewport()->size()) << "maximized";
            EXPECT_EQ(area->viewport()->size(), room.size());
            frame->showNormal();
            frame->setGeometry(opened);
            QTest::qWait(0);
        }
        EXPECT_EQ(main->size(), mainSize);
    }
    EXPECT_EQ(area->OpenWindows().size(), kinds().size());
}

// The first window opened, larger than the area, lies wholly inside the area its tab leaves.
TEST_F(Workbook, TheFirstWindowFitsTheAreaBesideItsTab)
{
    const QSize before = area->viewport()->size();
    ChildFrame *frame = plainWindow(QStringLiteral("Large"), before * 2);
    QTest::qWait(0);
    EXPECT_EQ(main->WindowTabs()->count(), 1);
    EXPECT_TRUE(area->viewport()->rect().contains(frame->geometry()))
        << frame->width() << "x" << frame->height() << " in " << area->viewport()->width() << "x"
        << area->viewport()->height();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

// Closing the active window activates the window just behind it in the stacking order: as opened,
// after other windows were activated, and after Cascade.
TEST_F(Workbook, ClosingTheActiveWindowActivatesTheOneJustBehindIt)
{
    const struct
    {
        const char *situation;
        QStringList activated; // in this order, before closing
        bool cascade;
        QStringList closed; // the active window each time, until one is left
    } cases[] = {
        {"as opened", {}, false, {"D", "C", "B", "A"}},
        {"after activations", {"B", "A"}, false, {"A", "B", "D", "C"}},
        {"after Cascade", {"B"}, true, {"B", "D", "C", "A"}},
        {"after activations and Cascade", {"C", "A", "D"}, true, {"D", "A", "C", "B"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.situation);
        QMap<QString, ChildFrame *> windows;
        for (const QString name : {"A", "B", "C", "D"})
            windows.insert(name, plainWindow(name, QSize(300, 200)));
        QTest::qWait(0);
        for (const QString &name : c.activated)
            area->setActiveSubWindow(windows[name]);
        if (c.cascade)
            main->OnCascade();
        QTest::qWait(0);
        for (const QString &name : c.closed) {
            ASSERT_EQ(title(area->activeSubWindow()), name);
            EXPECT_EQ(stacked().last(), name) << "the active window is in front";
            area->activeSubWindow()->close();
            QTest::qWait(0);
        }
        EXPECT_TRUE(area->subWindowList().isEmpty());
    }
}

// Each open window has its tab, in opening order, the active one's current, and its numbered entry in
// the Window menu, the active one checked. A click on a tab or a choice in the menu brings the window
// to the front, restored when minimized; tabs and entries go with their windows.
TEST_F(Workbook, TabsAndTheWindowMenuListTheOpenWindows)
{
    WorkbookTabs *tabs = main->WindowTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 0) << "no window, no tab";
    const QList<ChildFrame *> opened = {openFor(32911), openFor(40158), openFor(40189)};
    for (ChildFrame *frame : opened)
        ASSERT_NE(frame, nullptr);
    QTest::qWait(0);
    QMenu *windowMenu = nullptr;
    for (QAction *menu : main->menuBar()->actions())
        if (menu->text() == "&Window")
            windowMenu = menu->menu();
    ASSERT_NE(windowMenu, nullptr);

    // The titles in opening order; the current one.
    auto expectListed = [&](const QList<ChildFrame *> &open, ChildFrame *active) {
        ASSERT_EQ(tabs->count(), open.size());
        QStringList entries;
        for (QAction *entry : main->WindowList()->Entries()) {
            entries << entry->text();
            EXPECT_EQ(entry->isChecked(), entry->text().endsWith(active->windowTitle()))
                << entry->text().toStdString();
            EXPECT_TRUE(windowMenu->actions().contains(entry));
        }
        QStringList wanted;
        for (int i = 0; i < open.size(); ++i) {
            const QString whole = open[i]->windowTitle();
            EXPECT_EQ(tabs->WindowAt(i), open[i]);
            EXPECT_EQ(tabs->tabToolTip(i), whole);
            const QString label = tabs->tabText(i);
            if (tabs->fontMetrics().horizontalAdvance(whole) > tabs->LabelWidth()) {
                EXPECT_TRUE(label.endsWith(QChar(0x2026))) << label.toStdString();
                EXPECT_TRUE(whole.startsWith(label.chopped(1))) << label.toStdString();
            } else {
                EXPECT_EQ(label, whole);
            }
            wanted << QStringLiteral("&%1 %2").arg(i + 1).arg(whole);
        }
        EXPECT_EQ(entries, wanted);
        EXPECT_EQ(tabs->WindowAt(tabs->currentIndex()), active);
        EXPECT_EQ(area->activeSubWindow(), active);
        EXPECT_EQ(stacked().last(), active->windowTitle()) << "in front";
    };
    ASSERT_NO_FATAL_FAILURE(expectListed(opened, opened[2]));
    EXPECT_GT(tabs->fontMetrics().horizontalAdvance(opened[1]->windowTitle()), tabs->LabelWidth())
        << "the configuration window's title is cut";

    const struct
    {
        const char *step;
        std::function<void()> act;
        int active;
    } steps[] = {
        {"activated in the area", [&] { area->setActiveSubWindow(opened[0]); }, 0},
        {"a click on its tab",
         [&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center()); }, 1},
        {"a click on the tab of a minimized window",
         [&] {
             opened[0]->showMinimized();
             QTest::qWait(0);
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
         },
         0},
        {"chosen in the Window menu", [&] { main->WindowList()->Entries().at(2)->trigger(); }, 2},
        {"the current tab clicked again while maximized",
         [&] {
             opened[2]->showMaximized();
             QTest::qWait(0);
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
         },
         2},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        QTest::qWait(0);
        EXPECT_FALSE(opened[s.active]->isMinimized());
        ASSERT_NO_FATAL_FAILURE(expectListed(opened, opened[s.active]));
    }
    opened[2]->showNormal();

    opened[1]->close();
    QTest::qWait(0);
    ASSERT_NO_FATAL_FAILURE(expectListed({opened[0], opened[2]}, opened[2]));
    // A window whose title changes (the editor saved under a name) keeps its place, with the new title.
    opened[2]->document()->setTitle(QStringLiteral(" Chassis View Editor - NORTH.CVW"));
    QTest::qWait(0);
    ASSERT_NO_FATAL_FAILURE(expectListed({opened[0], opened[2]}, opened[2]));
    opened[2]->close();
    opened[0]->close();
    QTest::qWait(0);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(main->WindowList()->Entries().isEmpty());
}

// What lies past the area's edge is reached by the area's scroll bars; they go once everything fits.
TEST_F(Workbook, ScrollBarsReachWhatLiesPastTheAreasEdge)
{
    ChildFrame *frame = openFor(40158);
    ASSERT_NE(frame, nullptr);
    QTest::qWait(0);
    const QRect room = area->viewport()->rect();
    const QSize mainSize = main->size();
    const QRect home(QPoint(0, 0), room.size() / 2);
    const struct
    {
        const char *situation;
        std::function<void()> act;
        std::function<void()> undo;
    } cases[] = {
        {"moved past the right edge", [&] { frame->move(room.width() - 60, 0); }, [] {}},
        {"moved past the bottom", [&] { frame->move(0, room.height() - 30); }, [] {}},
        {"the Concise Details bar shown",
         [&] {
             frame->setGeometry(QRect(QPoint(0, room.height() - home.height()), home.size()));
             main->ConciseBar()->show();
         },
         [&] { main->ConciseBar()->hide(); }},
        {"the main window made smaller",
         [&] {
             frame->setGeometry(QRect(
                 QPoint(room.width() - home.width(), room.height() - home.height()), home.size()));
             main->resize(mainSize * 3 / 4);
         },
         [&] { main->resize(mainSize); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.situation);
        c.act();
        QTest::qWait(0);
        const QRect seen = area->viewport()->rect();
        QScrollBar *across = area->horizontalScrollBar();
        QScrollBar *down = area->verticalScrollBar();
        EXPECT_EQ(across->isVisible(), frame->geometry().right() > seen.right());
        EXPECT_EQ(down->isVisible(), frame->geometry().bottom() > seen.bottom());
        EXPECT_TRUE(across->isVisible() || down->isVisible());
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        QTest::qWait(0);
        EXPECT_TRUE(area->viewport()->rect().contains(frame->geometry()))
            << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();

        c.undo();
        across->setValue(across->minimum());
        down->setValue(down->minimum());
        frame->setGeometry(home);
        QTest::qWait(0);
        EXPECT_FALSE(across->isVisible());
        EXPECT_FALSE(down->isVisible());
        EXPECT_EQ(area->viewport()->rect(), room);
    }
}

// While the pointer is on a button of a device window's toolbar, the status line shows the first line
// of the command's string: the window's own line where it has one, else the main window's; the
// report it showed comes back when the pointer leaves.
TEST_F(Workbook, DeviceWindowToolbarsGiveFlyByHelp)
{
    const struct
    {
        const char *name;
        int kind; // in kinds()
        bool ownLine;
    } windows[] = {
        {"CTV Configuration", 5, true},
        {"CM window", 4, true},
        {"Ping Periodic", 2, false},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_STREQ(kinds().at(w.kind).name, w.name);
        ChildFrame *frame = kinds().at(w.kind).open(this);
        ASSERT_NE(frame, nullptr);
        QTest::qWait(0);
        QStatusBar *line = w.ownLine ? frame->findChild<QStatusBar *>() : main->statusBar();
        ASSERT_NE(line, nullptr);
        QWidget *pane = report(frame, QStringLiteral("Last updated at 10:00:00"));
        QToolBar *bar = frame->findChild<QToolBar *>();
        ASSERT_NE(bar, nullptr);
        int buttons = 0;
        for (QAction *action : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
            if (!button || action->isSeparator())
                continue;
            ++buttons;
            const int id = action->data().toInt();
            const QString prompt = loadString(id).section(QLatin1Char('\n'), 0, 0).trimmed();
            ASSERT_FALSE(prompt.isEmpty()) << id;
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
            QApplication::sendEvent(button, &enter);
            EXPECT_EQ(line->currentMessage().toStdString(), prompt.toStdString()) << id;
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
            EXPECT_TRUE(line->currentMessage().isEmpty()) << id;
        }
        EXPECT_GE(buttons, 9);
        if (w.ownLine) {
            QTest::qWait(0);
            EXPECT_TRUE(pane->isVisible()) << "the report shows again";
        }
        frame->close();
        QTest::qWait(0);
    }
}

} // namespace
