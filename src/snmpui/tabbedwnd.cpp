/*
 * Implements a tab window that keeps a list of window and label pairs beside a QTabBar, and a pane
 * that holds one such tab window sized to fill it. Clicks on the bar and calls to ActivateTab both
 * go out as WM_TOOLKIT_TAB_ACTIVATED to windowProc and on to OnTabSelected. OnTabSelected sends
 * WM_REINIT_VIEW to the tab's window, hides the previous window, syncs the bar, lays out, then
 * shows the new one. m_quiet is set around every index change the code makes on the bar, so those
 * changes never re-enter that path. m_active is a guarded pointer, so a deleted view reads as no
 * active tab.
 */
#include "snmpui/tabbedwnd.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "platform/strings.h"
#include "snmpui/listview.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace {
// Dynamic property on each tab window holding its label, so LabelOf can answer from the window
// alone, with no pointer to the tab window.
const char *const kTabLabelProperty = "tabLabel";
}

CKORVELSEC3DTabWnd::CKORVELSEC3DTabWnd(QWidget *parent) : QWidget(parent)
{
    m_bar = new QTabBar(this);
    m_bar->setDrawBase(true);
    // Bar clicks are routed through windowProc rather than handled here, so user and programmatic
    // activation share OnTabSelected; index is -1 when the bar empties.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_quiet && index >= 0)
            sendMessage(this, WM_TOOLKIT_TAB_ACTIVATED, WPARAM(index));
    });
}

CKORVELSEC3DTabWnd::~CKORVELSEC3DTabWnd()
{
    // The windows go first, while the tab list still names them.
    const QList<Tab> tabs = m_tabs;
    // Cleared before the deletions so GetActiveWindow and GetActiveTabWindow return null while
    // windows are destroyed; the loop walks the copy above, so a change to m_tabs during a
    // deletion cannot disturb it.
    m_active.clear();
    for (const Tab &t : tabs)
        delete t.window.data();
    m_tabs.clear();
}

QWidget *CKORVELSEC3DTabWnd::AddTab(const std::function<QWidget *(QWidget *parent)> &maker,
                                    const QString &label, int id)
{
    // An empty maker, or one that makes nothing, adds no tab and returns null.
    if (!maker)
        return nullptr;
    QWidget *window = maker(this);
    if (!window)
        return nullptr;
    setControlId(window, id);
    AddTab(window, label);
    return window;
}

void CKORVELSEC3DTabWnd::AddTab(QWidget *window, const QString &label)
{
    if (!window)
        return;
    // Reparenting hides the widget, and hide below keeps every new tab invisible until
    // OnTabSelected shows it.
    if (window->parentWidget() != this)
        window->setParent(this);
    window->setProperty(kTabLabelProperty, label);
    // A table view names its settings section by its tab's label.
    if (auto *table = dynamic_cast<CTabListViewEx *>(window))
        table->SetTabLabel(label);
    window->hide();
    m_tabs.append({window, label});
    // Adding to an empty bar makes QTabBar emit currentChanged(0); the quiet flag stops that from
    // activating the tab, and the bar is put back on the active window's index, so a new tab never
    // takes the selection.
    m_quiet = true;
    m_bar->addTab(label);
    m_bar->setCurrentIndex(IndexOf(m_active.data()));
    m_quiet = false;
    Layout();
}

void CKORVELSEC3DTabWnd::SetTabIcon(int index, const QIcon &icon)
{
    if (index >= 0 && index < m_tabs.size())
        m_bar->setTabIcon(index, icon);
}

void CKORVELSEC3DTabWnd::ActivateTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // Nothing happens for the tab already in front; with no active tab, m_active is null, this
    // test fails and the message goes out.
    if (m_tabs[index].window == m_active && m_active)
        return; // already in front: no change, no reconnection
    // Same path as a bar click: windowProc, then OnTabSelected.
    sendMessage(this, WM_TOOLKIT_TAB_ACTIVATED, WPARAM(index));
}

void CKORVELSEC3DTabWnd::RemoveTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // Taken out of the list before the bar is touched, so IndexOf below no longer finds it.
    const Tab tab = m_tabs.takeAt(index);
    const bool wasActive = tab.window && tab.window == m_active;
    if (wasActive)
        m_active.clear();
    // Removal shifts the bar's indexes and may change its current tab; quiet plus the resync keeps
    // the bar matched to the active window without sending activation.
    m_quiet = true;
    m_bar->removeTab(index);
    m_bar->setCurrentIndex(IndexOf(m_active.data()));
    m_quiet = false;
    // The window is deleted only after neither the list nor the bar names it; a removed active tab
    // hands the front to the first remaining tab.
    delete tab.window.data();
    if (wasActive && !m_tabs.isEmpty())
        ActivateTab(0);
}

bool CKORVELSEC3DTabWnd::GetTabInfo(int index, QString *label, bool *selected,
                                    QWidget **window) const
{
    if (index < 0 || index >= m_tabs.size())
        return false;
    if (label)
        *label = m_tabs[index].label;
    // Both must be non-null, so a tab whose window was deleted is never reported selected.
    if (selected)
        *selected = m_tabs[index].window && m_tabs[index].window == m_active;
    if (window)
        *window = m_tabs[index].window.data();
    return true;
}

