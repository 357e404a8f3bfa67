// The setup wizard: from a CTV out of the box to a configured device the console knows. It asks for
// the configuration mode, finds and addresses the device, sets its global identity, its default
// gateway, its cable IP networks and, by mode, its service providers and KVT connections, and at
// Finish saves the configuration into the device's non-volatile memory.
#pragma once

#include "operations/autodiscovery.h"
#include "platform/timers.h"
#include "snmpui/snmpopg.h"
#include "snmpui/wizardsheet.h"

#include <QPointer>
#include <memory>

class CMainFrame;
class QEventLoop;
class QListWidget;
class CSnmpDialog;

// The private message the discovery page posts to itself once its find is out.
constexpr UINT WM_DISCOVERY_STARTED = WM_USER + 105;
// ... and when its list of devices is full.
constexpr UINT WM_DISCOVERY_FULL = WM_USER + 106;

// Configuration modes of the welcome page.
constexpr int kModeTelcoReturn = 1;
constexpr int kModeTwoWay = 2;
constexpr int kModeThreeWay = 3;

class CSetupWizard;

// A page of the setup wizard: an SNMP option page that talks to the application's current device.
// A page whose caption names no settings section binds nothing and makes no session.
class CSetupPage : public CSnmpOptionPage
{
    Q_OBJECT
public:
    CSetupPage(int templateId, const QString &caption, CSnmpDialog *rowEditor = nullptr);

    bool OnInitDialog() override;
    // Sets the changed values and waits for their answer; false after a time-out or an error.
    bool SetAndWait();
    // Finish of the last page: the set answered, then "Save to NVRAM".
    bool OnWizardFinish() override;

    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

protected:
    void SetButtons(int flags);
    CSetupWizard *Wizard() const;
    // Next: the changed values are set, the wizard goes on.
    int SetThenNext();

private:
    QEventLoop *m_wait = nullptr;
    bool m_failed = false;
};

class CSetupWelcomePage : public CSetupPage
{
    Q_OBJECT
public:
    CSetupWelcomePage();
    int GetMode() const { return m_mode; }
    bool OnSetActive() override;
    int OnWizardNext() override;

private:
    void Choose(int mode);
    int m_mode = kModeTwoWay;
};

// "New Device Configuration": lists the devices that answer a find by MAC address and gives the one
// chosen its address, netmask and community.
class CSetupNewDevicePage : public CSetupPage, public CDiscoveryObserver
{
    Q_OBJECT
public:
    static constexpr int kTimerId = 4;

    CSetupNewDevicePage();
    ~CSetupNewDevicePage() override;

    CAutoDiscovery &Discovery() { return m_discovery; }
    QListWidget *DeviceList() const;
    bool OnSetActive() override;
    bool OnFillPage() override;
    int OnWizardNext() override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void OnDeviceFound(const QString &macText) override;
    void OnAssignConfirmed() override;
    void OnListFull() override;

private:
    void OnTimer();
    enum class Outcome { Confirmed, TimedOut, Cancelled };
    // Waits for the assign's echo, bounded by timer 4, or until the wizard closes.
    Outcome WaitForConfirmation();
    QString Text(int id) const;

    CAutoDiscovery m_discovery;
    WindowTimers m_timers;
    bool m_timerRunning = false;
    QEventLoop *m_wait = nullptr;
};

class CSetupGlobalPage : public CSetupPage
{
    Q_OBJECT
public:
    CSetupGlobalPage();
    bool OnSetActive() override;
    int OnWizardNext() override { return SetThenNext(); }
};

// "IP Routes": the default gateway of the device, through its Ethernet interface.
class CSetupGatewayPage : public CSetupPage
{
    Q_OBJECT
public:
    CSetupGatewayPage();
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnSnmpValue(int controlId, QString &value) override;
    int OnWizardNext() override;
};

class CSetupCableNetworkPage : public CSetupPage
{
    Q_OBJECT
public:
    explicit CSetupCableNetworkPage(CSnmpDialog *rowEditor);
    bool OnSetActive() override;
    bool OnSnmpValue(int controlId, QString &value) override;
    int OnWizardNext() override { return SetThenNext(); }
};

class CSetupServiceProviderPage : public CSetupPage
{
    Q_OBJECT
public:
    explicit CSetupServiceProviderPage(CSnmpDialog *rowEditor);
    bool OnSetActive() override;
    bool OnSnmpValue(int controlId, QString &value) override;
    int OnWizardNext() override { return SetThenNext(); }
};

class CSetupKvtPage : public CSetupPage
{
    Q_OBJECT
public:
    explicit CSetupKvtPage(CSnmpDialog *rowEditor);
    bool OnSetActive() override;
};

class CSetupWizard : public CWizardSheet
{
    Q_OBJECT
public:
    explicit CSetupWizard(QWidget *parent = nullptr);
    ~CSetupWizard() override;

    // Pages 2 to 7 anew, in their order: a page shown again starts afresh.
    void RestorePages();
    void RemoveServiceProviderPage();
    void RemoveKvtPage();

    // What Finish runs after the last page's set: "Save to NVRAM" for the current device.
    static void RunSave();

    CSetupWelcomePage *Welcome() const { return m_welcome; }

private:
    void Remove(QPointer<COptionPage> &page);

    CSetupWelcomePage *m_welcome = nullptr;
    QPointer<COptionPage> m_pages[6];
    std::unique_ptr<CSnmpDialog> m_cableEditor;
    std::unique_ptr<CSnmpDialog> m_providerEditor;
    std::unique_ptr<CSnmpDialog> m_kvtEditor;
};

// After a finished setup wizard: the chassis view "CMTS- <address>.cvw" of the program folder with
// the current device as its one CTV, its device type the wizard's mode, written (an existing file
// only when the operator agrees; never a file open as a chassis view) and opened. False when
// nothing was opened.
bool OpenNewDeviceChassisView(CMainFrame *frame, int mode);
