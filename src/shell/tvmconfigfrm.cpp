/*
 * Builds the configuration frame of a device: a command toolbar, a splitter with the node menu on
 * the left and a tabbed pane on the right, and a status line. Selecting a node looks it up in a
 * fixed node table, finds the view maker registered for its view class and replaces the active tab
 * with a new view. Toolbar commands and their enabled state reach that view through a list of
 * routers tried in order, and the first router serves table views. Further makers and routers are
 * added at run time through static registries. Unsent edits are offered to the view before a tab
 * is replaced or the frame is closed.
 */
#include "shell/tvmconfigfrm.h"

#include "platform/controls.h"
#include "platform/statusline.h"
#include "platform/strings.h"
#include "shell/configmenuview.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "snmpui/listview.h"
#include "snmpui/uiseams.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The toolbar's command ids in button order. Both frames add these and then add the exit command
// 457 without a button.
const int kCommandToolBar[10] = {1068, 102, 1063, 1219, 1064, 40140, 32817, 32822, 32821, 1066};

namespace {
QMap<QString, CTVMConfigFrame::ViewMaker> &viewMakers()
{
    // A function-local static, so the registry exists on first use no matter how static
    // initialization is ordered.
    static QMap<QString, CTVMConfigFrame::ViewMaker> makers;
    return makers;
}

// The table views' operations by command, as the frame routes its toolbar to them.
bool runTableCommand(CTabListViewEx *view, int id)
{
    // Returns false for ids that are not table commands. The router that calls this ignores the
    // result and reports only that the view is a table.
    switch (id) {
    case 1068: view->OnGet(); break;
    case 102: view->OnSet(); break;
    case 1063: view->OnNew(); break;
    case 1219: view->OnEdit(); break;
    case 1064: view->OnDelete(); break;
    case 457: view->OnExit(); break;
    case 1066: view->OnHelp(); break;
    case 40140: view->OnGraph(); break;
    default: return false;
    }
    return true;
}

int tableCommandEnabled(const CTabListViewEx *view, int id)
{
    // An id the table does not know yields 0, not -1. A table view therefore reports every other
    // command as disabled, and later routers are never asked about it.
    switch (id) {
    case 1068: return view->OnUpdateGet();
    case 102: return view->OnUpdateSet();
    case 1063: return view->OnUpdateNew();
    case 1219: return view->OnUpdateEdit();
    case 1064: return view->OnUpdateDelete();
    case 457: return view->OnUpdateExit();
    case 1066: return view->OnUpdateHelp();
    case 40140: return view->OnUpdateGraph();
    default: return 0;
    }
}

QList<CTVMConfigFrame::ViewRouter> &viewRouters()
{
    // Each router holds a command runner, an enabled query and an ask-to-set query. A false runner
    // result or a -1 query result means the view is not the router's kind, so the next router is
    // tried. This first router claims any table view.
    static QList<CTVMConfigFrame::ViewRouter> routers = {{
        [](QWidget *view, int id) {
            auto *table = dynamic_cast<CTabListViewEx *>(view);
            if (table)
                runTableCommand(table, id);
            return table != nullptr;
        },
        [](QWidget *view, int id) {
            auto *table = dynamic_cast<const CTabListViewEx *>(view);
            return table ? tableCommandEnabled(table, id) : -1;
        },
        [](QWidget *view) {
            auto *table = dynamic_cast<CTabListViewEx *>(view);
            return table ? int(table->AskToSet()) : -1;
        },
    }};
    return routers;
}

} // namespace

bool RouteViewCommand(QWidget *view, int id)
{
    // A null view is never routed. Otherwise the first router that claims the view handles the
    // command.
    if (!view)
        return false;
    for (const auto &r : std::as_const(viewRouters()))
        if (r.command && r.command(view, id))
            return true;
    return false;
}

int RouteViewEnabled(QWidget *view, int id)
{
    // The first nonnegative answer decides. -1 means no router knows the view, and each frame's
    // IsCommandEnabled handles that case in its own way.
    if (!view)
        return -1;
    for (const auto &r : std::as_const(viewRouters()))
        if (r.enabled)
            if (const int e = r.enabled(view, id); e >= 0)
                return e;
    return -1;
}

int RouteAskToSet(QWidget *view)
{
    // Returns the first nonnegative answer, or -1 for a null or unknown view. Callers treat only 1
    // as "the view is setting its values, keep it".
    if (!view)
        return -1;
    for (const auto &r : std::as_const(viewRouters()))
        if (r.askToSet)
            if (const int e = r.askToSet(view); e >= 0)
                return e;
    return -1;
}

