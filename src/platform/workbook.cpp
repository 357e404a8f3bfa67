#include "platform/workbook.h"

#include <QAction>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>

namespace {
// Set on a window once it has its first place, so that hiding and showing it again keeps it where
// the operator left it.
constexpr char kPlaced[] = "workbookPlaced";
} // namespace

WorkbookArea::WorkbookArea(QWidget *parent) : QMdiArea(parent)
{
    // A window past the area's edge stays within reach.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Closing the active window activates the one just behind it.
    setActivationOrder(QMdiArea::StackingOrder);
}

QList<QMdiSubWindow *> WorkbookArea::OpenWindows() const
{
    QList<QMdiSubWindow *> open;
    for (QMdiSubWindow *w : subWindowList(QMdiArea::CreationOrder))
        if (!w->isHidden())
            open.append(w);
    return open;
}

void WorkbookArea::BringToFront(QMdiSubWindow *window)
{
    if (!window || window->isHidden() || !subWindowList().contains(window))
        return;
    if (window->isMinimized())
        window->showNormal();
    setActiveSubWindow(window);
    window->raise();
}

QSize WorkbookArea::MinimumOf(const QMdiSubWindow *window)
{
    const QSize hint = window->minimumSizeHint();
    return {window->minimumWidth() > 0 ? window->minimumWidth() : qMax(hint.width(), 0),
            window->minimumHeight() > 0 ? window->minimumHeight() : qMax(hint.height(), 0)};
}

// One step down and right: a title bar, frame included.
int WorkbookArea::TitleStep(const QMdiSubWindow *window) const
{
    const int top = window->contentsRect().top();
    if (top > 0)
        return top;
    return qMax(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window)
                       + style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window));
}

QRect WorkbookArea::Fitted(const QMdiSubWindow *window, QPoint at, QSize own, QSize room)
{
    const QSize size = own.boundedTo(QSize(room.width() - at.x(), room.height() - at.y()))
                           .expandedTo(MinimumOf(window));
    return {at, size};
}

bool WorkbookArea::IsOwnWindow(const QObject *object) const
{
    return object && object->parent() == viewport() && qobject_cast<const QMdiSubWindow *>(object);
}

void WorkbookArea::PlaceNewWindow(QMdiSubWindow *window)
{
    window->setProperty(kPlaced, true);
    if (window->isMaximized() || window->isMinimized())
        return;
    // One title bar further down and right than the window opened before it; where a window at its
    // minimum would no longer fit, it starts again at the top.
    const QSize room = viewport()->size();
    const QSize minimum = MinimumOf(window);
    const int step = TitleStep(window);
    const qsizetype others = OpenWindows().size() - 1; // the window itself is shown already
    qsizetype places = 0;
    while (places <= others && places * step + minimum.width() <= room.width()
           && places * step + qMax(minimum.height(), step) <= room.height())
        ++places;
    const int k = places > 0 ? int(others % places) : 0;
    const QSize own = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    window->setGeometry(Fitted(window, QPoint(k * step, k * step), own, room));
}

bool WorkbookArea::eventFilter(QObject *object, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowTitleChange)
        && IsOwnWindow(object)) {
        auto *window = static_cast<QMdiSubWindow *>(object);
        if (type == QEvent::Show && isVisible() && !window->property(kPlaced).toBool())
            PlaceNewWindow(window);
        WindowsChanged();
    }
    return QMdiArea::eventFilter(object, event);
}

bool WorkbookArea::viewportEvent(QEvent *event)
{
    const bool handled = QMdiArea::viewportEvent(event);
    if (event->type() == QEvent::ChildRemoved)
        WindowsChanged();
    return handled;
}

void WorkbookArea::WindowsChanged()
{
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            emit windowsChanged();
        },
        Qt::QueuedConnection);
}

void WorkbookArea::showEvent(QShowEvent *event)
{
    QMdiArea::showEvent(event);
    // Windows shown while the area was not: their place needs the area's size.
    for (QMdiSubWindow *w : subWindowList(QMdiArea::CreationOrder))
        if (!w->isHidden() && !w->property(kPlaced).toBool())
            PlaceNewWindow(w);
}

