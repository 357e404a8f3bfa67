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
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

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
    ChildFrame *openFor(int command, const QString &address = kSilent)
    {
        app->SetCurrentDevice(address, QStringLiteral("private"));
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
    QMenu *menu(const QString &title) const
    {
        for (QAction *m : main->menuBar()->actions())
            if (m->text() == title)
                return m->menu();
        return nullptr;
    }
    // The entries of the Window menu the operator sees, below its separator.
    QStringList windowEntries() const
    {
        QStringList entries;
        bool listed = false;
        for (QAction *a : menu(QStringLiteral("&Window"))->actions()) {
            listed = listed || a->isSeparator();
            if (listed && !a->isSeparator() && a->isVisible())
                entries << a->text() + (a->isChecked() ? QStringLiteral(" (checked)") : QString());
        }
        return entries;
    }
    // Thirteen windows: two connected-modem windows, three configuration windows and three CM
    // windows, Counters, Syslog, both editors and Customer Management last.
    void openThirteen()
    {
        app->SetCurrentCtv(ctv.get());
        openFor(40151);
        openFor(40151, QStringLiteral("127.0.0.1:10"));
        for (const char *address : {"127.0.0.1:9", "127.0.0.1:10", "127.0.0.1:11"})
            openFor(40158, QString::fromLatin1(address));
        for (int kind : {0, 1, 7, 6})
            kinds().at(kind).open(this);
        for (const char *address : {"127.0.1.1", "127.0.1.2", "127.0.1.3"}) {
            app->SetCurrentCm(CCmEntry(QString::fromLatin1(address), QStringLiteral("mintark"),
                                       QStringLiteral("00:10:a4:01:02:03"), 1));
            app->OpenCmWindow();
        }
        kinds().at(8).open(this);
        QTest::qWait(0);
    }
    // A window's title bar height: one step of the cascade and of new windows.
    static int titleBar(const QMdiSubWindow *w) { return w->widget()->y(); }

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

// Whether every other window above it in the stacking order leaves the window's title bar showing.
bool titleBarShows(const WorkbookArea *area, const QMdiSubWindow *window)
{
    const QList<QMdiSubWindow *> stack = area->subWindowList(QMdiArea::StackingOrder);
    const QPoint left = window->geometry().topLeft() + QPoint(4, 4);
    for (qsizetype i = stack.indexOf(window) + 1; i < stack.size(); ++i)
        if (stack[i]->isVisible() && stack[i]->geometry().contains(left))
            return false;
    return true;
}

// Each new window gets its place inside what the area shows, one title bar down and right of the
// window opened before it, at the size it ends its opening with, and never exactly over another:
// also when it opens maximized, after a window closed, when it widens as it opens, with the area
// scrolled, and when the area was hidden as it opened.
TEST_F(Workbook, NewWindowsStepFromTheLastOneInsideWhatTheAreaShows)
{
    // A new window and the top left of the window it steps from, read while that one was neither
    // maximized nor minimized; none when it starts again at the top.
    struct Step
    {
        QPointer<QMdiSubWindow> window;
        std::optional<QPoint> after;
    };
    const struct
    {
        const char *situation;
        std::function<QList<Step>()> open;
    } cases[] = {
        {"opened while the active window is maximized, then restored",
         [this]() -> QList<Step> {
             ChildFrame *configuration = kinds().at(5).open(this);
             QTest::qWait(0);
             const QPoint configurationAt = configuration->pos();
             configuration->showMaximized();
             QTest::qWait(0);
             ChildFrame *watch = kinds().at(3).open(this);
             QTest::qWait(0);
             EXPECT_TRUE(watch->isMaximized()) << "as the window before it";
             watch->showNormal();
             configuration->showNormal();
             QTest::qWait(0);
             EXPECT_EQ(configuration->pos(), configurationAt) << "restored to where it was";
             return {{watch, configurationAt}};
         }},
        {"after the second of three windows closed",
         [this]() -> QList<Step> {
             ChildFrame *first = this->plainWindow(QStringLiteral("A"), QSize(300, 200));
             ChildFrame *second = this->plainWindow(QStringLiteral("B"), QSize(300, 200));
             ChildFrame *third = this->plainWindow(QStringLiteral("C"), QSize(300, 200));
             second->close();
             QTest::qWait(0);
             const QPoint thirdAt = third->pos();
             return {{this->plainWindow(QStringLiteral("D"), QSize(300, 200)), thirdAt},
                     {third, {}},
                     {first, {}}};
         }},
        {"windows that widen as they open",
         [this]() -> QList<Step> {
             QList<Step> steps;
             std::optional<QPoint> before;
             for (int kind : {1, 5, 6, 4, 7}) {
                 ChildFrame *frame = kinds().at(kind).open(this);
                 steps.append({frame, before});
                 before = frame->pos();
             }
             return steps;
         }},
        {"with the area scrolled down, one as wide as the area",
         [this]() -> QList<Step> {
             ChildFrame *counters = kinds().at(0).open(this);
             QTest::qWait(0);
             counters->move(0, this->area->viewport()->height() - 40);
             QTest::qWait(0);
             QScrollBar *down = this->area->verticalScrollBar();
             down->setValue(down->maximum());
             QTest::qWait(0);
             const int scrolled = down->value();
             EXPECT_GT(scrolled, 0);
             const QPoint countersAt = counters->pos();
             ChildFrame *syslog = kinds().at(1).open(this);
             QTest::qWait(0);
             EXPECT_EQ(down->value(), scrolled) << "the area stays where the operator scrolled it";
             const QPoint syslogAt = syslog->pos();
             // Cut to what the area shows beside its scroll bar.
             ChildFrame *wide = this->plainWindow(
                 QStringLiteral("Wide"), QSize(this->area->contentsRect().width(), 100));
             return {{syslog, countersAt}, {wide, syslogAt}};
         }},
        {"opened while the area was hidden",
         [this]() -> QList<Step> {
             ChildFrame *syslog = kinds().at(1).open(this);
             QTest::qWait(0);
             this->area->hide();
             ChildFrame *editor = kinds().at(7).open(this);
             this->area->show();
             return {{editor, syslog->pos()}};
         }},
        {"opened while the area was hidden, the active window maximized",
         [this]() -> QList<Step> {
             ChildFrame *syslog = kinds().at(1).open(this);
             ChildFrame *editor = kinds().at(7).open(this);
             QTest::qWait(0);
             const QPoint editorAt = editor->pos();
             editor->showMaximized();
             this->area->hide();
             ChildFrame *customers = kinds().at(8).open(this);
             this->area->show();
             QTest::qWait(0);
             customers->showNormal();
             return {{customers, editorAt}, {editor, syslog->pos()}};
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.situation);
        const QList<Step> steps = c.open();
        QTest::qWait(0);
        const QRect seen = area->viewport()->rect();
        for (const Step &step : steps) {
            QMdiSubWindow *window = step.window;
            ASSERT_NE(window, nullptr);
            SCOPED_TRACE(window->windowTitle().toStdString());
            if (window->isMaximized()) {
                window->showNormal();
                QTest::qWait(0);
            }
            const QRect place = window->geometry();
            EXPECT_TRUE(seen.contains(place))
                << place.x() << "," << place.y() << " " << place.width() << "x" << place.height()
                << " in " << seen.width() << "x" << seen.height();
            if (step.after) {
                const int bar = titleBar(window);
                EXPECT_EQ(place.topLeft(), *step.after + QPoint(bar, bar))
                    << "at " << place.x() << "," << place.y() << "; the one before at "
                    << step.after->x() << "," << step.after->y();
            }
            for (QMdiSubWindow *other : area->OpenWindows())
                EXPECT_TRUE(other == window || other->geometry().topLeft() != place.topLeft())
                    << "lies exactly over " << other->windowTitle().toStdString();
        }
        main->OnCloseAll();
        QTest::qWait(0);
        ASSERT_TRUE(area->OpenWindows().isEmpty());
        area->verticalScrollBar()->setValue(0);
    }
}

// Cascade lays the windows out from the top left of what the area shows, the active one in front,
// each wholly inside, every title bar showing, and leaves no scroll bar, however the area was
// scrolled and however many windows there are.
TEST_F(Workbook, CascadeLeavesEveryWindowInsideWhatTheAreaShows)
{
    const struct
    {
        const char *situation;
        std::function<void()> arrange; // opens the windows and scrolls the area
    } cases[] = {
        {"scrolled 108 pixels down",
         [this] {
             for (const QString name : {"A", "B", "C"})
                 this->plainWindow(name, QSize(300, 200));
             QTest::qWait(0);
             this->area->subWindowList().last()->move(0, this->area->viewport()->height() - 30);
             QTest::qWait(0);
             this->area->verticalScrollBar()->setValue(108);
         }},
        {"a 640 x 480 main window scrolled to the end",
         [this] {
             for (int kind : {1, 5, 7})
                 kinds().at(kind).open(this);
             QTest::qWait(0);
             this->main->resize(640, 480);
             QTest::qWait(0);
             this->area->subWindowList().last()->move(this->area->viewport()->width() - 40,
                                                      this->area->viewport()->height() - 30);
             QTest::qWait(0);
             this->area->horizontalScrollBar()->setValue(
                 this->area->horizontalScrollBar()->maximum());
             this->area->verticalScrollBar()->setValue(this->area->verticalScrollBar()->maximum());
         }},
        {"a window as wide as the area, scrolled across",
         [this] {
             this->plainWindow(QStringLiteral("A"), QSize(300, 200));
             ChildFrame *wide = this->plainWindow(QStringLiteral("Wide"),
                                                  QSize(this->area->viewport()->width(), 200));
             QTest::qWait(0);
             wide->move(250, 0);
             QTest::qWait(0);
             this->area->horizontalScrollBar()->setValue(250);
         }},
        {"thirteen windows, Customer Management active",
         [this] {
             this->openThirteen();
             EXPECT_EQ(this->area->OpenWindows().size(), 13);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.situation);
        c.arrange();
        QTest::qWait(0);
        QMdiSubWindow *active = area->activeSubWindow();
        ASSERT_NE(active, nullptr);
        main->OnCascade();
        QTest::qWait(0);
        const QRect seen = area->viewport()->rect();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(area->verticalScrollBar()->value(), 0);
        EXPECT_EQ(area->activeSubWindow(), active);
        EXPECT_EQ(stacked().last(), active->windowTitle()) << "the active window in front";
        const QList<QMdiSubWindow *> stack = area->subWindowList(QMdiArea::StackingOrder);
        EXPECT_EQ(stack.first()->pos(), QPoint(0, 0)) << "the cascade starts at the top left";
        for (QMdiSubWindow *w : stack) {
            SCOPED_TRACE(w->windowTitle().toStdString());
            EXPECT_TRUE(seen.contains(w->geometry()))
                << w->x() << "," << w->y() << " " << w->width() << "x" << w->height() << " in "
                << seen.width() << "x" << seen.height();
            EXPECT_TRUE(titleBarShows(area, w));
        }
        main->OnCloseAll();
        QTest::qWait(0);
        main->resize(1024, 740);
        QTest::qWait(0);
    }
}

// In a main window too short for a window's minimum height, Cascade leaves room for the scroll bar
// that window needs: no window reaches past the right edge, so no horizontal scroll bar appears.
TEST_F(Workbook, CascadeInAShortMainWindowKeepsEveryWindowsBoxesInside)
{
    openThirteen();
    ASSERT_EQ(area->OpenWindows().size(), 13);
    for (const QSize size : {QSize(1024, 480), QSize(868, 480), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        main->resize(size);
        QTest::qWait(0);
        main->OnCascade();
        QTest::qWait(0);
        const QRect seen = area->viewport()->rect();
        EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << "a window taller than the area";
        // At 640 Counters is wider than the area even at its minimum.
        bool allFit = true;
        for (QMdiSubWindow *w : area->OpenWindows()) {
            SCOPED_TRACE(w->windowTitle().toStdString());
            const bool fits = qMax(w->minimumWidth(), w->minimumSizeHint().width()) <= seen.width();
            allFit = allFit && fits;
            EXPECT_TRUE(w->x() >= 0 && w->y() >= 0 && (!fits || w->geometry().right() <= seen.right()))
                << w->x() << "," << w->y() << " " << w->width() << "x" << w->height() << " in "
                << seen.width() << "x" << seen.height();
        }
        EXPECT_EQ(area->horizontalScrollBar()->isVisible(), !allFit);
        EXPECT_EQ(allFit, size.width() > 640);
    }
}

// Where the columns run out, Cascade starts again at the top left, half a step further right; every
// window still lies inside what the area shows, and none exactly over another.
TEST_F(Workbook, CascadeStartsAgainAtTheLeftWhenTheColumnsRunOut)
{
    for (int i = 0; i < 40; ++i)
        plainWindow(QString::number(i), QSize(300, 200))->setMinimumSize(300, 200);
    QTest::qWait(0);
    main->OnCascade();
    QTest::qWait(0);
    const QRect seen = area->viewport()->rect();
    const QList<QMdiSubWindow *> stack = area->subWindowList(QMdiArea::StackingOrder);
    const int bar = titleBar(stack.first());
    QList<QPoint> places;
    QList<int> rounds; // where each round after the first starts
    for (QMdiSubWindow *w : stack) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_TRUE(seen.contains(w->geometry()))
            << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
        EXPECT_FALSE(places.contains(w->pos())) << "exactly over another";
        if (places.isEmpty()) {
            EXPECT_EQ(w->pos(), QPoint(0, 0));
        } else if (w->pos() != places.last() + QPoint(bar, bar)) {
            EXPECT_EQ(w->y(), 0) << "a new column starts at the top";
            if (w->x() < places.last().x())
                rounds << w->x();
        }
        places << w->pos();
    }
    ASSERT_FALSE(rounds.isEmpty()) << "the columns ran out";
    EXPECT_EQ(rounds.first(), bar / 2);
}

// Cascade cuts a window to the area for that Cascade only: a later Cascade with room gives it back
// the size it had, unless the operator has resized it since.
TEST_F(Workbook, CascadeWithRoomGivesBackWhatACascadeCut)
{
    ChildFrame *customers = kinds().at(8).open(this);
    ChildFrame *watch = kinds().at(3).open(this);
    ChildFrame *cm = kinds().at(4).open(this);
    ChildFrame *resized = plainWindow(QStringLiteral("Resized"), QSize(400, 300));
    QTest::qWait(0);
    const QList<ChildFrame *> windows = {customers, watch, cm, resized};
    QList<QSize> sizes;
    for (ChildFrame *w : windows)
        sizes << w->size();
    main->OnCascade();
    QTest::qWait(0);
    for (int i = 0; i < windows.size(); ++i)
        ASSERT_EQ(windows[i]->size(), sizes[i]) << "the full-size area has room for each";

    main->resize(640, 480);
    QTest::qWait(0);
    main->OnCascade();
    QTest::qWait(0);
    for (int i : {0, 1, 3})
        EXPECT_LT(windows[i]->width() * windows[i]->height(), sizes[i].width() * sizes[i].height())
            << windows[i]->windowTitle().toStdString() << " cut to the small area";
    resized->resize(250, 150);
    main->resize(1024, 740);
    QTest::qWait(0);
    main->OnCascade();
    QTest::qWait(0);
    for (int i = 0; i < windows.size() - 1; ++i)
        EXPECT_EQ(windows[i]->size(), sizes[i]) << windows[i]->windowTitle().toStdString();
    EXPECT_EQ(resized->size(), QSize(250, 150)) << "the size the operator gave it";
}

// Each open window has its tab, in opening order, the active one's current, and its numbered entry in
// the Window menu, the active one checked. A click on a tab, the wheel over the tabs or a choice in
// the menu brings the window to the front, restored when minimized; tabs and entries go with their
// windows and follow their titles.
TEST_F(Workbook, TabsAndTheWindowMenuListTheOpenWindows)
{
    WorkbookTabs *tabs = main->WindowTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 0) << "no window, no tab";
    const QList<ChildFrame *> opened = {openFor(32911), openFor(40158), openFor(40189)};
    for (ChildFrame *frame : opened)
        ASSERT_NE(frame, nullptr);
    QTest::qWait(0);
    const QStringList titles = {"Syslog",
                                "CTV Configuration - 127.0.0.1:9 Three way Cable Tovrinhubline",
                                "Chassis View Editor"};

    // The tabs in opening order with their tool tips, the numbered entries, the current one.
    auto expectListed = [&](const QList<ChildFrame *> &open, const QStringList &whole, int active) {
        ASSERT_EQ(tabs->count(), open.size());
        QStringList entries;
        for (int i = 0; i < open.size(); ++i) {
            EXPECT_EQ(tabs->WindowAt(i), open[i]);
            EXPECT_EQ(tabs->tabToolTip(i), whole[i]);
            entries << QStringLiteral("&%1 %2").arg(i + 1).arg(whole[i])
                           + (i == active ? QStringLiteral(" (checked)") : QString());
        }
        EXPECT_EQ(windowEntries(), entries);
        EXPECT_EQ(tabs->currentIndex(), active);
        EXPECT_EQ(area->activeSubWindow(), open[active]);
        EXPECT_EQ(stacked().last(), open[active]->windowTitle()) << "in front";
        EXPECT_FALSE(open[active]->isMinimized());
    };
    ASSERT_NO_FATAL_FAILURE(expectListed(opened, titles, 2));
    EXPECT_EQ(tabs->tabText(0), "Syslog");
    EXPECT_EQ(tabs->tabText(2), "Chassis View Editor") << "without the title's leading blank";

    QPoint wheelAt;
    auto wheel = [&](int degrees) {
        wheelAt = tabs->tabRect(tabs->currentIndex()).center();
        QWheelEvent turn(wheelAt, tabs->mapToGlobal(wheelAt), QPoint(), QPoint(0, degrees * 8),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &turn);
    };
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
        {"the wheel turned towards the next tab", [&] { wheel(-15); }, 1},
        {"the wheel turned back", [&] { wheel(15); }, 0},
        {"chosen in the Window menu",
         [&] {
             QMenu *window = menu(QStringLiteral("&Window"));
             for (QAction *a : window->actions())
                 if (a->text() == "&3 Chassis View Editor")
                     a->trigger();
         },
         2},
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
        ASSERT_NO_FATAL_FAILURE(expectListed(opened, titles, s.active));
    }
    opened[2]->showNormal();

    opened[1]->close();
    QTest::qWait(0);
    ASSERT_NO_FATAL_FAILURE(expectListed({opened[0], opened[2]}, {titles[0], titles[2]}, 1));
    QTest::qWait(50); // nothing of the close is left to do
    // A window whose title changes once the list has settled (the editor saved under a name) keeps
    // its place, with the new title.
    opened[2]->document()->setTitle(QStringLiteral(" Chassis View Editor - NORTH.CVW"));
    QTest::qWait(0);
    ASSERT_NO_FATAL_FAILURE(
        expectListed({opened[0], opened[2]}, {titles[0], "Chassis View Editor - NORTH.CVW"}, 1));
    EXPECT_TRUE(tabs->tabText(1).startsWith("Chas") && tabs->tabText(1).endsWith(" NORTH.CVW"))
        << tabs->tabText(1).toStdString();
    opened[2]->close();
    opened[0]->close();
    QTest::qWait(0);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(windowEntries().isEmpty());
}

// What a tab shows of a title in the room it has: the title whole where it fits, else the kind cut
// after its first letters beside the device, else the device without its port, else the title cut.
TEST(WorkbookTabLabel, KeepsKindAndDeviceApartAsTheRoomShrinks)
{
    const QFontMetrics metrics(QApplication::font());
    auto room = [&](const char *text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text));
    };
    const QString configuration =
        QStringLiteral(" CTV Configuration - 127.0.0.2:1161 Two way Cable Tovrinhubline");
    const struct
    {
        QString title;
        int width;
        QString shown; // exactly; or, ending with "…", this much of it at least
    } cases[] = {
        {configuration, room("CTV Configuration - 127.0.0.2:1161 Two way Cable Tovrinhubline"),
         "CTV Configuration - 127.0.0.2:1161 Two way Cable Tovrinhubline"},
        {configuration, room("CTV Configuration 127.0.0.2:1161"),
         "CTV Configuration 127.0.0.2:1161"},
        {configuration, room("CTV Conf\u2026 127.0.0.2:1161"), "CTV Con\u2026 127.0.0.2:1161"},
        {configuration, room("CTV\u2026 127.0.0.2"), "CTV\u2026 127.0.0.2"},
        {configuration, room("CTV Co"), "CT\u2026"},
        {"CM - 127.0.1.1 - Advanced View", room("CM 127.0.1.1"), "CM 127.0.1.1"},
        {" Customer Management ", room("Customer Management"), "Customer Management"},
        {"Syslog", room("Sysl"), "S\u2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const QString label = WorkbookTabs::Label(c.title, metrics, c.width);
        EXPECT_LE(metrics.horizontalAdvance(label), c.width);
        const qsizetype cut = c.shown.indexOf(QChar(0x2026));
        if (cut < 0 || c.shown.startsWith("CTV\u2026")) {
            EXPECT_EQ(label.toStdString(), c.shown.toStdString());
        } else {
            // The letters before the dots may be more where the font allows.
            EXPECT_TRUE(label.startsWith(c.shown.left(cut)) && label.endsWith(c.shown.mid(cut + 1))
                        && label.contains(QChar(0x2026)))
                << label.toStdString();
        }
    }
}

