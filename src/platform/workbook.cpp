#include "platform/workbook.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

namespace {
// Set on a window once it has its first place, so that hiding and showing it again keeps it where
// the operator left it.
constexpr char kPlaced[] = "workbookPlaced";
// Where a window lay when last neither maximized nor minimized: Qt keeps the place a maximized
// window comes back to to itself.
constexpr char kNormal[] = "workbookNormal";
// Set on a window that Cascade cut to the area: its size before, and the size it was cut to.
constexpr char kUncut[] = "workbookUncut";
constexpr char kCut[] = "workbookCut";

bool IsNormal(const QWidget *window)
{
    return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}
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
    IntoView(window);
}

void WorkbookArea::IntoView(QMdiSubWindow *window)
{
    if (!IsNormal(window))
        return; // maximized, it is what the area shows
    // How far what the area shows must shift for the window to show.
    auto needed = [&] {
        const QRect g = window->geometry();
        const QSize seen = viewport()->size();
        const int right = g.left() + g.width();
        const int bottom = g.top() + g.height();
        // Across: the whole width where it fits, else the right end with the boxes.
        int dx = 0;
        if (g.width() > seen.width() || right > seen.width())
            dx = right - seen.width();
        else if (g.left() < 0)
            dx = g.left();
        // Down: the whole height where it fits, else the top with the title bar.
        int dy = 0;
        if (g.top() < 0 || g.height() > seen.height())
            dy = g.top();
        else if (bottom > seen.height())
            dy = bottom - seen.height();
        return QPoint(dx, dy);
    };
    const QPoint by = needed();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + by.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + by.y());
    // Past the scroll bars' reach the window moves.
    const QPoint rest = needed();
    if (!rest.isNull())
        window->move(window->pos() - rest);
}

QRect WorkbookArea::NormalGeometry(const QMdiSubWindow *window) const
{
    if (!window || IsNormal(window))
        return window ? window->geometry() : QRect();
    const QRect normal = window->property(kNormal).toRect();
    return normal.isValid() ? normal : window->geometry();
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

QSize WorkbookArea::CascadeRoom(const QList<QMdiSubWindow *> &windows) const
{
    const QSize whole = maximumViewportSize();
    int spacing = 0;
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
        spacing = style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
    const int barWidth = verticalScrollBar()->sizeHint().width() + spacing;
    const int barHeight = horizontalScrollBar()->sizeHint().height() + spacing;
    // A window taller than the room keeps the vertical scroll bar, which narrows the room; a
    // window wider than that keeps the horizontal one, which may leave another window too tall.
    QSize room = whole;
    bool across = false;
    bool down = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (const QMdiSubWindow *w : windows) {
            const QSize minimum = MinimumOf(w);
            down = down || minimum.height() > room.height();
            across = across || minimum.width() > room.width();
        }
        room = whole - QSize(down ? barWidth : 0, across ? barHeight : 0);
    }
    return room;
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

QPoint WorkbookArea::NewPlace(const QMdiSubWindow *window, QSize room) const
{
    const QSize minimum = MinimumOf(window);
    const int step = TitleStep(window);
    auto fits = [&](QPoint p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() + minimum.width() <= room.width()
               && p.y() + qMax(minimum.height(), step) <= room.height();
    };
    // The places of the other windows, in the order they were opened.
    QList<QPoint> taken;
    for (const QMdiSubWindow *w : OpenWindows())
        if (w != window && w->property(kPlaced).toBool())
            taken.append(NormalGeometry(w).topLeft());
    // One title bar further down and right than the window opened last. Where a window at its
    // minimum would no longer fit, placement starts again at the top; each time round after the
    // first half a step further right, so no window lies exactly over another.
    const QPoint preferred = taken.isEmpty() ? QPoint(0, 0) : taken.last() + QPoint(step, step);
    const QPoint first = fits(preferred) ? preferred : QPoint(0, 0);
    bool fromTop = first == QPoint(0, 0);
    int column = 0;
    QPoint at = first;
    while (taken.contains(at)) {
        at += QPoint(step, step);
        if (fits(at))
            continue;
        if (fromTop)
            column += qMax(1, step / 2);
        fromTop = true;
        at = QPoint(column, 0);
        if (!fits(at))
            return first; // every place is taken
    }
    return at;
}

void WorkbookArea::PlaceNewWindow(QMdiSubWindow *window)
{
    window->setProperty(kPlaced, true);
    if (window->isMinimized())
        return;
    // The part of the area the operator sees, as it is with the window in its place.
    const QSize room = viewport()->size();
    // A window opened while the active one is maximized opens maximized; it still gets the place
    // it comes back to, in place of Qt's own.
    const bool maximized = window->isMaximized();
    if (maximized)
        window->showNormal();
    // At the size the window ended its opening with.
    window->setGeometry(Fitted(window, NewPlace(window, room), window->size(), room));
    window->setProperty(kNormal, window->geometry());
    if (maximized)
        window->showMaximized();
}

bool WorkbookArea::eventFilter(QObject *object, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!IsOwnWindow(object))
        return QMdiArea::eventFilter(object, event);
    auto *window = static_cast<QMdiSubWindow *>(object);
    switch (type) {
    case QEvent::ShowToParent:
        // Sent once the window has done its own work on showing (a window may widen then): it is
        // placed at the size it ends with, before anything is drawn.
        if (isVisible() && !window->property(kPlaced).toBool())
            PlaceNewWindow(window);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (IsNormal(window) && window->property(kPlaced).toBool())
            window->setProperty(kNormal, window->geometry());
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowTitleChange: WindowsChanged(); break;
    default: break;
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
    // Windows shown while the area was not: their place needs the area's size. Their own work on
    // showing is done by now.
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

    // The cascade starts at the top left of what the area shows: windows scrolled away come back
    // first, and once they all fit the scroll bars go.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    // A window that would reach past the bottom, even at its minimum, starts a new column from the
    // top, right of the last title bars; where no column is left, they start again at the left, half
    // a step further right each time round.
    const QSize room = CascadeRoom(order);
    int left = 0; // where the columns start
    int column = 0;
    int row = 0;
    for (QMdiSubWindow *w : order) {
        const QSize minimum = MinimumOf(w);
        QPoint at(column + row * step, row * step);
        if (row > 0 && at.y() + qMax(minimum.height(), step) > room.height()) {
            column += (row + 3) * step;
            row = 0;
            at = QPoint(column, 0);
        }
        if (at.x() + minimum.width() > room.width() && at.x() > 0) {
            left += qMax(1, step / 2);
            if (left + minimum.width() > room.width())
                left = 0;
            column = left;
            row = 0;
            at = QPoint(column, 0);
        }
        // Its own size: the one an earlier Cascade cut it from, unless resized since.
        QSize own = w->size().isEmpty() ? w->sizeHint() : w->size();
        const QSize uncut = w->property(kUncut).toSize();
        if (uncut.isValid() && w->property(kCut).toSize() == own)
            own = uncut;
        w->setGeometry(Fitted(w, at, own, room));
        const bool cut = w->size() != own;
        w->setProperty(kUncut, cut ? QVariant(own) : QVariant());
        w->setProperty(kCut, cut ? QVariant(w->size()) : QVariant());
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
    // and go, and a window placed into it stays inside. The same tab tells what a tab adds to its
    // label.
    const QString probe(20, QLatin1Char('X'));
    addTab(probe);
    setFixedHeight(sizeHint().height());
    m_chrome = qMax(0, tabSizeHint(0).width() - fontMetrics().horizontalAdvance(probe));
    removeTab(0);
    connect(area, &WorkbookArea::windowsChanged, this, &WorkbookTabs::Rebuild);
    connect(area, &QMdiArea::subWindowActivated, this, &WorkbookTabs::FollowActive);
    // The current tab is the active window's: whatever makes another tab current (a click, the
    // wheel) brings its window forward. A click on the current tab restores a minimized window;
    // a click on another tab makes it current, which is enough.
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (m_area)
            m_area->BringToFront(WindowAt(index));
    });
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (m_area && index == currentIndex())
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
    // The scroll buttons take their room once the tabs do not all fit.
    const int scrollers =
        2 * style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this);
    const int perTab = (width() - scrollers) / kTabsShown - m_chrome;
    return qMax(perTab, fontMetrics().averageCharWidth() * 8);
}

