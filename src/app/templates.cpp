#include "app/templates.h"

#include "cmconfig/cabcfgdoc.h"
#include "headend/configforms.h"
#include "headend/monitor.h"
#include "headend/cfgviews.h"
#include "headend/rpingview.h"
#include "modems/cmconfigframe.h"
#include "modems/cmdoc.h"
#include "modems/cmsysinfoformview.h"
#include "modems/customer.h"
#include "modems/modemwatch.h"
#include "modems/rlistvw.h"
#include "modems/signalchartview.h"
#include "operations/pingonce.h"
#include "operations/rebootdevice.h"
#include "operations/rfquickconfig.h"
#include "operations/saveall.h"
#include "operations/setupwizard.h"
#include "operations/saverest.h"
#include "operations/softwareimagedownload.h"
#include "platform/dialogs.h"
#include "shell/chassisdlgs.h"
#include "shell/chassisviewwizard.h"
#include "shell/ctvsnmpsettings.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "shell/proedit.h"
#include "shell/tvmapp.h"
#include "shell/tvmconfigfrm.h"
#include "shell/tvmdoc.h"
#include "snmpui/snmplsb.h"
#include "snmpui/snmpformview.h"
#include "snmpui/snmpovw.h"
#include "snmpui/tablelistview.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <type_traits>

