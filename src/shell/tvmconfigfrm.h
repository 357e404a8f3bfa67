// The CTV configuration window's frame: the configuration tree at the left, one configuration view
// as the tab of a tab window at the right, the "Commands" toolbar and a one-pane status bar.
#pragma once

#include "shell/configmenuview.h"
#include "shell/tvmdoc.h"
#include "snmpui/tabbedwnd.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <functional>

class QAction;
class StatusPane;
class QSplitter;
class QStatusBar;
class QToolBar;

// One node of the configuration tree that opens a view: its class, kind, tab label and window id.
struct CConfigNode
{
    QString node;
    QString viewClass;
    bool table = true; // a table view; otherwise a form
    QString label;
    int id = 100;
};

class CTVMConfigFrame : public CTVMFrame
{
    Q_OBJECT
public:
    explicit CTVMConfigFrame(QWidget *parent = nullptr);
    ~CTVMConfigFrame() override;

    // The node table, in row order; the first row with an equal node text wins.
    static const QList<CConfigNode> &NodeTable();
    // Views come from later subsystems: the application registers a maker per view class. A node
    // whose class has no maker opens nothing, like a folder.
    using ViewMaker = std::function<QWidget *(QWidget *parent)>;
    static void SetViewMaker(const QString &viewClass, ViewMaker maker);
    static ViewMaker GetViewMaker(const QString &viewClass);

    // How the frame's commands reach a kind of view. command: true when the view is of the kind
    // (whether or not it acted); enabled: -1 when not of the kind, else 0 or 1; askToSet: -1 not
    // of the kind, 1 a Set was started, 0 the view may go (its pending changes discarded).
    struct ViewRouter
    {
        std::function<bool(QWidget *view, int id)> command;
        std::function<int(QWidget *view, int id)> enabled;
        std::function<int(QWidget *view)> askToSet;
    };
    static void AddViewRouter(const ViewRouter &router);

    // The client: toolbar, splitter with the tree and the tab window (whose first tab is the
    // context's view), status bar. False when the tree or the tab window cannot be made.
    bool OnCreateClient(const CCreateContext &context);

    CTabbedWnd *GetTabbedWnd() const { return m_rightPane.data(); }
    CConfigMenuView *GetMenuView() const { return m_menuView.data(); }
    QWidget *GetActiveTabView() const;
    // The shown tab's view; a frame built without its client shows its view as the whole client.
    QWidget *GetActiveView() const override { return m_rightPane ? GetActiveTabView() : widget(); }
    // Hides the shown view, closes it and removes its tab.
    void CloseActiveTab();

    // WM_CONFIG_ITEM_SELECTED: the node's view replaces the one shown. Result 1. A derived
    // window looks its nodes up in its own table and opens them with OpenNodeView.
    virtual LRESULT OnConfigItemSelected(const QString &node);
    // WM_SET_STATUS_TEXT.
    LRESULT OnSetStatusText(int pane, const QString &text);
    QString GetStatusText(int pane = 0) const;

    // The eight view commands (1068, 102, 1063, 1219, 1064, 457, 1066, 40140) and the device commands.
    void OnCommand(int id) override;
    bool IsCommandEnabled(int id) const override;
    QToolBar *GetToolBar() const { return m_toolBar; }

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Asks the shown view to set its pending changes (string 4); true when a Set was started and
    // the view must stay.
    bool AskActiveViewToSet();

protected:
    // The tree of the left pane; a derived window makes its own.
    virtual CConfigMenuView *CreateMenuView(Document *document, QWidget *parent);
    // The document's device changed: the table views talk to it from now on.
    virtual void OnTargetChanged(const QString &address, const QString &community);
    // Closes the shown view and opens one of the class as the only tab; false when the class has
    // no maker (its view comes with a later subsystem) or the shown view stays for its Set.
    bool OpenNodeView(const QString &viewClass, const QString &label, int id);

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // A page that needs more room than the window gives it (a form of many rows) makes the
    // window larger, within the main window's client area.
    void FitActivePage();

    bool m_opened = false;
    QPointer<QSplitter> m_splitter;
    QPointer<CConfigMenuView> m_menuView;
    QPointer<CTabbedWnd> m_rightPane;
    QToolBar *m_toolBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    StatusPane *m_statusPane = nullptr;
    CCreateContext m_context;
};

// The ten buttons of toolbar 10062, in order.
extern const int kCommandToolBar[10];

// Routes a view command through the registered view routers; false when no router knows the view.
bool RouteViewCommand(QWidget *view, int id);
// The enabling of a view command: 0 or 1, -1 when no router knows the view.
int RouteViewEnabled(QWidget *view, int id);
// 1 when the view started a Set, 0 when it may go, -1 when no router knows it.
int RouteAskToSet(QWidget *view);
