#include "shell/tvmapp.h"

#include "comm/pelmsnmp.h"
#include "comm/snmpsoc.h"
#include "comm/utility.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "shell/aboutdlg.h"
#include "shell/cmdline.h"
#include "shell/mainfrm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <sys/socket.h>
#include <unistd.h>

namespace {
CTVMApp *theApp = nullptr;

// The socket layer is there when the program may open a datagram socket.
bool socketLayerAvailable()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    ::close(s);
    return true;
}
} // namespace

CTVMApp::CTVMApp(QList<DocTemplate> templates, const QString &folder)
    : m_programFolder(folder.isEmpty() ? programFolder() : folder), m_templates(std::move(templates))
{
    if (!m_programFolder.isEmpty() && !m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
    theApp = this;
}

CTVMApp::~CTVMApp()
{
    if (m_cursorOverridden)
        QApplication::restoreOverrideCursor();
    delete m_mainFrame.data();
    if (theApp == this)
        theApp = nullptr;
}

CTVMApp *CTVMApp::instance()
{
    return theApp;
}

QString CTVMApp::ProfilePath() const
{
    return m_programFolder.isEmpty() ? QStringLiteral("TOVAPP.INI") : m_programFolder + QStringLiteral("TOVAPP.INI");
}

QString CTVMApp::LogPath() const
{
    const QString settings = ProfilePath();
    return settings.left(settings.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("Log");
}

bool CTVMApp::OpenLogFile()
{
    appState().profilePath = ProfilePath();
    if (GetTraceLevel() != 0) {
        auto log = std::make_unique<QFile>(LogPath());
        if (log->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_log = std::move(log);
            QFile *file = m_log.get();
            CSnmpSocket::SetTraceLogWriter([file](const QString &text) {
                file->write(text.toUtf8());
                file->flush();
            });
        } else
            qWarning("Warning: failed to create log file");
    }
    return true;
}

bool CTVMApp::InitInstance(const QString &commandLine)
{
    m_startResult = StartResult::Failed;
    OpenLogFile();

    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        CPelmSNMP::DisplaySNMPApiErrMessage(nullptr, nullptr);
        return false;
    }
    m_snmpLoaded = true;

    if (!socketLayerAvailable()) {
        m_startResult = StartResult::SocketLayerFailed;
        return false;
    }

    qApp->setStyleSheet(QStringLiteral("QDialog { background-color: rgb(192,192,192); color: black; }"));

    for (const DocTemplate &t : std::as_const(m_templates)) {
        if (!t.isComplete()) {
            messageBox(nullptr, loadString(6), QString(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }

    m_mainFrame = new CMainFrame();
    if (!m_mainFrame) {
        messageBox(nullptr, loadString(6), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_mainFrame->showMaximized();

    m_waitCursor = QCursor(Qt::WaitCursor);

    if (!commandLine.trimmed().isEmpty()) {
        const CommandLineDevice device = ParseCommandLine(commandLine);
        SetCurrentDevice(device.address, device.community);
        if (!device.address.isEmpty() && !device.community.isEmpty())
            OpenDeviceWindow(32810, m_deviceMode);
    } else {
        // The splash window, and after it the chassis views of the last run.
        m_splashStarted = true;
    }
    m_startResult = StartResult::Started;
    return true;
}

int CTVMApp::ExitInstance(int code)
{
    if (m_log) {
        CSnmpSocket::SetTraceLogWriter({});
        m_log->close();
        m_log.reset();
    }
    // Windows and the device model hold SNMP sessions: they go before the engine does.
    delete m_mainFrame.data();
    if (m_snmpLoaded) {
        CPelmSNMP::UnLoadWinSNMPDLL();
        m_snmpLoaded = false;
    }
    return code;
}

void CTVMApp::SetWaitCursor(bool wait)
{
    if (wait) {
        if (m_cursorOverridden)
            QApplication::changeOverrideCursor(m_waitCursor);
        else
            QApplication::setOverrideCursor(m_waitCursor);
        m_cursorOverridden = true;
    } else if (m_cursorOverridden) {
        // An arrow held as override would hide every widget's own cursor (the edits' I-beam, the
        // splitters') for the rest of the run: give each window its cursor back, an arrow by default.
        QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
}

void CTVMApp::OnAppAbout()
{
    CAboutDlg dlg(m_mainFrame);
    dlg.exec();
}

void CTVMApp::OnWebSite()
{
    QString address;
    ReadProfileString(QStringLiteral("WebSite"), QStringLiteral("Address"), address);
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty()) {
        messageBox(m_mainFrame, QStringLiteral("No web site address is set ([WebSite] Address in TOVAPP.INI)."),
                   QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        messageBox(m_mainFrame, QStringLiteral("The web site address \"%1\" is not an http or https address.").arg(address),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QDesktopServices::openUrl(url);
}

void CTVMApp::SetCurrentDevice(const QString &address, const QString &community)
{
    appState().currentDeviceIp = address;
    appState().currentCommunity = community;
}

QString CTVMApp::GetCurrentDeviceIp() const
{
    return appState().currentDeviceIp;
}

QString CTVMApp::GetCurrentCommunity() const
{
    return appState().currentCommunity;
}

void CTVMApp::OpenDeviceWindow(int command, int mode)
{
    m_openRequests.append({command, appState().currentDeviceIp, appState().currentCommunity, mode});
}
