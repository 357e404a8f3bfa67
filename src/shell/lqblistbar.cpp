/*
 * A docking bar whose tool box holds one page, a tree of devices, next to a tab widget that stays
 * hidden. A five-second window timer reaches windowProc and calls OnTimer, which makes the
 * collector open a session and collect once a community is set. When a collection ends,
 * OnCollectionDone leaves exactly one root named by the bar's address. The setters store the
 * address and community and pass them on to the collector.
 */
#include "shell/lqblistbar.h"

#include "platform/controls.h"

#include <QTabWidget>
#include <QToolBox>
#include <QTreeWidget>

CLqbListBar::CLqbListBar(QWidget *parent) : QDockWidget(parent)
{
    m_shortcutBar = new QToolBox(this);
    setControlId(m_shortcutBar, kShortcutBarId);
    setWidget(m_shortcutBar);
    m_tabWindow = new QTabWidget(m_shortcutBar);
    setControlId(m_tabWindow, kTabWindowId);
    m_tabWindow->hide();
    m_tree = new QTreeWidget(m_shortcutBar);
    setControlId(m_tree, kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragEnabled(false);
    m_shortcutBar->addItem(m_tree, QStringLiteral("LQB List"));
    m_shortcutBar->setCurrentIndex(0);
    connect(&m_collector, &CDataCollectionMgr::collectionDone, this, &CLqbListBar::OnCollectionDone);
    m_timers.setTimer(kTimerId, kTimerPeriodMs);
}

CLqbListBar::~CLqbListBar()
{
    m_timers.killAll();
}

void CLqbListBar::SetIPAddress(const QString &address)
{
    m_address = address;
    m_collector.SetIPAddress(address);
}

void CLqbListBar::SetCommunity(const QString &community)
{
    m_community = community;
    m_collector.SetCommunity(community);
}

void CLqbListBar::Refresh()
{
    m_tree->clear();
    OnTimer();
}

void CLqbListBar::OnTimer()
{
    // Without a community nothing is polled, so a bar not yet given one stays silent on every
    // tick.
    if (m_community.isEmpty())
        return;
    m_collector.CreateSession();
    m_collector.Collect();
}

// One root, for the bar's own device, however many polls have ended.
void CLqbListBar::OnCollectionDone()
{
    if (m_community.isEmpty())
        return;
    // A root for this address already exists, so repeated completions add nothing; any other root,
    // such as one for an earlier address, is cleared below.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->text(0) == m_address)
            return;
    }
    m_tree->clear();
    m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{m_address}));
}

LRESULT CLqbListBar::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_TIMER:
        if (wParam == kTimerId)
            OnTimer();
        return 0;
    default:
        return 0;
    }
}
