// Tab windows of the device windows: each tab holds one SNMP-bound view, and a tab that becomes
// the active one tells its view to reconnect (WM_REINIT_VIEW) before it is shown.
#pragma once

#include "platform/doctemplate.h"
#include "platform/winmsg.h"
#include "snmpui/snmpsoc.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTabBar>
#include <QWidget>
#include <functional>

class QFontMetrics;

// What a frame hands to the windows it creates: its document, itself, and the maker of the
// template's first view (a view is made as a child of the window given to the maker).
struct CCreateContext
{
    QPointer<Document> document;
    QPointer<QWidget> frame;
    std::function<QWidget *(QWidget *parent)> newView;
};

// The tab control's notification that its active tab changed; wParam the tab's index.
constexpr UINT WM_TOOLKIT_TAB_ACTIVATED = WM_USER + 1000;

class CKORVELSEC3DTabWnd : public QWidget,
                           public MessageTarget,
                           public CSnmpSocketOwner,
                           public CSnmpTabHost
{
    Q_OBJECT
public:
    explicit CKORVELSEC3DTabWnd(QWidget *parent = nullptr);
    ~CKORVELSEC3DTabWnd() override;

    // Adds a tab holding a new view made by maker as this window's child, with the label and
    // control id; the view, or null when the maker made none. The tab is not activated.
    QWidget *AddTab(const std::function<QWidget *(QWidget *parent)> &maker, const QString &label,
                    int id);
    // Adds a tab for an existing window (it becomes this window's child).
    void AddTab(QWidget *window, const QString &label);
    void SetTabIcon(int index, const QIcon &icon);
    // Makes the tab the active one; a change of the active tab reconnects its view first.
    void ActivateTab(int index);
    // Removes the tab and deletes its window.
    void RemoveTab(int index);
    int GetTabCount() const { return m_tabs.size(); }
    bool GetTabInfo(int index, QString *label, bool *selected, QWidget **window) const;
    int GetActiveTab() const;
    QWidget *GetActiveWindow() const { return m_active.data(); }
    QTabBar *tabBar() const { return m_bar; }

    // The label of the tab that holds window, empty when it is in no tab.
    static QString LabelOf(const QWidget *window);

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The active tab changed to index: its window reconnects, then shows.
    LRESULT OnTabSelected(int index);

    // As the owner of an SNMP session.
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    QWidget *GetActiveTabWindow() const override { return m_active.data(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tab
    {
        QPointer<QWidget> window;
        QString label;
    };
    void Layout();
    int IndexOf(const QWidget *window) const;

    QTabBar *m_bar = nullptr;
    QList<Tab> m_tabs;
    QPointer<QWidget> m_active;
    bool m_quiet = false; // the bar changes under our own hand
};

// The right pane of the CTV configuration window and of the CM window: one tab window, whose
// first tab, "IP Routes", holds the template's first view.
class CTabbedWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CTabbedWnd(const CCreateContext &context, QWidget *parent = nullptr);
    ~CTabbedWnd() override;
    CKORVELSEC3DTabWnd *GetTabWnd() const { return m_tabWnd.data(); }
    // WM_CLOSE: the tab window goes, this window stays.
    void OnClose();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<CKORVELSEC3DTabWnd> m_tabWnd;
};

// A tab control that no window of the console creates; its label fitting stands beside it.
class CMySEC3DTabControl : public QTabBar
{
    Q_OBJECT
public:
    using QTabBar::QTabBar;
    // The text when it fits the width with the margin; else shortened from the end with "...".
    static QString FitLabel(const QFontMetrics &metrics, const QString &text, int width,
                            int margin);
};
