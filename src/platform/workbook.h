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
    // Activates the window and brings it to the front, restored first when it was minimized.
    void BringToFront(QMdiSubWindow *window);
    // The windows stepped from the top left in stacking order, the active one last and in front,
    // each at its own size cut to the area's edges.
    void Cascade();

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
    static QSize MinimumOf(const QMdiSubWindow *window);
    // Where a window of that size lies with its top left at `at`: its own size where it fits, cut
    // to the room's right and bottom edges where it does not, never below its minimum.
    static QRect Fitted(const QMdiSubWindow *window, QPoint at, QSize own, QSize room);
    int TitleStep(const QMdiSubWindow *window) const;

    bool m_changePending = false;
};

// One tab per open window of the area along its bottom, in opening order, the active window's tab
// current; a click on a tab brings its window to the front. The bar stays when no window is open.
class WorkbookTabs : public QTabBar
{
    Q_OBJECT
public:
    explicit WorkbookTabs(WorkbookArea *area, QWidget *parent = nullptr);
    QMdiSubWindow *WindowAt(int index) const;
    // The widest label a tab shows; a longer title is cut with "…".
    int LabelWidth() const;

private:
    void Rebuild();
    void FollowActive();

    QPointer<WorkbookArea> m_area;
    QList<QPointer<QMdiSubWindow>> m_windows;
};

// The open windows listed at the end of a Window menu, numbered, the active one checked; choosing
// one brings it to the front.
class WorkbookWindowList : public QObject
{
    Q_OBJECT
public:
    WorkbookWindowList(WorkbookArea *area, QMenu *menu);
    // The entries shown, in the menu's order.
    QList<QAction *> Entries() const { return m_all.first(m_targets.size()); }

private:
    void Rebuild();

    QPointer<WorkbookArea> m_area;
    QPointer<QMenu> m_menu;
    QAction *m_separator = nullptr;
    QList<QAction *> m_all; // every entry made so far; those past the open windows are hidden
    QList<QPointer<QMdiSubWindow>> m_targets;
};
