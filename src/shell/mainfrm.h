// The console's main window: the MDI area with the device windows.
#pragma once

#include "platform/timers.h"
#include "platform/winmsg.h"

#include <QMainWindow>

class QAction;
class QMdiArea;

class CMainFrame : public QMainWindow, public MessageTarget
{
    Q_OBJECT
public:
    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    QMdiArea *mdiArea() const { return m_mdi; }
    bool IsRefreshTimerActive() const { return m_timers.isActive(kRefreshTimer); }
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // True while the console shuts down: device windows then close without a question.
    bool IsClosing() const { return m_closing; }

    // Configuration > "&Cable Tovrinhubline": the CTV configuration window of the current device.
    static constexpr int kCtvConfigurationCommand = 40158;
    bool IsCtvConfigurationEnabled() const;
    void OnCtvConfiguration();

    static constexpr unsigned kRefreshTimer = 100;
    static constexpr int kRefreshPeriodMs = 120000;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();

    QMdiArea *m_mdi = nullptr;
    bool m_closing = false;
    QAction *m_ctvConfiguration = nullptr;
    WindowTimers m_timers;
};