const QList<CConfigNode> &CTVMConfigFrame::NodeTable()
{
    // Looked up by the node text in the first column. The second column is the view class used as
    // the maker key, the fourth is the tab label and the last is the id passed to the new tab.
    static const QList<CConfigNode> nodes = {
        {"Log Hosts", "CLogHostView", true, "Log Hosts", 100},
        {"SNMP Hosts", "CSnmpHostView", true, "SNMP Hosts", 100},
        {"SNMP Trap Hosts", "CSnmpTrapHostView", true, "SNMP Trap Hosts", 100},
        {"TFTP Clients", "CTftpHostView", true, "TFTP Clients", 100},
        {"Filters", "CFilterListView", true, "Files", 100},
        {"Ethernet", "CNetEthernetView", true, "Ethernet", 100},
        {"Cable Downstream", "CNetCableDNView", true, "Cable Downstream", 100},
        {"Attributes", "CPrivacyAttributesView", true, "Privacy Attributes", 100},
        {"Authorizaton", "CAuthoTableView", true, "Authorization Table", 100},
        {"TEK Table", "CTEKTableView", true, "TEK Table", 100},
        {"Ethernet IP Networks", "CNetworksEthernetIPView", true, "Ethernet IP Networks", 100},
        {"Cable IP Networks", "CNetworksCableIPView", true, "Cable IP Networks", 100},
        {"IP Routes", "CRouteListView", true, "IP Routes", 100},
        {"ARP Info", "CArpListView", true, "ARP Table", 100},
        {"Downstream Channel Details", "CDownChannelCfgView", true, "Downstream Channel Details", 1001},
        {"MAC Details", "CMACInterfaceCfgView", true, "MAC Details", 1002},
        {"Upstream Channel Details", "CCUPChannelCfgView", true, "Upstream Channel Details", 100},
        {"Upstream Channel Korvel Ext. Details", "CUPCVendorExtView", true, "Upstream Channel Korvel Ext. Details", 100},
        {"Upstream Frequency Change", "CUFCCfgView", true, "Upstream Frequency List", 100},
        {"Modulation Profile Details", "CModulationProfView", true, "Modulation Profile Details", 100},
        {"Burst Profile Details", "CBurstProfCfgView", true, "Burst Profile Details", 100},
        {"Signal Quality", "CSignalQualityView", true, "Signal Quality", 100},
        {"System Information", "CGlobalsView", false, "Global Setup", 100},
        {"DHCP Configuration", "CDHCPCfgView", false, "DHCP Configuration", 100},
        {"Default Gateway", "CDefaultIPGatewayView", false, "Default Gateway", 100},
        {"Chassis Connection Details", "CChassisTableView", true, "Chassis Connection Info.", 100},
        {"Telco Attributes", "CTelcoAttributesView", false, "Attributes", 100},
        {"Termination System Information", "CTSIView", false, "Termination System Info.", 100},
        {"Service Providers Information", "CSPDTableView", true, "Service Providers", 100},
        {"NTP", "CNTPView", false, "NTP Configuration", 100},
        {"Class of Service", "CCOSTableView", true, "Class of Service List", 100},
        {"Network Services", "CNetworkServicesView", true, "Network Services", 100},
        {"Users", "CUserDetailsView", true, "Users", 100},
        {"UDP Listeners", "CUDPListenersView", true, "UDP Listeners", 100},
        {"TCP Connections", "CTCPConnectionsView", true, "TCP Connections", 100},
        {"Sessions", "CSessionsView", true, "Sessions", 100},
    };
    return nodes;
}

void CTVMConfigFrame::SetViewMaker(const QString &viewClass, ViewMaker maker)
{
    // An empty maker unregisters the class. A new maker replaces any earlier one for the same
    // class.
    if (maker)
        viewMakers().insert(viewClass, std::move(maker));
    else
        viewMakers().remove(viewClass);
}

CTVMConfigFrame::ViewMaker CTVMConfigFrame::GetViewMaker(const QString &viewClass)
{
    // Returns an empty function when nothing is registered, which OpenNodeView treats as a node
    // with nothing to open.
    return viewMakers().value(viewClass);
}

void CTVMConfigFrame::AddViewRouter(const ViewRouter &router)
{
    // Appended routers are consulted only after the built-in table router has declined the view.
    viewRouters().append(router);
}

CTVMConfigFrame::CTVMConfigFrame(QWidget *parent) : CTVMFrame(parent) {}

CTVMConfigFrame::~CTVMConfigFrame()
{
    // The right pane goes first: the shown view does its closing work while its tab exists.
    delete m_rightPane.data();
}