// With a window of every kind open, five tabs show at once at 1024 x 768, each telling the window's
// kind and its device apart; where there is room, a tab shows the kind and the device whole.
TEST_F(Workbook, FiveTabsShowAtOnceTellingKindAndDeviceApart)
{
    for (const Kind &kind : kinds())
        ASSERT_NE(kind.open(this), nullptr) << kind.name;
    QTest::qWait(0);
    WorkbookTabs *tabs = main->WindowTabs();
    ASSERT_EQ(tabs->count(), kinds().size());
    // The kind and the device each window's tab must tell, and the tab where there is room.
    const struct
    {
        QString kind;
        QString device;
        QString roomy;
    } told[] = {
        {"Counters", "127.0.0.1:9", "Counters 127.0.0.1:9"},
        {"Syslog", "", "Syslog"},
        {"Ping Periodic", "127.0.0.1:9", "Ping Periodic 127.0.0.1:9"},
        {"Connected CMs Status", "127.0.0.1:9", "Connected CMs Status 127.0.0.1:9"},
        {"CM", "127.0.0.1:9", "CM - 127.0.0.1:9 - Advanced View"},
        {"CTV Configuration", "127.0.0.1:9", "CTV Configuration 127.0.0.1:9"},
        {"New File : cm.cfg", "", "New File : cm.cfg"},
        {"Chassis View Editor", "", "Chassis View Editor"},
        {"Customer Management", "", "Customer Management"},
    };
    const QString cut(QChar(0x2026));
    for (const auto &[width, whole] : {std::pair{1024, false}, std::pair{1600, true}}) {
        SCOPED_TRACE(width);
        main->resize(width, 740);
        QTest::qWait(0);
        tabs->setCurrentIndex(0);
        QTest::qWait(0);
        int scrollers = 0;
        for (const QToolButton *b : tabs->findChildren<QToolButton *>())
            scrollers += b->isVisible() ? b->width() : 0;
        EXPECT_LE(tabs->tabRect(WorkbookTabs::kTabsShown - 1).right(), tabs->width() - scrollers)
            << "five tabs at once";
        QStringList labels;
        for (int i = 0; i < tabs->count(); ++i) {
            const QString label = tabs->tabText(i);
            SCOPED_TRACE(label.toStdString());
            labels << label;
            if (whole) {
                EXPECT_EQ(label, told[i].roomy);
                continue;
            }
            // The kind whole or cut after its first letters, the device whole.
            const QString kindShown =
                told[i].device.isEmpty() ? label : label.section(QLatin1Char(' '), 0, -2);
            EXPECT_TRUE(told[i].device.isEmpty() || label.endsWith(" " + told[i].device));
            EXPECT_TRUE(kindShown == told[i].kind
                        || (kindShown.endsWith(cut) && kindShown.size() >= 4
                            && told[i].kind.startsWith(kindShown.chopped(1))))
                << kindShown.toStdString();
        }
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
            << "every tab tells its window apart";
    }
}