void WorkbookArea::Cascade()
{
    // The windows go down from the top left in the order they are stacked, back to front, the active
    // one last: each window lies behind the next one's title bar, never over it, and the active window
    // stays in front. Each keeps its size where it fits, the size it comes back to for a maximized one.
    QMdiSubWindow *const active = currentSubWindow();
    QList<QMdiSubWindow *> order;
    bool activeShown = false;
    for (QMdiSubWindow *w : subWindowList(QMdiArea::StackingOrder)) {
        if (w->isHidden() || (w->isMinimized() && !w->isShaded()))
            continue;
        if (w->isMaximized() || w->isShaded())
            w->showNormal();
        if (w == active)
            activeShown = true;
        else
            order.append(w);
    }
    if (activeShown)
        order.append(active);
    int step = 1;
    for (const QMdiSubWindow *w : order)
        step = qMax(step, TitleStep(w));

    // A window whose title bar would reach past the bottom starts a new cascade from the top, right of
    // the last title bars. The room is the area's without scroll bars: they go once the windows fit.
    const QSize room = maximumViewportSize();
    int column = 0;
    int row = 0;
    for (QMdiSubWindow *w : order) {
        if (row > 0 && (row + 1) * step > room.height()) {
            column += (row + 3) * step;
            row = 0;
        }
        const QPoint at(column + row * step, row * step);
        const QSize own = w->size().isEmpty() ? w->sizeHint() : w->size();
        w->setGeometry(Fitted(w, at, own, room));
        w->raise();
        ++row;
    }
    if (activeShown)
        setActiveSubWindow(active);
}

// ---- WorkbookTabs -------------------------------------------------------------------------------

WorkbookTabs::WorkbookTabs(WorkbookArea *area, QWidget *parent) : QTabBar(parent), m_area(area)
{
    setObjectName(QStringLiteral("WorkbookTabs"));
    setShape(QTabBar::RoundedSouth);
    setExpanding(false);
    setUsesScrollButtons(true);
    // Labels come cut to their width already; the bar scrolls when they do not all fit.
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::NoFocus);
    // The bar keeps a tab's height with no tab too: the area then keeps its size as windows come
    // and go, and a window placed into it stays inside.
    addTab(QStringLiteral("X"));
    setFixedHeight(sizeHint().height());
    removeTab(0);
    connect(area, &WorkbookArea::windowsChanged, this, &WorkbookTabs::Rebuild);
    connect(area, &QMdiArea::subWindowActivated, this, &WorkbookTabs::FollowActive);
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (m_area)
            m_area->BringToFront(WindowAt(index));
    });
    Rebuild();
}

QMdiSubWindow *WorkbookTabs::WindowAt(int index) const
{
    return m_windows.value(index).data();
}

int WorkbookTabs::LabelWidth() const
{
    return fontMetrics().averageCharWidth() * 44;
}

void WorkbookTabs::Rebuild()
{
    const QSignalBlocker quiet(this);
    const QList<QMdiSubWindow *> windows =
        m_area ? m_area->OpenWindows() : QList<QMdiSubWindow *>();
    while (count() > windows.size())
        removeTab(count() - 1);
    m_windows.clear();
    for (int i = 0; i < windows.size(); ++i) {
        const QString title = windows[i]->windowTitle();
        const QString label = fontMetrics().elidedText(title, Qt::ElideRight, LabelWidth());
        if (i < count())
            setTabText(i, label);
        else
            addTab(label);
        setTabToolTip(i, title);
        m_windows.append(windows[i]);
    }
    FollowActive();
}

void WorkbookTabs::FollowActive()
{
    const QSignalBlocker quiet(this);
    const int index = m_area ? int(m_windows.indexOf(m_area->currentSubWindow())) : -1;
    if (index >= 0)
        setCurrentIndex(index);
}

// ---- WorkbookWindowList -------------------------------------------------------------------------

WorkbookWindowList::WorkbookWindowList(WorkbookArea *area, QMenu *menu)
    : QObject(menu), m_area(area), m_menu(menu)
{
    m_separator = menu->addSeparator();
    connect(area, &WorkbookArea::windowsChanged, this, &WorkbookWindowList::Rebuild);
    connect(area, &QMdiArea::subWindowActivated, this, &WorkbookWindowList::Rebuild);
    connect(menu, &QMenu::aboutToShow, this, &WorkbookWindowList::Rebuild);
    Rebuild();
}

void WorkbookWindowList::Rebuild()
{
    if (!m_menu)
        return;
    const QList<QMdiSubWindow *> windows =
        m_area ? m_area->OpenWindows() : QList<QMdiSubWindow *>();
    QMdiSubWindow *const active = m_area ? m_area->currentSubWindow() : nullptr;
    // Entries are kept and reused: the one chosen may be the one being triggered.
    while (m_all.size() < windows.size()) {
        const int index = int(m_all.size());
        auto *entry = new QAction(m_menu);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, index] {
            if (m_area && index < m_targets.size())
                m_area->BringToFront(m_targets.at(index));
        });
        m_menu->addAction(entry);
        m_all.append(entry);
    }
    m_targets.clear();
    for (int i = 0; i < m_all.size(); ++i) {
        QAction *entry = m_all[i];
        if (i >= windows.size()) {
            entry->setVisible(false);
            continue;
        }
        QString title = windows[i]->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        entry->setText(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title)
                             : QStringLiteral("%1 %2").arg(i + 1).arg(title));
        entry->setChecked(windows[i] == active);
        entry->setVisible(true);
        m_targets.append(windows[i]);
    }
    m_separator->setVisible(!windows.isEmpty());
}