bool CTVMConfigFrame::OnCreateClient(const CCreateContext &context)
{
    // The context is kept as a copy for the frame's later use.
    m_context = context;
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(QStringLiteral("Commands"), client);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setControlId(m_toolBar, 0xE805);
    for (int id : kCommandToolBar)
        AddCommand(id, m_toolBar);
    AddCommand(457, nullptr);
    layout->addWidget(m_toolBar);

    m_splitter = new QSplitter(Qt::Horizontal, client);
    setControlId(m_splitter, 0xE900);
    // A virtual call, so derived frames can supply their own menu view.
    CConfigMenuView *menu = CreateMenuView(context.document.data(), m_splitter);
    // A menu view whose OnCreate fails aborts client creation before the right pane exists.
    if (menu->OnCreate() == -1) {
        qWarning("Failed to create first pane");
        return false;
    }
    m_menuView = menu;
    m_rightPane = new CTabbedWnd(context, m_splitter);
    m_splitter->addWidget(menu);
    m_splitter->addWidget(m_rightPane);
    const int quarter = width() / 4;
    // A frame 800 wide gives a quarter of 200 and sizes {200, 600}. A frame 400 wide gives 100,
    // raised to the minimums {150, 300}.
    m_splitter->setSizes({qMax(quarter, 150), qMax(width() - quarter, 300)});
    // Extra width from later resizes goes to the right pane only.
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    m_statusBar = new QStatusBar(client);
    setControlId(m_statusBar, 0xE801);
    m_statusPane = new StatusPane(m_statusBar);
    m_statusBar->addWidget(m_statusPane, 1);
    followMessageInToolTip(m_statusBar);
    layout->addWidget(m_statusBar);

    setWidget(client);
    // Only a CTVMDoc document announces target changes; other documents leave the views' targets
    // as they are.
    if (CTVMDoc *doc = qobject_cast<CTVMDoc *>(context.document.data()))
        connect(doc, &CTVMDoc::targetChanged, this, &CTVMConfigFrame::OnTargetChanged);
    UpdateCommands();
    return true;
}

CConfigMenuView *CTVMConfigFrame::CreateMenuView(Document *document, QWidget *parent)
{
    return new CConfigMenuView(document, parent);
}

void CTVMConfigFrame::OnTargetChanged(const QString &address, const QString &community)
{
    // findChildren searches every descendant, so each table view in any tab receives the new
    // address and community.
    for (QWidget *w : findChildren<QWidget *>())
        if (auto *view = dynamic_cast<CTabListViewEx *>(w))
            view->SetTarget(address, community);
}

void CTVMConfigFrame::showEvent(QShowEvent *event)
{
    CTVMFrame::showEvent(event);
    // Runs once, at the first show after the client has been created.
    if (m_opened || !m_splitter)
        return;
    m_opened = true;
    OpenReadable(this, m_splitter, m_menuView, m_toolBar, m_rightPane, 4);
}

QWidget *CTVMConfigFrame::GetActiveTabView() const
{
    CKORVELSEC3DTabWnd *tabs = m_rightPane ? m_rightPane->GetTabWnd() : nullptr;
    return tabs ? tabs->GetActiveWindow() : nullptr;
}

void CTVMConfigFrame::CloseActiveTab()
{
    CKORVELSEC3DTabWnd *tabs = m_rightPane ? m_rightPane->GetTabWnd() : nullptr;
    if (!tabs)
        return;
    const int active = tabs->GetActiveTab();
    if (active < 0)
        return;
    if (QWidget *view = tabs->GetActiveWindow()) {
        // The view is hidden and sent a close message while its tab still exists. Only then is the
        // tab removed.
        view->hide();
        sendMessage(view, WM_CLOSE);
    }
    tabs->RemoveTab(active);
}

bool CTVMConfigFrame::AskActiveViewToSet()
{
    return RouteAskToSet(GetActiveTabView()) == 1;
}

LRESULT CTVMConfigFrame::OnConfigItemSelected(const QString &node)
{
    const QList<CConfigNode> &nodes = NodeTable();
    // Finds the first row with an equal node text. An unknown node opens nothing, and the message
    // still returns 1.
    const auto row = std::find_if(nodes.begin(), nodes.end(), [&](const CConfigNode &n) { return n.node == node; });
    if (row != nodes.end())
        OpenNodeView(row->viewClass, row->label, row->id);
    return 1;
}

