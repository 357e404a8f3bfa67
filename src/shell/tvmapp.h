// The console's application object: start-up, shutdown, the templates, and the current device.
#pragma once

#include "platform/doctemplate.h"
#include "device/cmentry.h"

#include <QCursor>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class CCMTSObject;
class CCtvObject;
class CMainFrame;
class CProfileObject;
class CSplashWnd;
class ChildFrame;

class CTVMApp
{
public:
    // The templates come from the program's entry point, which sees every subsystem. The program
    // folder holds TOVAPP.INI and OID.INI; by default the folder of the executable.
    explicit CTVMApp(QList<DocTemplate> templates, const QString &programFolder = QString());
    ~CTVMApp();
    CTVMApp(const CTVMApp &) = delete;
    CTVMApp &operator=(const CTVMApp &) = delete;

    static CTVMApp *instance();

    enum class StartResult { Started, Failed, SocketLayerFailed };
    // Starts the console; the command line is the program's arguments joined by blanks.
    bool InitInstance(const QString &commandLine);
    StartResult startResult() const { return m_startResult; }
    // Closes the log and unloads the SNMP library; returns the exit code.
    int ExitInstance(int code = 0);

    bool OpenLogFile();
    QString ProfilePath() const;
    // The folder of TOVAPP.INI, with a trailing '/' (empty when unknown).
    QString ProgramFolder() const { return m_programFolder; }
    QString LogPath() const;
    bool HasLogFile() const { return m_log != nullptr; }

    CMainFrame *MainFrame() const { return m_mainFrame.data(); }
    const QList<DocTemplate> &Templates() const { return m_templates; }

    void SetWaitCursor(bool wait);
    void OnAppAbout();
    void OnWebSite();

    // The current device a new window is opened for.
    void SetCurrentDevice(const QString &address, const QString &community);
    QString GetCurrentDeviceIp() const;
    QString GetCurrentCommunity() const;
    void SetDeviceAddress(const QString &address);
    void SetDeviceCommunity(const QString &community);
    void SetSysObjectId(const QString &text);
    int GetDeviceMode() const { return m_deviceMode; }
    void SetDeviceMode(int mode) { m_deviceMode = mode; }
    void SetDeviceType(int mode) { m_deviceMode = mode; }
    int GetUpstreamIndex() const { return m_upstreamIndex; }
    void SetUpstreamIndex(int index) { m_upstreamIndex = index; }
    // The device object of the current device; not owned, null once it is released.
    void SetCurrentCtv(CCtvObject *ctv);
    CCtvObject *GetCurrentCtv() const;
    // The cable modem a new CM window is for (a copy); its document copies it in turn.
    void SetCurrentCm(const CCmEntry &cm) { m_currentCm = cm; }
    const CCmEntry *GetCurrentCm() const { return &m_currentCm; }

    // Window opener: opens the window of a command for the current device, or brings the one
    // already open to the front (with a beep). The second argument is ignored. The frame opened
    // or brought forward; null when the command has no window.
    struct OpenRequest
    {
        int command = 0;
        QString address;
        QString community;
        int mode = 0;
    };
    ChildFrame *OpenDeviceWindow(int command, int unused = 0);
    const QList<OpenRequest> &OpenRequests() const { return m_openRequests; }
    // The title text of a command's window: its string after the first line break.
    static QString WindowTitleText(int command);
    // Mode text of a device mode: 1 "Telco Return", 2 "Two way", otherwise "Three way".
    static QString ModeText(int mode);
    // The program folder followed by "customerdata".
    QString GetCustomerDataPath() const;
    // A window of any template for the current address (a different mode is reported).
    bool IsDeviceOpen();
    ChildFrame *OpenCmWatchWindow();
    // A new CM window of the current cable modem (one per call), titled
    // "CM - <address> - Advanced View"; null when it cannot be made.
    ChildFrame *OpenCmWindow();
    ChildFrame *OpenConfigFileEditor();
    bool SplashStarted() const { return m_splashStarted; }
    // The splash window while it shows; null before and after.
    CSplashWnd *Splash() const;
    static constexpr int kSplashPicture = 350;

    // Chassis views: the open ones in opening order (owned), the reopening of the last run's
    // views, and the writer of a chassis-view file (failures reported, the old file kept).
    QList<CProfileObject *> &GetChassisViewList() { return m_chassisViews; }
    void RestoreChassisViews();
    void ReopenLastChassisViews();
    bool WriteChassisViewFile(const QList<CCMTSObject *> &chassis, const QString &path);
    QString LastViewsPath() const;
    // The run reopened the last views or opened one: only then does the close rewrite LASTCVW.DAT,
    // so a run for one device leaves the list of the last views for the next start.
    bool ChassisViewsInPlay() const { return m_chassisViewsInPlay; }
    void SetChassisViewsInPlay() { m_chassisViewsInPlay = true; }
    // At the close: every open view's file is written, then the model goes (before the SNMP
    // library does).
    void WriteOpenChassisViews();
    void ReleaseChassisViews();
    // A line of the trace log, when one is open.
    void Trace(const QString &text);

private:
    QString m_programFolder;
    std::unique_ptr<QFile> m_log;
    int m_upstreamIndex = -1;
    int m_deviceMode = 0;
    QList<DocTemplate> m_templates;
    QPointer<CMainFrame> m_mainFrame;
    QCursor m_waitCursor;
    bool m_cursorOverridden = false;
    bool m_snmpLoaded = false;
    bool m_splashStarted = false;
    QPointer<CSplashWnd> m_splash;
    StartResult m_startResult = StartResult::Failed;
    QList<OpenRequest> m_openRequests;
    QPointer<CCtvObject> m_currentCtv;
    CCmEntry m_currentCm;
    bool m_customerFileToPrepare = true;
    QList<CProfileObject *> m_chassisViews;
    bool m_chassisViewsInPlay = false;
};