// A minimized window asked for again from the menus comes back restored and in front.
TEST_F(Workbook, AMinimizedWindowAskedForAgainComesBackRestored)
{
    for (const auto &[command, name] :
         {std::pair{32911, "Syslog"}, std::pair{40208, "Customer Management"}}) {
        SCOPED_TRACE(name);
        ChildFrame *window = openFor(command);
        ASSERT_NE(window, nullptr);
        openFor(40189);
        QTest::qWait(0);
        window->showMinimized();
        QTest::qWait(0);
        main->CommandAction(command)->trigger();
        QTest::qWait(0);
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(area->activeSubWindow(), window);
        EXPECT_EQ(stacked().last(), window->windowTitle());
        main->OnCloseAll();
        QTest::qWait(0);
    }
}

// A window brought forward while the area is scrolled away from it comes into view, whatever brings
// it: asked for again from the menus, its tab, its entry in the Window menu.
TEST_F(Workbook, AWindowBroughtForwardWhileTheAreaIsScrolledComesIntoView)
{
    ChildFrame *syslog = openFor(32911);
    ChildFrame *editor = openFor(40199);
    ChildFrame *far = plainWindow(QStringLiteral("Far"), QSize(300, 200));
    QTest::qWait(0);
    const QSize seen = area->viewport()->size();
    far->move(seen.width() + 300, seen.height() + 300);
    QTest::qWait(0);
    WorkbookTabs *tabs = main->WindowTabs();
    const struct
    {
        const char *how;
        ChildFrame *window;
        std::function<void()> bring;
    } cases[] = {
        {"Tools > Syslog", syslog, [&] { main->CommandAction(32911)->trigger(); }},
        {"Tools > Config File Editor", editor, [&] { main->CommandAction(40199)->trigger(); }},
        {"its tab", syslog,
         [&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center()); }},
        {"its entry in the Window menu", editor,
         [&] {
             for (QAction *a : menu(QStringLiteral("&Window"))->actions())
                 if (a->text() == "&2 New File : cm.cfg")
                     a->trigger();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        area->setActiveSubWindow(far);
        for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            bar->setValue(bar->maximum());
        QTest::qWait(0);
        ASSERT_LT(c.window->y(), 0) << "scrolled away";
        const QSize size = c.window->size();
        c.bring();
        QTest::qWait(0);
        EXPECT_EQ(area->activeSubWindow(), c.window);
        EXPECT_TRUE(area->viewport()->rect().contains(c.window->geometry()))
            << c.window->x() << "," << c.window->y() << " " << c.window->width() << "x"
            << c.window->height() << " in " << area->viewport()->width() << "x"
            << area->viewport()->height();
        EXPECT_EQ(c.window->size(), size);
    }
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

// What the status line shows while the pointer rests on the widget at `at`, then after it leaves.
QString promptAt(QWidget *widget, QPoint at, const QStatusBar *line)
{
    QTest::mouseMove(widget, at);
    QTest::qWait(0);
    return line->currentMessage();
}

// The prompts as the operator reads them, by command; where a command's string is given with the
// system, as given, without the blanks at either end.
const QMap<int, QString> &prompts()
{
    static const QMap<int, QString> all = {
        // The main window's menus and toolbar.
        {32812, "Open a chassis view file in the Chassis View bar"},
        {32813, "Close a chassis view of the Chassis View bar"},
        {40222, "Create a chassis view file step by step"},
        {40231, "Capture &Preferences"},
        {40232, "Set the periods of the console's timers"},
        {32824, "Software download"},
        {32823, "Setup Wizard"},
        {57665, "Close the console"},
        {40158, "Configure the Cable Tovrinhubline"},
        {40225, "Invoke the RF Configurator"},
        {32826, "Reboot the CMTS"},
        {32827, "Return CTVs of the chassis view to their factory configuration"},
        {32909, "Check whether a device answers a ping"},
        {32911, "Show the syslog messages the devices send"},
        {40189, "Edit chassis views"},
        {40199, "Edit a cable-modem configuration file"},
        {40208, "Manage customers"},
        {59392, "Show or hide the toolbar"},
        {59393, "Show or hide the status bar"},
        {40204, "Show or hide the Chassis View bar"},
        {40233, "Show or hide the concise details bar"},
        {57650, "Lay the windows out one behind the other from the top left"},
        {32811, "Close every window"},
        {65280, "Activate this window"},
        {57669, "Show the help contents"},
        {57667, "Search the help for a topic"},
        {40121, "Open the maker's web site"},
        {57664, "Show the console's name and version"},
        // The device windows' toolbars.
        {1068, "Read the values from the device"},
        {102, "Set the changed values in the device"},
        {1063, "Create a new row"},
        {1219, "Edit the selected row"},
        {1064, "Delete the ticked rows"},
        {40140, "Show a graph"},
        {32817, "Save configuration to non volatile ram"},
        {32822, "Save configuration to a file"},
        {32821, "Restore configuration from a file"},
        {1066, "Help on this window"},
        {40152, "Get the Cable Modem Configuration Information"},
        {40153, "Get the Detailed CM Info"},
        {40157, "Refresh CM Status"},
        {40205, "Download Software to multiple CMs"},
        {32831, "Reboot multiple CMs"},
        {40206, "Issue USR Message to multiple CMs"},
        {40207, "Change SNMP Settings for multiple CMs"},
        {40226, "Move Cable Modems to a different Upstream Channel"},
        {40227, "Delete Inactive Cable Modems"},
        {40200, "Create New Configuration File"},
        {40201, "Open existing Configuration File"},
        {40202, "Save Configuration File"},
        {40203, "Save As"},
        {40009, "View Error Log"},
        {40175, "Start a new, empty chassis view"},
        {40170, "Add the chassis of a chassis view file"},
        {40172, "Write the chassis view to its file"},
        {40178, "Add a chassis to the chassis view"},
        {40179, "Add a CTV to one of the chassis"},
        {40188, "Change the selected CTV"},
        {40139, "Remove the ticked chassis and CTVs"},
        {40191, "Help on this window"},
    };
    return all;
}

// The tool tips of the buttons: the command's name, as given with the system where it is.
const QMap<int, QString> &tips()
{
    static const QMap<int, QString> all = {
        {32812, "Open Chassis View"},
        {32813, "Close Chassis View"},
        {32824, "Software Download"},
        {32826, "Reboot the CMTS"},
        {40189, "Chassis View Editor"},
        {40199, "Config File Editor"},
        {40208, "Customer Management"},
        {1068, "Issue Get Command"},
        {102, "Issue Set Command"},
        {1063, "Create"},
        {1219, "Edit"},
        {1064, "Delete"},
        {40140, "Graph"},
        {32817, "Save to NVRAM"},
        {32822, "Save Configuration"},
        {32821, "Restore Configuration"},
        {1066, "Help"},
        {40152, "Get the CM configuration Information"},
        {40153, "Get the Detailed CM Info"},
        {40157, "Refresh CM Status View"},
        {40205, "Download Software to multiple CMs"},
        {32831, "Reboot multiple CMs"},
        {40206, "Issue USR message to multiple CMs"},
        {40207, "Change SNMP Settings for multiple CMs"},
        {40226, "Move Cable Modems to a New Upstream Channel"},
        {40227, "Delete Inactive Cable Modems"},
        {40200, "Create new Configuration File"},
        {40201, "Open existing Configuration File"},
        {40202, "Save Configuration File"},
        {40203, "Save As"},
        {40009, "View Error Log"},
        {40175, "Create New Chassis View"},
        {40170, "Open Chassis View"},
        {40172, "Save Chassis View"},
        {40178, "Create a new Chassis"},
        {40179, "Create a new CTV"},
        {40188, "Edit"},
        {40139, "Delete CTV"},
        {40191, "Help"},
    };
    return all;
}

// Every item of the main window's menus, enabled or not, and every button of its toolbar shows its
// prompt in the status line while the pointer rests on it; a window's entry in the Window menu says
// it activates the window.
TEST_F(Workbook, EveryCommandOfTheMainWindowPromptsInTheStatusLine)
{
    ASSERT_NE(openFor(32911), nullptr); // the Window menu shows while a window is open
    QTest::qWait(0);
    QStatusBar *line = main->statusBar();
    int items = 0;
    for (QAction *title : main->menuBar()->actions()) {
        if (!title->isVisible())
            continue;
        SCOPED_TRACE(title->text().toStdString());
        QTest::mouseClick(main->menuBar(), Qt::LeftButton, {},
                          main->menuBar()->actionGeometry(title).center());
        QTest::qWait(0);
        QMenu *menu = title->menu();
        ASSERT_TRUE(menu->isVisible());
        for (QAction *item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible())
                continue;
            SCOPED_TRACE(item->text().toStdString());
            ++items;
            const bool entry = item->text().startsWith("&1 ");
            const int id = entry ? 65280 : item->data().toInt();
            ASSERT_TRUE(prompts().contains(id)) << "an item without a prompt: " << id;
            EXPECT_EQ(promptAt(menu, menu->actionGeometry(item).center(), line).toStdString(),
                      prompts().value(id).toStdString())
                << (item->isEnabled() ? "enabled" : "disabled");
        }
        menu->hide();
        QTest::qWait(0);
    }
    EXPECT_EQ(items, 28)
        << "File 8, Configuration 2, Commands 2, Tools 5, View 4, Window 3, Help 4";

    QToolBar *bar = main->findChild<QToolBar *>(QStringLiteral("MainToolBar"));
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (QAction *action : bar->actions()) {
        QWidget *button = bar->widgetForAction(action);
        if (action->isSeparator() || !button)
            continue;
        SCOPED_TRACE(action->text().toStdString());
        ++buttons;
        EXPECT_EQ(promptAt(button, button->rect().center(), line).toStdString(),
                  prompts().value(action->data().toInt()).toStdString())
            << (action->isEnabled() ? "enabled" : "disabled");
        EXPECT_EQ(shownToolTip(button).toStdString(),
                  tips().value(action->data().toInt()).toStdString());
        QTest::mouseMove(main->ChassisViewBar(), QPoint(5, 5));
        QTest::qWait(0);
        EXPECT_TRUE(line->currentMessage().isEmpty()) << "the prompt goes with the pointer";
    }
    EXPECT_EQ(buttons, 7);
}

// While the pointer is on a button of a device window's toolbar, or on its item in the toolbar's
// extension menu when the window is too narrow for the button, the status line shows the command's
// prompt, enabled or not: the window's own line where it has one, else the main window's; the report
// it showed comes back when the pointer leaves.
TEST_F(Workbook, DeviceWindowToolbarsGiveFlyByHelp)
{
    const struct
    {
        const char *name;
        int kind; // in kinds()
        bool ownLine;
    } windows[] = {
        {"Ping Periodic", 2, false},      {"Connected CMs Status", 3, true},
        {"CM window", 4, true},           {"CTV Configuration", 5, true},
        {"Config File Editor", 6, false}, {"Chassis View Editor", 7, false},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_STREQ(kinds().at(w.kind).name, w.name);
        ChildFrame *frame = kinds().at(w.kind).open(this);
        ASSERT_NE(frame, nullptr);
        QTest::qWait(0);
        QStatusBar *line = w.ownLine ? frame->findChild<QStatusBar *>() : main->statusBar();
        ASSERT_NE(line, nullptr);
        QWidget *pane =
            w.ownLine ? report(frame, QStringLiteral("Last updated at 10:00:00")) : nullptr;
        QToolBar *bar = frame->findChild<QToolBar *>();
        ASSERT_NE(bar, nullptr);
        QList<int> shown;
        for (QAction *action : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
            if (!button || action->isSeparator() || !button->isVisible())
                continue;
            const int id = action->data().toInt();
            SCOPED_TRACE(id);
            shown << id;
            EXPECT_EQ(promptAt(button, button->rect().center(), line).toStdString(),
                      prompts().value(id, "(no prompt written)").toStdString())
                << (action->isEnabled() ? "enabled" : "disabled");
            EXPECT_EQ(shownToolTip(button).toStdString(),
                      tips().value(id, "(no tip written)").toStdString());
            QTest::mouseMove(frame->widget(),
                             QPoint(frame->widget()->width() / 2, frame->widget()->height() - 2));
            QTest::qWait(0);
            EXPECT_TRUE(line->currentMessage().isEmpty());
            if (pane) {
                EXPECT_TRUE(pane->isVisible()) << "the report shows again";
            }
        }
        EXPECT_GE(shown.size(), 5);

        // As narrow as it goes: the buttons that do not fit are behind the toolbar's extension
        // button, as items of its menu, or shown once it is pressed where the toolbar can expand.
        frame->resize(qMax(frame->minimumWidth(), frame->minimumSizeHint().width()),
                      frame->height());
        QTest::qWait(0);
        QList<QAction *> hidden;
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            if (button && !action->isSeparator() && action->data().toInt() != 0
                && !button->isVisible())
                hidden << action;
        }
        if (hidden.isEmpty())
            continue; // the window is never too narrow for its toolbar
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_TRUE(extension && extension->isVisible());
        QMap<int, QString> seen;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *item : menu->actions())
                if (!item->isSeparator() && item->data().toInt() != 0)
                    seen.insert(item->data().toInt(),
                                promptAt(menu, menu->actionGeometry(item).center(), line));
            menu->close();
        });
        QTest::mouseClick(extension, Qt::LeftButton);
        QTest::qWait(0);
        if (seen.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return bar->widgetForAction(hidden.last())->isVisible(); }, 1000));
            for (QAction *action : hidden) {
                QWidget *button = bar->widgetForAction(action);
                if (button->isVisible())
                    seen.insert(action->data().toInt(),
                                promptAt(button, button->rect().center(), line));
            }
        }
        EXPECT_EQ(seen.size(), hidden.size()) << "every button that does not fit is reached";
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            SCOPED_TRACE(it.key());
            EXPECT_EQ(it.value().toStdString(),
                      prompts().value(it.key(), "(no prompt written)").toStdString());
        }
        frame->close();
        QTest::qWait(0);
    }
}

} // namespace