bool CTVMConfigFrame::OpenNodeView(const QString &viewClass, const QString &label, int id)
{
    const ViewMaker maker = GetViewMaker(viewClass);
    if (!maker)
        return false; // its view comes with a later subsystem: nothing opens, as for a folder
    // Unsent edits are never dropped unasked: Yes sends them and the view stays.
    if (AskActiveViewToSet())
        return false;
    // The active view is closed and removed before the new tab is added.
    CloseActiveTab();
    CKORVELSEC3DTabWnd *tabs = m_rightPane ? m_rightPane->GetTabWnd() : nullptr;
    // A missing tab window or a failed AddTab returns false after the earlier view has already
    // been closed.
    if (!tabs || !tabs->AddTab(maker, label, id))
        return false;
    tabs->SetTabIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    tabs->ActivateTab(0);
    // The frame grows to the new view's preferred size before the command states are refreshed.
    FitActivePage();
    UpdateCommands();
    return true;
}

void CTVMConfigFrame::FitActivePage()
{
    QWidget *view = GetActiveTabView();
    QWidget *room = parentWidget();
    // Only a visible frame in the normal state, with a parent to fit into, is resized.
    if (!view || !room || !isVisible() || isMaximized() || isMinimized())
        return;
    const QSize wanted = view->sizeHint().expandedTo(view->minimumSizeHint());
    // Only the shortfall counts, so the frame never shrinks. A view of 300x200 that wants 400x180
    // gives 100x0.
    const QSize more = (wanted - view->size()).expandedTo(QSize(0, 0));
    if (more.width() == 0 && more.height() == 0)
        return;
    // Growth is capped by the parent: a frame of 500x400 plus 100x0 inside an 800x600 parent
    // becomes 600x400.
    const QSize size = (this->size() + more).boundedTo(room->size());
    QPoint at = pos();
    // The frame is moved back inside the parent. At x=300 with a width of 600 in an 800-wide
    // parent, x becomes min(300, 200) = 200, and it never goes below 0.
    at.setX(qMax(0, qMin(at.x(), room->width() - size.width())));
    at.setY(qMax(0, qMin(at.y(), room->height() - size.height())));
    setGeometry(QRect(at, size));
}

LRESULT CTVMConfigFrame::OnSetStatusText(int pane, const QString &text)
{
    if (pane == 0 && m_statusPane) {
        m_statusPane->setText(text);
        // repaint draws immediately instead of waiting for the event loop.
        m_statusPane->repaint();
    }
    return 1;
}

QString CTVMConfigFrame::GetStatusText(int pane) const
{
    // Only pane 0 exists; any other pane reads as empty.
    return pane == 0 && m_statusPane ? m_statusPane->text() : QString();
}

bool CTVMConfigFrame::IsCommandEnabled(int id) const
{
    if (IsDeviceCommand(id))
        return CTVMFrame::IsCommandEnabled(id);
    QWidget *view = GetActiveTabView();
    const int e = RouteViewEnabled(view, id);
    // Without a view the command's state stays as it was.
    QAction *action = CommandAction(id);
    return e < 0 ? action && action->isEnabled() : e == 1;
}

void CTVMConfigFrame::OnCommand(int id)
{
    // Checked again here, so a disabled command does nothing whoever sent it.
    if (!IsCommandEnabled(id))
        return;
    if (IsDeviceCommand(id)) {
        OnDeviceCommand(id);
    } else if (QWidget *view = GetActiveTabView()) {
        RouteViewCommand(view, id);
    }
    UpdateCommands();
}

LRESULT CTVMConfigFrame::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CONFIG_ITEM_SELECTED:
        // wParam carries the address of a QString holding the node name. A zero wParam is answered
        // with 1 and nothing happens.
        return wParam ? OnConfigItemSelected(*reinterpret_cast<const QString *>(wParam)) : 1;
    case WM_SET_STATUS_TEXT:
        // The text comes through lParam and the pane number through wParam. A zero lParam is
        // answered with 1 and nothing happens.
        return lParam ? OnSetStatusText(int(wParam), *reinterpret_cast<const QString *>(lParam)) : 1;
    default:
        return CTVMFrame::windowProc(msg, wParam, lParam);
    }
}

bool CTVMConfigFrame::event(QEvent *event)
{
    // The toolbar's fly-by help goes to this window's own status line.
    if (event->type() == QEvent::StatusTip && m_statusBar) {
        // The message is consumed here so that it does not travel on to the parent window.
        m_statusBar->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return CTVMFrame::event(event);
}

void CTVMConfigFrame::closeEvent(QCloseEvent *event)
{
    // The operator closing the window is asked about unsent edits; shutdown of the console is not.
    if (!IsAppEnding() && AskActiveViewToSet()) {
        event->ignore();
        return;
    }
    CTVMFrame::closeEvent(event);
}
