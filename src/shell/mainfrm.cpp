#include "shell/mainfrm.h"

#include "platform/strings.h"
#include "shell/tvmapp.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent), m_timers(this)
{
    setObjectName(QStringLiteral("TVMEDITORCLASS"));
    setWindowTitle(loadString(3));
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    statusBar();
    buildMenus();
    m_timers.setTimer(kRefreshTimer, kRefreshPeriodMs);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    QMenu *configuration = menuBar()->addMenu(QStringLiteral("&Configuration"));
    m_ctvConfiguration = configuration->addAction(QStringLiteral("&Cable Tovrinhubline"), this, [this] { OnCtvConfiguration(); });
    m_ctvConfiguration->setData(kCtvConfigurationCommand);
    connect(configuration, &QMenu::aboutToShow, this, [this] { m_ctvConfiguration->setEnabled(IsCtvConfigurationEnabled()); });
    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction *editor = tools->addAction(QStringLiteral("Config &File Editor"), this, [] {
        if (CTVMApp *app = CTVMApp::instance())
            app->OpenDeviceWindow(40199, 0);  // one editor at a time: a second request beeps and activates it
    });
    editor->setData(40199);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Web site"), this, [] {
        if (CTVMApp *app = CTVMApp::instance())
            app->OnWebSite();
    });
    help->addAction(QStringLiteral("&About Pelagon..."), this, [] {
        if (CTVMApp *app = CTVMApp::instance())
            app->OnAppAbout();
    });
}

LRESULT CMainFrame::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_TIMER && wParam == kRefreshTimer) {
        // The periodic re-poll of the device tree's chassis view comes with the device model.
        return 0;
    }
    return 0;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    m_timers.killTimer(kRefreshTimer);
    m_closing = true;
    m_mdi->closeAllSubWindows();
    m_closing = false;
    if (!m_mdi->subWindowList().isEmpty()) {
        // A window refused to close: the console stays.
        m_timers.setTimer(kRefreshTimer, kRefreshPeriodMs);
        event->ignore();
        return;
    }
    event->accept();
}

bool CMainFrame::IsCtvConfigurationEnabled() const
{
    // Until the device tree chooses devices: a current device with address and community.
    const CTVMApp *app = CTVMApp::instance();
    return app && !app->GetCurrentDeviceIp().isEmpty() && !app->GetCurrentCommunity().isEmpty();
}

void CMainFrame::OnCtvConfiguration()
{
    if (CTVMApp *app = CTVMApp::instance(); app && IsCtvConfigurationEnabled())
        app->OpenDeviceWindow(kCtvConfigurationCommand, 0);
}
