/*
 * A device frame whose client is a text-only command toolbar above a tab window that takes the
 * remaining height. Device commands go to the base frame. Every other command is checked and run
 * against the tab window's active page through the shared view routers. The exit command closes
 * the frame unless that page answers the ask-to-set query with 1.
 */
#include "shell/tabchildfrm.h"

#include "platform/controls.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

CTabFrame::CTabFrame(QWidget *parent) : CTVMFrame(parent) {}

CTabFrame::~CTabFrame()
{
    delete m_tabWnd.data();
}

bool CTabFrame::OnCreateClient(const CCreateContext &)
{
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(client);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setControlId(m_toolBar, 0xE800);
    for (int id : kCommandToolBar)
        AddCommand(id, m_toolBar);
    AddCommand(457, nullptr);
    layout->addWidget(m_toolBar);
    m_tabWnd = new CKORVELSEC3DTabWnd(client);
    setControlId(m_tabWnd, 0xE900);
    layout->addWidget(m_tabWnd, 1);
    setWidget(client);
    return true;
}

QWidget *CTabFrame::GetActiveView() const
{
    return m_tabWnd ? m_tabWnd->GetActiveWindow() : nullptr;
}

bool CTabFrame::IsCommandEnabled(int id) const
{
    if (IsDeviceCommand(id))
        return CTVMFrame::IsCommandEnabled(id);
    // Without an active page the routers answer -1. Unlike the configuration frame, this turns
    // every non-device command off instead of keeping its earlier state.
    return RouteViewEnabled(GetActiveView(), id) == 1;
}

void CTabFrame::OnCommand(int id)
{
    if (!IsCommandEnabled(id))
        return;
    if (OnDeviceCommand(id))
        return;
    QWidget *view = GetActiveView();
    if (id == 457) {
        // Exit: the frame closes unless the view started setting its changed values.
        if (RouteAskToSet(view) != 1)
            close();
        return;
    }
    RouteViewCommand(view, id);
    UpdateCommands();
}
