// A docking bar that lists the upstream cards of one CTV in a tree, fed by its own card-status
// collector. No window of the console creates it.
#pragma once

#include "platform/timers.h"
#include "platform/winmsg.h"
#include "device/datacollectionmgr.h"

#include <QDockWidget>
#include <QString>

class QTabWidget;
class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;

class CLqbListBar : public QDockWidget, public MessageTarget
{
    Q_OBJECT
public:
    static constexpr int kShortcutBarId = 134;
    static constexpr int kTabWindowId = 53;
    static constexpr int kTreeId = 10000;
    static constexpr unsigned kTimerId = 1;
    static constexpr int kTimerPeriodMs = 5000;

    explicit CLqbListBar(QWidget *parent = nullptr);
    ~CLqbListBar() override;

    void SetIPAddress(const QString &address);
    void SetCommunity(const QString &community);
    QString GetIPAddress() const { return m_address; }
    QString GetCommunity() const { return m_community; }
    void SetSpareValue(int value) { m_spare = value; }
    int GetSpareValue() const { return m_spare; }

    // Empties the tree, then does what a tick does.
    void Refresh();
    QTreeWidget *Tree() const { return m_tree; }
    CCmtsDataCollectionMgr &Collector() { return m_collector; }

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnTimer();
    void OnCollectionDone();

    QToolBox *m_shortcutBar = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTabWidget *m_tabWindow = nullptr;
    QString m_community;
    QString m_address;
    int m_spare = 0;
    // Lists 1000 (cards) and 1001 (channels) of "Lqb Connection Status".
    CCmtsDataCollectionMgr m_collector{nullptr, 1000, 1001};
    WindowTimers m_timers{this};
};
