// The Ping Periodic window: the CTV's table of the pings it sends itself, as the one tab of a tab
// frame, read again at every tick of timer 2 so that the results of running entries follow.
#pragma once

#include "headend/cfgviews.h"
#include "platform/timers.h"
#include "shell/tabchildfrm.h"

class CRPingView : public CConfigTableView
{
public:
    static constexpr int kRefreshTimer = 2;

    explicit CRPingView(QWidget *parent = nullptr);
    ~CRPingView() override;

    // Starts timer 2 with [Timers] "2" (5000 ms when missing or 0).
    void OnInitialUpdate();
    bool IsRefreshTimerActive() const { return m_timers.isActive(kRefreshTimer); }
    // Timer 2: the table is walked again, unless that would throw away or stack up something:
    // no session yet, a request under way, rows the operator has not sent, a dialog or an error
    // box up.
    void OnTimer(unsigned id);
    bool IsRefreshDue();

    void OnNew() override;
    int OnDelete() override;
    void OnSnmpError(const QString &text) override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    WindowTimers m_timers{this};
    bool m_dialogUp = false;
    bool m_errorUp = false;
};

class CRemotePingFrame : public CTabFrame
{
    Q_OBJECT
public:
    using CTabFrame::CTabFrame;
    // The tab window and toolbar, then the one tab "Ping Periodic" with its view (control id
    // 100), activated: the view connects to the document's CTV and walks its table.
    bool OnCreateClient(const CCreateContext &context);
    CRPingView *GetPingView() const;
};