namespace {
template <class Doc, class Frame, class View>
DocTemplate makeTemplate(const char *name, const char *doc, const char *frame, const char *view)
{
    DocTemplate t;
    t.resourceId = 2;
    t.name = QString::fromLatin1(name);
    t.documentClass = QString::fromLatin1(doc);
    t.frameClass = QString::fromLatin1(frame);
    t.viewClass = QString::fromLatin1(view);
    t.newDocument = [] { return new Doc(); };
    t.newFrame = [](Document *) { return new Frame(); };
    if constexpr (std::is_constructible_v<View, ChildFrame *>)
        t.newView = [](Document *, ChildFrame *f) { return new View(f); };
    else  // the frame lays out its own client around its first view
        t.newView = [](Document *, ChildFrame *f) { return static_cast<Frame *>(f)->OnCreateClient(); };
    return t;
}
// The CTV configuration window and the CM window: the frame builds the tree and the tab window,
// whose first tab is the template's view.
template <class Doc, class Frame, class View>
DocTemplate configurationTemplate(const char *name, const char *doc, const char *frame, const char *view)
{
    DocTemplate t = makeTemplate<Doc, Frame, View>(name, doc, frame, view);
    t.newView = [](Document *document, ChildFrame *f) -> QWidget * {
        auto *configFrame = static_cast<Frame *>(f);
        CCreateContext context{document, configFrame, [](QWidget *parent) -> QWidget * { return new View(parent); }};
        configFrame->OnCreateClient(context);
        return nullptr;
    };
    return t;
}
// The Ping Periodic window: the frame builds its tab window around the one view.
DocTemplate pingTemplate()
{
    DocTemplate t = makeTemplate<CTVMDoc, CRemotePingFrame, CRPingView>("Ping Periodic", "CTVMDoc", "CRemotePingFrame", "CRPingView");
    t.newView = [](Document *document, ChildFrame *f) -> QWidget * {
        auto *frame = static_cast<CRemotePingFrame *>(f);
        frame->OnCreateClient(CCreateContext{document, frame, {}});
        return nullptr;
    };
    return t;
}
// The statistics monitor: its view builds its pages and starts its refresh once it is in its frame.
DocTemplate monitorTemplate()
{
    DocTemplate t = makeTemplate<CTVMDoc, CTVMFrame, CMonitor>("Monitor", "CTVMDoc", "CTVMFrame", "CMonitor");
    t.newView = [](Document *, ChildFrame *f) -> QWidget * {
        auto *view = new CMonitor(f);
        view->OnInitialUpdate();
        return view;
    };
    return t;
}
// The chassis-view editor: the frame builds its toolbar and the tree view.
DocTemplate chassisViewEditorTemplate()
{
    DocTemplate t = makeTemplate<CConfigDoc, CProEditFrame, CProEditView>("chassis-view editor", "CConfigDoc",
                                                                          "CProEditFrame", "CProEditView");
    t.newView = [](Document *, ChildFrame *f) -> QWidget * { return static_cast<CProEditFrame *>(f)->OnCreateClient(); };
    return t;
}
// Form views and option views answer the device windows' commands through their virtual operations.
void registerViewRouters()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CTVMConfigFrame::ViewRouter forms;
    forms.command = [](QWidget *view, int id) {
        auto *form = qobject_cast<CSnmpFormView *>(view);
        return form && (form->DoCommand(id) || true);
    };
    forms.enabled = [](QWidget *view, int id) {
        auto *form = qobject_cast<CSnmpFormView *>(view);
        return form ? std::max(0, form->IsCommandEnabled(id)) : -1;
    };
    forms.askToSet = [](QWidget *view) {
        auto *form = qobject_cast<CSnmpFormView *>(view);
        return form ? int(form->AskToSet()) : -1;
    };
    CTVMConfigFrame::AddViewRouter(forms);
    CTVMConfigFrame::ViewRouter options;
    options.command = [](QWidget *view, int id) {
        auto *host = qobject_cast<CSnmpOptionView *>(view);
        return host && (host->DoCommand(id) || true);
    };
    options.enabled = [](QWidget *view, int id) {
        if (!qobject_cast<CSnmpOptionView *>(view))
            return -1;
        return int(id == 1068 || id == 102 || id == 1063 || id == 1219 || id == 1064 || id == 1066 || id == 457);
    };
    options.askToSet = [](QWidget *view) {
        auto *host = qobject_cast<CSnmpOptionView *>(view);
        return host ? int(host->AskToSet()) : -1;
    };
    CTVMConfigFrame::AddViewRouter(options);
    CTableListView::RegisterFactory();
    RegisterConfigForms();
    RegisterSignalCharts();
}
// The device windows' Save to NVRAM, Save Configuration and Restore Configuration.
void registerSaveOperations()
{
    CTVMFrame::SetSaveAllHook([](const QString &address, const QString &community, int question) {
        CSaveAll dialog(CTVMApp::instance() ? CTVMApp::instance()->MainFrame() : nullptr);
        dialog.Run(address, community, question);
    });
    CTVMFrame::SetSaveRestoreHook([](CTVMDoc *document, int mode, const QString &path) {
        CSaveRestore dialog(CTVMApp::instance() ? CTVMApp::instance()->MainFrame() : nullptr);
        dialog.DoSaveRestore(document, mode, path);
    });
}
// The main frame's Software Download (32824), Reboot (32826) and Restore Factory Defaults (32827)
// over the active chassis view.
void registerDeviceOperations()
{
    CMainFrame::Hooks().deviceOperation = [](CMainFrame *frame, CProfileObject *view, int mode) {
        if (!view)
            return;
        if (mode == CRebootDeviceDlg::kModeReboot || mode == CRebootDeviceDlg::kModeFactoryDefaults) {
            CRebootDeviceDlg dialog(frame, view);
            dialog.Run(mode);
        } else if (mode == CSoftwareImageDownloadDlg::kModeDownload) {
            CSoftwareImageDownloadDlg dialog(frame, view);
            dialog.Run(mode);
        }
    };
    // File > Setup Wizard: a finished wizard leaves the new device's chassis view open.
    CMainFrame::Hooks().setupWizard = [](CMainFrame *frame) {
        CSetupWizard wizard(frame);
        if (wizard.DoModal() == ID_WIZFINISH)
            OpenNewDeviceChassisView(frame, wizard.Welcome()->GetMode());
    };
    // Configuration > RF Configurator over the active chassis view (the command stays disabled).
    CMainFrame::Hooks().rfConfigurator = [](CMainFrame *frame, CProfileObject *view) {
        if (!view)
            return;
        CRfQuickConfigDlg dialog(frame, view);
        dialog.Run();
    };
    // Tools > Ping: modal, with no parent window.
    CMainFrame::Hooks().ping = [](CMainFrame *) {
        CPingOnceDlg dialog(nullptr);
        execDialog(&dialog);
    };
}

// The syslog socket lives with the main frame and gives each message to every open syslog list;
// with none open it is dropped.
void registerSyslog()
{
    CMainFrame::Hooks().startSyslog = [](CMainFrame *frame) {
        auto deliver = [frame](const QString &sender, const QDateTime &received, const QString &text) {
            for (QMdiSubWindow *window : frame->mdiArea()->subWindowList())
                if (auto *list = qobject_cast<CRowListView *>(window->widget()))
                    list->AddEntry(sender, received, text);
        };
        QHostAddress address;
        quint16 port = 514;
        QString error;
        if (!SyslogEndpoint(address, port, &error)) {
            frame->ReportBackgroundError(error);
            return;
        }
        auto *socket = new CListeningSocket(deliver, frame);
        if (!socket->Create(address, port)) {
            frame->ReportBackgroundError(QStringLiteral("Syslog: cannot receive on UDP port %1 of %2: %3")
                                             .arg(port)
                                             .arg(address.toString(), socket->errorString()));
            delete socket;
        }
    };
}

