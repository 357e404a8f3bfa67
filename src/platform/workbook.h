// The main window's MDI area as a workbook: every window opens inside the area and has a tab along
// its bottom and an entry in the Window menu, scroll bars reach what lies past the area's edges,
// and closing the active window activates the one just behind it.
#pragma once

#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QTabBar>

class QMenu;
class QAction;

class WorkbookArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit WorkbookArea(QWidget *parent = nullptr);

    // The open windows in the order they were opened; a window on its way out is not among them.
    QList<QMdiSubWindow *> OpenWindows() const;
    // Activates the window and brings it to the front, restored first when it was minimized, and
    // into view where the area is scrolled away from it.
    void BringToFront(QMdiSubWindow *window);
    // The windows stepped from the top left of what the area shows, in stacking order, the active
    // one last and in front, each at its own size cut to the area's edges; a window that would reach
    // past the bottom starts the next column. No scroll bar is left scrolled. A window cut to the
    // area gets its own size back at a later Cascade with room, unless the operator resized it.
    void Cascade();
    // Where the window lies when it is neither maximized nor minimized.
    QRect NormalGeometry(const QMdiSubWindow *window) const;

signals:
    // A window opened or went, or its title changed.
    void windowsChanged();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool IsOwnWindow(const QObject *object) const;
    // Tells windowsChanged once the event at hand is handled, once however often asked: the area
    // is both the application's and each window's event filter, and Close All closes many.
    void WindowsChanged();
    void PlaceNewWindow(QMdiSubWindow *window);
    // Where a new window goes: one title bar down and right of the window opened last, or the top
    // left where the window at its minimum does not fit in `room` there. While another window has
    // its top left at the place, one more step down and right; where the steps leave the room, the
    // next round starts at the top, at the left when the walk did not start there, else half a step
    // right of where the round before started. Where no round is left, the first place.
    QPoint NewPlace(const QMdiSubWindow *window, QSize room) const;
    // Scrolls the area, or where its scroll bars cannot reach moves the window, so that the window
    // shows whole where it fits, else its title bar with its boxes.
    void IntoView(QMdiSubWindow *window);
    // The room Cascade lays the windows out in: what the area shows without scroll bars, less the
    // scroll bar a window needs that does not fit even at its minimum.
    QSize CascadeRoom(const QList<QMdiSubWindow *> &windows) const;
    static QSize MinimumOf(const QMdiSubWindow *window);
    // Where a window of that size lies with its top left at `at`: its own size where it fits, cut
    // to the room's right and bottom edges where it does not, never below its minimum.
    static QRect Fitted(const QMdiSubWindow *window, QPoint at, QSize own, QSize room);
    int TitleStep(const QMdiSubWindow *window) const;

    bool m_changePending = false;
};

// One tab per open window of the area along its bottom, in opening order, the active window's tab
// always current: a click on a tab, or the wheel making another tab current, brings its window to
// the front. A tab is wide enough for five to show at once; its label keeps the window's kind and
// the device it is for apart, and its tool tip holds the whole title. The bar stays when no window
// is open.
class WorkbookTabs : public QTabBar
{
    Q_OBJECT
public:
    explicit WorkbookTabs(WorkbookArea *area, QWidget *parent = nullptr);
    QMdiSubWindow *WindowAt(int index) const;

    // The tabs that always show at once, whatever the titles.
    static constexpr int kTabsShown = 5;
    // The widest label a tab shows in a bar this wide.
    int LabelWidth() const;
    // What a tab shows of a title, at most `width` pixels wide: the title without its blanks at
    // either end; where that is too wide, its kind (what comes before the first " - ") cut with "…"
    // followed by the first word after the dash, the device, without its port where need be; else
    // the title cut with "…".
    static QString Label(const QString &title, const QFontMetrics &metrics, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Rebuild();
    void FollowActive();

    QPointer<WorkbookArea> m_area;
    QList<QPointer<QMdiSubWindow>> m_windows;
    int m_chrome = 0; // a tab's width beside its label
    int m_labelWidth = 0;
};

// The open windows listed at the end of a Window menu, numbered, the active one checked, each with
// the prompt given; choosing one brings it to the front.
class WorkbookWindowList : public QObject
{
    Q_OBJECT
public:
    WorkbookWindowList(WorkbookArea *area, QMenu *menu, const QString &prompt);

private:
    void Rebuild();

    QPointer<WorkbookArea> m_area;
    QPointer<QMenu> m_menu;
    QString m_prompt;
    QAction *m_separator = nullptr;
    QList<QAction *> m_all; // every entry made so far; those past the open windows are hidden
    QList<QPointer<QMdiSubWindow>> m_targets;
};
