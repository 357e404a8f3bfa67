#include "headend/rpingview.h"

#include "comm/utility.h"
#include "platform/winmsg.h"

#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyle>

namespace {
const CConfigViewInfo &pingInfo()
{
    return *FindConfigViewInfo(QStringLiteral("CRPingView"));
}
} // namespace

CRPingView::CRPingView(QWidget *parent) : CConfigTableView(parent, pingInfo()) {}

CRPingView::~CRPingView()
{
    m_timers.killAll();
}

void CRPingView::OnInitialUpdate()
{
    m_timers.setTimer(kRefreshTimer, GetTimerInterval(kRefreshTimer));
}

bool CRPingView::IsRefreshDue()
{
    // A walk starts by emptying the list: rows created, changed or ticked for deletion and not yet
    // set would be lost, and a dialog's row would find its list gone.
    return GetSocket() && !GetSocket()->IsBusy() && !m_dialogUp && !m_errorUp && !IsModified();
}

void CRPingView::OnTimer(unsigned id)
{
    if (id == kRefreshTimer && IsRefreshDue())
        GetSocket()->GetAll(false);
}

void CRPingView::OnNew()
{
    QScopedValueRollback<bool> up(m_dialogUp, true);
    CConfigTableView::OnNew();
}

int CRPingView::OnDelete()
{
    QScopedValueRollback<bool> up(m_dialogUp, true);
    return CConfigTableView::OnDelete();
}

void CRPingView::OnSnmpError(const QString &text)
{
    // One box at a time: the refresh waits until it is answered.
    const QPointer<CRPingView> self(this);
    m_errorUp = true;
    CConfigTableView::OnSnmpError(text);
    if (self)
        m_errorUp = false;
}

LRESULT CRPingView::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER) {
        OnTimer(unsigned(wParam));
        return 0;
    }
    return CConfigTableView::windowProc(msg, wParam, lParam);
}

bool CRemotePingFrame::OnCreateClient(const CCreateContext &context)
{
    if (!CTabFrame::OnCreateClient(context))
        return false;
    CKORVELSEC3DTabWnd *tabs = GetTabWnd();
    auto *view = static_cast<CRPingView *>(
        tabs->AddTab([](QWidget *parent) -> QWidget * { return new CRPingView(parent); }, QStringLiteral("Ping Periodic"), 100));
    if (!view)
        return false;
    tabs->SetTabIcon(0, QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(16, 16));
    tabs->ActivateTab(0);
    view->OnInitialUpdate();
    return true;
}

CRPingView *CRemotePingFrame::GetPingView() const
{
    return dynamic_cast<CRPingView *>(GetActiveView());
}