// The chassis-view wizards (first run and 40222), the choice of the chassis views to close, and
// "Change SNMP Settings".
bool runChassisViewWizard(CChassisViewWizard &wizard, QList<CCMTSObject *> &chassis, QString &path)
{
    QStringList open;
    if (CTVMApp *app = CTVMApp::instance())
        for (const CProfileObject *view : app->GetChassisViewList())
            open << view->GetPath();
    wizard.SetOpenChassisViews(open);
    if (wizard.DoModal() != ID_WIZFINISH)
        return false;
    chassis = wizard.TakeChassisList();
    path = wizard.GetFileName();
    return true;
}

void registerChassisViewWindows()
{
    CMainFrame::Hooks().createChassisView = [](CMainFrame *frame, QList<CCMTSObject *> &chassis, QString &path) {
        CChassisViewWizard wizard(61222, frame, 0);
        return runChassisViewWizard(wizard, chassis, path);
    };
    CMainFrame::Hooks().firstRunWizard = [](CMainFrame *frame, QList<CCMTSObject *> &chassis, QString &path) {
        CProfileWizard wizard(61222, frame, 0);
        return runChassisViewWizard(wizard, chassis, path);
    };
    CMainFrame::Hooks().selectChassisViews = [](CMainFrame *frame, const QList<CProfileObject *> &views) {
        CProfileSelectionDlg dialog(frame, views);
        return execDialog(&dialog) == IDOK;
    };
    CMainFrame::Hooks().changeSnmpSettings = [](CMainFrame *frame, CSnmpSettingsEntry &entry) {
        CCtvSnmpSettings dialog(frame, entry.ctvRead, entry.ctvReadWrite, entry.cmRead, entry.cmReadWrite);
        if (execDialog(&dialog) != IDOK)
            return false;
        entry = {dialog.GetCtvReadCommunity(), dialog.GetCtvReadWriteCommunity(), dialog.GetCmReadCommunity(),
                 dialog.GetCmReadWriteCommunity()};
        return true;
    };
}

} // namespace

QList<DocTemplate> ConsoleTemplates()
{
    registerViewRouters();
    registerSaveOperations();
    registerDeviceOperations();
    registerSyslog();
    registerChassisViewWindows();
    // The configuration windows open their nodes' views by class.
    RegisterConfigViews();
    RegisterCmViews();
    RegisterCmInfoPages();
    // The route and ARP views keep the device's interfaces, the interface views its filter files,
    // in a hidden bound list box.
    CConfigTableView::SetHiddenListAdapter(
        [](QWidget *parent, int id) -> QWidget * { return new CSnmpListBox(parent, id); },
        [](const QWidget *list) {
            QStringList rows;
            if (auto *box = dynamic_cast<const CSnmpListBox *>(list))
                for (int i = 0; i < box->GetCount(); ++i)
                    rows << box->GetText(i);
            return rows;
        });
    return {
        monitorTemplate(),
        makeTemplate<CConfigDoc, CSysLogFrame, CRowListView>("Syslog", "CConfigDoc", "CSysLogFrame", "CRowListView"),
        pingTemplate(),
        makeTemplate<CCmDoc, CModemWatchFrm, CModemWatchView>("Connected CMs Status", "CCmDoc", "CModemWatchFrm", "CModemWatchView"),
        configurationTemplate<CCmDoc, CCmConfigFrame, CCmTabListViewEx>("CM window", "CCmDoc", "CCmConfigFrame", "CCmTabListViewEx"),
        configurationTemplate<CTVMDoc, CTVMConfigFrame, CRouteListView>("CTV configuration", "CTVMDoc", "CTVMConfigFrame", "CRouteListView"),
        makeTemplate<CCabCfgDoc, CCabCfgFrame, CCabCfgMenuview>("configuration-file editor", "CCabCfgDoc", "CCabCfgFrame", "CCabCfgMenuview"),
        chassisViewEditorTemplate(),
        makeTemplate<CCustomerDoc, CCustomerDetailsFrm, CCustomerDetailsView>("customer management", "CCustomerDoc", "CCustomerDetailsFrm", "CCustomerDetailsView"),
    };
}