QString WorkbookTabs::Label(const QString &title, const QFontMetrics &metrics, int width)
{
    const QString whole = title.trimmed();
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const QString dash = QStringLiteral(" - ");
    const qsizetype at = whole.indexOf(dash);
    if (at > 0) {
        const QString kind = whole.left(at).trimmed();
        const QString device =
            whole.mid(at + dash.size()).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        // The kind keeps at least its first letters and the device its address; its port goes
        // first where the two do not fit otherwise.
        const int least =
            metrics.horizontalAdvance(kind.size() <= 3 ? kind : kind.left(3) + QChar(0x2026));
        for (const QString &shownDevice : {device, device.section(QLatin1Char(':'), 0, 0)}) {
            const QString tail = shownDevice.isEmpty() ? QString() : QLatin1Char(' ') + shownDevice;
            const int room = width - metrics.horizontalAdvance(tail);
            if (room < least)
                continue;
            QString shown = metrics.elidedText(kind, Qt::ElideRight, room);
            // Cut after a word, the dots follow it: "CTV…", not "CTV …".
            if (shown != kind)
                shown = shown.chopped(1).trimmed() + QChar(0x2026);
            return shown + tail;
        }
    }
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

void WorkbookTabs::resizeEvent(QResizeEvent *event)
{
    QTabBar::resizeEvent(event);
    if (LabelWidth() != m_labelWidth)
        Rebuild();
}

void WorkbookTabs::Rebuild()
{
    const QSignalBlocker quiet(this);
    const QList<QMdiSubWindow *> windows =
        m_area ? m_area->OpenWindows() : QList<QMdiSubWindow *>();
    while (count() > windows.size())
        removeTab(count() - 1);
    m_windows.clear();
    m_labelWidth = LabelWidth();
    for (int i = 0; i < windows.size(); ++i) {
        const QString title = windows[i]->windowTitle();
        QString label = Label(title, fontMetrics(), m_labelWidth);
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (i < count())
            setTabText(i, label);
        else
            addTab(label);
        setTabToolTip(i, title.trimmed());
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

WorkbookWindowList::WorkbookWindowList(WorkbookArea *area, QMenu *menu, const QString &prompt)
    : QObject(menu), m_area(area), m_menu(menu), m_prompt(prompt)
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
        entry->setStatusTip(m_prompt);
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
        QString title = windows[i]->windowTitle().trimmed();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        entry->setText(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title)
                             : QStringLiteral("%1 %2").arg(i + 1).arg(title));
        entry->setChecked(windows[i] == active);
        entry->setVisible(true);
        m_targets.append(windows[i]);
    }
    m_separator->setVisible(!windows.isEmpty());
}