int CKORVELSEC3DTabWnd::GetActiveTab() const
{
    return IndexOf(m_active.data());
}

int CKORVELSEC3DTabWnd::IndexOf(const QWidget *window) const
{
    if (!window)
        return -1;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].window == window)
            return i;
    return -1;
}

QString CKORVELSEC3DTabWnd::LabelOf(const QWidget *window)
{
    return window ? window->property(kTabLabelProperty).toString() : QString();
}

LRESULT CKORVELSEC3DTabWnd::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TOOLKIT_TAB_ACTIVATED)
        return OnTabSelected(int(wParam));
    // Status text goes to the nearest ancestor that handles messages; other messages, and status
    // text with no such ancestor, yield 0.
    if (msg == WM_SET_STATUS_TEXT) {
        // A view's status line belongs to the frame that holds the tab window.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (dynamic_cast<MessageTarget *>(w))
                return sendMessage(w, msg, wParam, lParam);
    }
    return 0;
}

LRESULT CKORVELSEC3DTabWnd::OnTabSelected(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return 1;
    QPointer<QWidget> window = m_tabs[index].window;
    // The reinit message is handled synchronously; these guarded pointers catch its handling
    // deleting this window (the method stops) or the view (null becomes active).
    QPointer<CKORVELSEC3DTabWnd> self(this);
    // The view reconnects and starts its first request before it is seen.
    if (window)
        sendMessage(window.data(), WM_REINIT_VIEW);
    if (!self)
        return 1;
    QPointer<QWidget> previous = m_active;
    m_active = window;
    // The previous window is hidden only when it differs, so reselecting the same tab keeps it
    // shown.
    if (previous && previous != window)
        previous->hide();
    m_quiet = true;
    m_bar->setCurrentIndex(IndexOf(window.data()));
    m_quiet = false;
    // Layout runs after m_active changes so the new window gets the area below the bar before it
    // is shown and raised over its siblings.
    Layout();
    if (window) {
        window->show();
        window->raise();
    }
    // The frame's commands now act on this tab's view.
    CommandStateChanged(this);
    return 1;
}

bool CKORVELSEC3DTabWnd::OnSnmpValue(int, QString &)
{
    // Every value is accepted unchanged.
    return true;
}

void CKORVELSEC3DTabWnd::OnSnmpTimeout()
{
    messageBox(this, loadString(8), QString(), MB_OK);
}

void CKORVELSEC3DTabWnd::OnSnmpError(const QString &text)
{
    messageBox(this, text, QString(), MB_OK);
}

void CKORVELSEC3DTabWnd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CKORVELSEC3DTabWnd::Layout()
{
    // The bar takes its preferred height across the full width; the active window gets the rest,
    // clamped to 0 when this window is shorter than the bar. Hidden tabs are resized only once
    // they become active.
    const int barHeight = m_bar->sizeHint().height();
    m_bar->setGeometry(0, 0, width(), barHeight);
    if (m_active)
        m_active->setGeometry(0, barHeight, width(), qMax(0, height() - barHeight));
}

// ---- CTabbedWnd ---------------------------------------------------------------------------------

CTabbedWnd::CTabbedWnd(const CCreateContext &context, QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    m_tabWnd = new CKORVELSEC3DTabWnd(this);
    setControlId(m_tabWnd, 0xE900);
    // The template's first view, when the context can make one, becomes the tab with control id
    // 100 and is activated at once, which sends it WM_REINIT_VIEW.
    if (context.newView) {
        m_tabWnd->AddTab(context.newView, QStringLiteral("IP Routes"), 100);
        m_tabWnd->ActivateTab(0);
    }
    // Sized again on every resizeEvent; rect() may not yet hold the final size here.
    m_tabWnd->setGeometry(rect());
    m_tabWnd->show();
}

CTabbedWnd::~CTabbedWnd()
{
    // The shown view does its closing work while its tab still exists.
    if (m_tabWnd) {
        // m_tabWnd is a QPointer, so once OnClose has deleted the tab window the test above reads
        // null and nothing is deleted twice.
        if (QWidget *active = m_tabWnd->GetActiveWindow())
            active->hide();
        delete m_tabWnd.data();
    }
}

void CTabbedWnd::OnClose()
{
    // Deleting nulls m_tabWnd, so later resizes and the destructor find no tab window; a second
    // call deletes null.
    delete m_tabWnd.data();
}

void CTabbedWnd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_tabWnd) {
        // Shown and raised on each resize so the tab window stays over this pane, which only
        // paints the Base colour behind it.
        m_tabWnd->setGeometry(0, 0, width(), height());
        m_tabWnd->show();
        m_tabWnd->raise();
    }
}

void CTabbedWnd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
}

QString CMySEC3DTabControl::FitLabel(const QFontMetrics &metrics, const QString &text, int width,
                                     int margin)
{
    // Example: a 100 px text, width 60, margin 10 and a 12 px "..." is chopped until its advance
    // is at most 38. When even "..." does not fit, the loop empties the text and the result is
    // "..." alone.
    if (metrics.horizontalAdvance(text) + margin <= width)
        return text;
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    QString shortened = text;
    while (!shortened.isEmpty() && metrics.horizontalAdvance(shortened) + dots + margin > width)
        shortened.chop(1);
    return shortened + QStringLiteral("...");
}
