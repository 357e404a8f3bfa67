// The console's main window: the MDI area with the device windows, the toolbar, the status bar,
// the "Chassis View" bar, and the console-wide commands.
#pragma once

#include "platform/timers.h"
#include "platform/workbook.h"
#include "platform/winmsg.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>

class CCMTSObject;
class CChannelObject;
class CCmtsConciseViewBar;
class CCmtsListDockBar;
class CCtvObject;
class CLQBObject;
class CMainFrame;
class CProfileObject;
class QAction;
class QDockWidget;
class QToolBar;

// Communities entered in the "Change SNMP Settings" dialog.
struct CSnmpSettingsEntry
{
    QString ctvRead;
    QString ctvReadWrite;
    QString cmRead;
    QString cmReadWrite;
};

// Windows that other parts of the console bring; src/app/ sets them. Unset, the command does
// nothing.
struct CMainFrameHooks
{
    // 32826 Reboot (10000), 32827 factory defaults (10002), 32824 software download (10001).
    std::function<void(CMainFrame *, CProfileObject *, int mode)> deviceOperation;
    std::function<void(CMainFrame *, CProfileObject *)> rfConfigurator; // 40225
    std::function<void(CMainFrame *)> ping;                             // 32909
    std::function<void(CMainFrame *)> setupWizard;                      // 32823
    // The chassis-view wizards (40222, and the first run): true when finished, with the chassis
    // (handed over to the caller) and the path to write them to.
    std::function<bool(CMainFrame *, QList<CCMTSObject *> &, QString &)> createChassisView;
    std::function<bool(CMainFrame *, QList<CCMTSObject *> &, QString &)> firstRunWizard;
    // 32813 with several views open: marks the views to close; false when cancelled.
    std::function<bool(CMainFrame *, const QList<CProfileObject *> &)> selectChassisViews;
    // 40228: false unless applied.
    std::function<bool(CMainFrame *, CSnmpSettingsEntry &)> changeSnmpSettings;
    // The syslog receiver, started with the frame.
    std::function<void(CMainFrame *)> startSyslog;
};

class CMainFrame : public QMainWindow, public MessageTarget
{
    Q_OBJECT
public:
    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    static CMainFrameHooks &Hooks();

    WorkbookArea *mdiArea() const { return m_mdi; }
    // The tabs of the open windows along the bottom of the area, and their list in the Window menu.
    WorkbookTabs *WindowTabs() const { return m_tabs; }
    CCmtsListDockBar *ChassisViewBar() const { return m_chassisBar; }
    CCmtsConciseViewBar *ConciseBar() const;
    bool IsRefreshTimerActive() const { return m_timers.isActive(kRefreshTimer); }
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // True while the console shuts down: device windows then close without a question.
    bool IsClosing() const { return m_closing; }

    // Configuration > "&Cable Tovrinhubline": the configuration window of the selected CTV.
    static constexpr int kCtvConfigurationCommand = 40158;
    bool IsCtvConfigurationEnabled() const { return IsCommandEnabled(kCtvConfigurationCommand); }
    void OnCtvConfiguration() { sendMessage(this, WM_COMMAND, kCtvConfigurationCommand, 0); }

    // The command-enabling rule.
    bool IsCommandEnabled(int id) const;
    QAction *CommandAction(int id) const { return m_actions.value(id); }
    // Re-reads the enabling rule into the menus and the toolbar.
    void UpdateCommandUI();

    bool OpenChassisView(const QString &path);
    void CloseDeviceWindows(CCtvObject *device);
    void ShowDeviceDetails(CCtvObject *device);
    void ShowCardDetails(CCtvObject *device, CLQBObject *card);
    void ShowChannelDetails(CCtvObject *device, CLQBObject *card, CChannelObject *channel);
    void HideDeviceDetails(CCtvObject *device);
    void HideCardDetails(CLQBObject *card);
    // Closes every MDI window, the active one first.
    void OnCloseAll();
    // Window > Cascade.
    void OnCascade() { m_mdi->Cascade(); }
    bool SaveLastChassisViews();

    void OnOpenChassisView();
    void OnCreateChassisView();
    void OnOpenWindow(int id);
    void OnChangeSnmpSettings();
    // A background error, shown in the status bar and written to the trace.
    void ReportBackgroundError(const QString &line);

    QString CmReadCommunity() const { return m_cmRead; }
    QString CmReadWriteCommunity() const { return m_cmReadWrite; }

    // Keys of the device windows: Alt+S sends Set (102), F6 and Shift+F6 move to the next and
    // previous pane of the active window.
    static constexpr int kSetCommand = 102;
    static constexpr int kNextPaneCommand = 57680;
    static constexpr int kPreviousPaneCommand = 57681;
    void OnAccelerator(int id);

    // The View menu's items for the frame's toolbar and status bar.
    static constexpr int kToolBarCommand = 59392;
    static constexpr int kStatusBarCommand = 59393;
    static constexpr int kExitCommand = 57665;
    static constexpr int kCascadeCommand = 57650;
    // The string that prompts for a window's entry in the Window menu.
    static constexpr int kWindowEntryPrompt = 65280;
    QAction *FrameAction(int id) const { return m_frameActions.value(id); }

    static constexpr unsigned kRefreshTimer = 100;
    static constexpr int kRefreshPeriodMs = 120000;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Command;
    static const QList<Command> &Commands();
    void buildMenus();
    void buildToolBar();
    void buildAccelerators();
    static QWidget *focusTarget(QWidget *pane);
    void RunCommand(int id);
    void ToggleBar(QWidget *bar);
    // Shows the details bar filled by `fill`, the area shrunk at once to give it its room.
    void ShowConciseBar(const std::function<void()> &fill);

    WorkbookArea *m_mdi = nullptr;
    WorkbookTabs *m_tabs = nullptr;
    bool m_closing = false;
    CCmtsListDockBar *m_chassisBar = nullptr;
    QPointer<CCmtsConciseViewBar> m_conciseBar;
    WindowTimers m_timers;
    QString m_cmRead;
    QString m_cmReadWrite;
    bool m_barWidthRestored = false;
    QMap<int, QAction *> m_actions;
    QMap<int, QAction *> m_frameActions; // Toolbar and Status Bar of the View menu
    QPointer<QToolBar> m_toolBar;
};
