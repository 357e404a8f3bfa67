/*
 * Runs the console's application object. Start-up opens the trace log, loads the SNMP library,
 * probes the socket layer, checks every template, shows the main frame, and then opens either the
 * command line's device window or the splash, which brings back the last run's chassis views once
 * it has gone. The current device lives in the shared app state, which the window opener reads;
 * the opener maps commands to templates through a fixed table and reuses a matching open window.
 * Shutdown ends pending statistics writes, detaches the log from the SNMP trace, drops the chassis
 * views and the main frame, closes the statistics database and only then unloads SNMP.
 */
#include "shell/tvmapp.h"

#include "comm/pelmsnmp.h"
#include "comm/utility.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"
#include "device/statsdb.h"
#include "platform/appstate.h"
#include "platform/atomicfile.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/statusline.h"
#include "platform/strings.h"
#include "shell/aboutdlg.h"
#include "shell/cmdline.h"
#include "shell/mainfrm.h"
#include "shell/splashwnd.h"
#include "shell/tvmdoc.h"
#include "snmpui/noticeboxes.h"
#include "snmpui/snmpsoc.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Set by the constructor and cleared by the destructor only while it still names that object, so
// instance() returns null once the application is gone.
CTVMApp *theApp = nullptr;

// The socket layer is there when the program may open a datagram socket.
bool socketLayerAvailable()
{
    // Only a probe: the socket is closed at once. A failure here makes InitInstance report
    // SocketLayerFailed.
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
    // The trailing slash lets later code append file names directly. An empty folder stays empty,
    // so those names become paths relative to the working directory.
    if (!m_programFolder.isEmpty() && !m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
    theApp = this;
}

CTVMApp::~CTVMApp()
{
    if (m_log) // ended without ExitInstance: the sessions must not write into a closed log
        CSnmpSocket::SetTraceLogWriter({});
    // This is the same order ExitInstance uses. After ExitInstance the list is already empty, so
    // the call does nothing then.
    ReleaseChassisViews();
    if (m_cursorOverridden)
        QApplication::restoreOverrideCursor();
    // The guarded pointer is null once the frame is gone, for example after ExitInstance deleted
    // it, and deleting null does nothing.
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
    // Keeps everything up to and including the last dot and appends "Log": "/opt/app/TOVAPP.INI"
    // becomes "/opt/app/TOVAPP.Log", and with no folder the result is "TOVAPP.Log".
    return settings.left(settings.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("Log");
}

bool CTVMApp::OpenLogFile()
{
    // The shared state gets the profile path whether or not tracing is on. The log opens only at a
    // nonzero trace level, and the method returns true even when opening fails.
    appState().profilePath = ProfilePath();
    if (GetTraceLevel() != 0) {
        // Not through a symbolic link planted in the program folder (it would truncate its target),
        // readable by the owner alone when made, and a regular file only: a FIFO in its place must
        // not block the start (O_NONBLOCK), nor a device take the trace.
        int fd = ::open(QFile::encodeName(LogPath()).constData(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st{};
        // Each failed check closes the descriptor and leaves -1. fstat must succeed, the file must
        // be regular, truncation discards an older log, and clearing O_NONBLOCK again makes later
        // writes block normally.
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0
                        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
            ::close(fd);
            fd = -1;
        }
        auto log = std::make_unique<QFile>(LogPath());
        // With AutoCloseHandle the QFile owns the descriptor and closes it itself. If this open
        // fails, the else branch closes the descriptor instead.
        if (fd >= 0 && log->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            m_log = std::move(log);
            QFile *file = m_log.get();
            // The writer captures the raw QFile pointer. That is why the destructor and
            // ExitInstance clear the writer before the log is released.
            CSnmpSocket::SetTraceLogWriter([file](const QString &text) {
                file->write(text.toUtf8());
                file->flush();
            });
        } else {
            if (fd >= 0)
                ::close(fd);
            qWarning("Warning: failed to create log file");
        }
    }
    return true;
}

bool CTVMApp::InitInstance(const QString &commandLine)
{
    // Set to Failed first, so every early return below leaves a failure result. Only the final
    // step sets Started.
    m_startResult = StartResult::Failed;
    // The log opens before anything else so that SNMP loading errors can already be traced.
    OpenLogFile();
    ShowSnmpNoticesInBoxes();

    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        CSnmpSocket::DisplaySNMPApiErrMessage(nullptr, nullptr);
        return false;
    }
    // Recorded so that ExitInstance unloads the library only after a successful load.
    m_snmpLoaded = true;

    if (!socketLayerAvailable()) {
        m_startResult = StartResult::SocketLayerFailed;
        return false;
    }

    promptForDisabledMenuItems();
    qApp->setStyleSheet(QStringLiteral("QDialog { background-color: rgb(192,192,192); color: black; }"));

    // A single incomplete template stops the start before any window exists.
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

    // Built once here and reused by every SetWaitCursor call.
    m_waitCursor = QCursor(Qt::WaitCursor);

    if (!commandLine.trimmed().isEmpty()) {
        const CommandLineDevice device = ParseCommandLine(commandLine);
        SetCurrentDevice(device.address, device.community);
        // The device is stored even when only one part was given. The window opens only when both
        // address and community are present; 32810 is the first row of the opener table.
        if (!device.address.isEmpty() && !device.community.isEmpty())
            OpenDeviceWindow(32810, m_deviceMode);
    } else {
        // The splash window; once it has gone, the chassis views of the last run.
        m_splashStarted = true;
        // The callback goes through instance() rather than capturing this, so it does nothing if
        // the application has already been destroyed when the splash ends.
        m_splash = new CSplashWnd(m_mainFrame, kSplashPicture, [] {
            if (CTVMApp *app = instance())
                app->RestoreChassisViews();
        });
    }
    m_startResult = StartResult::Started;
    return true;
}

CSplashWnd *CTVMApp::Splash() const
{
    return m_splash.data();
}

int CTVMApp::ExitInstance(int code)
{
    // The statistics logs still being written end first: a failure still reaches the status bar
    // and the trace.
    WaitForStatisticsWrites();
    if (m_log) {
        CSnmpSocket::SetTraceLogWriter({});
        m_log->close();
        m_log.reset();
    }
    // Windows and the device model hold SNMP sessions: they go before the engine does.
    ReleaseChassisViews();
    // A guarded pointer, so a frame that is already gone yields null here.
    delete m_mainFrame.data();
    // Whatever was handed over since is written before the file closes.
    CloseStatisticsDatabase();
    if (m_snmpLoaded) {
        // Reached only after a successful load in InitInstance; the flag is cleared so that a
        // second ExitInstance skips the unload.
        CPelmSNMP::UnLoadWinSNMPDLL();
        m_snmpLoaded = false;
    }
    return code;
}

void CTVMApp::SetWaitCursor(bool wait)
{
    if (wait) {
        // changeOverrideCursor replaces the top of the override stack instead of pushing a new
        // entry. Repeated wait calls therefore still need only one restore, and the flag tracks
        // that single entry.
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
    // In strict mode, malformed text fails isValid instead of being repaired. The empty check
    // below is what reports a missing address.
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

void CTVMApp::SetDeviceAddress(const QString &address)
{
    appState().currentDeviceIp = address;
}

void CTVMApp::SetDeviceCommunity(const QString &community)
{
    appState().currentCommunity = community;
}

void CTVMApp::SetSysObjectId(const QString &text)
{
    appState().currentSysObjectId = text;
}

void CTVMApp::SetCurrentCtv(CCtvObject *ctv)
{
    m_currentCtv = ctv;
}

CCtvObject *CTVMApp::GetCurrentCtv() const
{
    return m_currentCtv.data();
}

namespace {
struct OpenerRow
{
    int command;
    int templateIndex; // in the order the templates are registered
    bool single;       // at most one window of the kind
};

// Each row gives a command, a template index and whether that kind of window is single. A command
// missing from this table opens nothing.
constexpr OpenerRow kOpenerTable[] = {
    {32810, 0, false}, {32910, 2, false}, {32911, 1, true},  {40151, 3, false},
    {40158, 5, false}, {40189, 7, true},  {40199, 6, true},  {40208, 8, true},
};

const OpenerRow *openerRow(int command)
{
    // Linear search; the first row with the command wins.
    for (const OpenerRow &row : kOpenerTable)
        if (row.command == command)
            return &row;
    return nullptr;
}
} // namespace

QString CTVMApp::WindowTitleText(int command)
{
    const QString text = loadString(command);
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    // For "Menu\nTitle" the result is "Title". With no line break the whole string is returned,
    // and "A\nB\nC" gives "B\nC".
    return lineBreak < 0 ? text : text.mid(lineBreak + 1);
}

QString CTVMApp::ModeText(int mode)
{
    switch (mode) {
    case 1: return QStringLiteral("Telco Return");
    case 2: return QStringLiteral("Two way");
    // Any other value, including 0, reads as three way.
    default: return QStringLiteral("Three way");
    }
}

QString CTVMApp::GetCustomerDataPath() const
{
    return m_programFolder + QStringLiteral("customerdata");
}

ChildFrame *CTVMApp::OpenDeviceWindow(int command, int mode)
{
    // The request is recorded before any check, so unknown commands and opens that fail are listed
    // as well.
    m_openRequests.append({command, appState().currentDeviceIp, appState().currentCommunity, mode});
    const OpenerRow *row = openerRow(command);
    // Fails when the command has no row, when the row's index is past the registered templates, or
    // when the main frame is gone.
    if (!row || row->templateIndex >= m_templates.size() || !m_mainFrame)
        return nullptr;
    const DocTemplate &tmpl = m_templates[row->templateIndex];
    const QString address = appState().currentDeviceIp;
    const QString community = appState().currentCommunity;

    QString title = WindowTitleText(command);
    // Single kinds keep the bare title. Others add the address, the mode text of the application's
    // own device mode (not the second argument) and a fixed suffix.
    if (!row->single)
        title = QStringLiteral("%1 - %2 %3 %4").arg(title, address, ModeText(m_deviceMode), QStringLiteral("Cable Tovrinhubline"));

    WorkbookArea *area = m_mainFrame->mdiArea();
    for (QMdiSubWindow *sub : area->subWindowList()) {
        auto *frame = qobject_cast<ChildFrame *>(sub);
        // Only frames of the same template that hold a document are candidates. For a single kind
        // the first such frame matches.
        if (!frame || frame->property("docTemplate").toString() != tmpl.name || !frame->document())
            continue;
        bool match = row->single;
        if (!match) {
            const auto *doc = qobject_cast<const CTVMDoc *>(frame->document());
            // Other kinds match only a CTVMDoc with the same address and community. The same
            // device under a different community therefore gets a second window.
            match = doc && doc->GetDeviceAddress() == address && doc->GetCommunity() == community;
        }
        if (!match)
            continue;
        messageBeep();
        area->BringToFront(frame);
        return frame;
    }

    if (command == 40208 && m_customerFileToPrepare) {
        // The customer records start as a copy of the shipped sample, once per run.
        const QString data = GetCustomerDataPath();
        if (m_programFolder.isEmpty())
            messageBox(m_mainFrame, QStringLiteral("Can't get the directory containing PGN.ini!"), QString(), MB_OK);
        QFile seed(m_programFolder + QStringLiteral("cust.dat"));
        // Owner-only from the start, as every later save of the records.
        if (!QFile::exists(data) && seed.open(QIODevice::ReadOnly))
            writeFileAtomically(data, seed.readAll(), nullptr, true);
        // Cleared after the first attempt whether or not a copy was made, so a missing sample is
        // not retried during this run.
        m_customerFileToPrepare = false;
    }
    // Applied after the existing-window search, so it affects only a newly opened window.
    if (command == 40199)
        title = QStringLiteral("New File : cm.cfg");
    ChildFrame *frame = tmpl.openWindow(area);
    if (frame && frame->document())
        frame->document()->setTitle(title);
    return frame;
}

bool CTVMApp::IsDeviceOpen()
{
    if (!m_mainFrame)
        return false;
    const QString address = appState().currentDeviceIp;
    for (QMdiSubWindow *sub : m_mainFrame->mdiArea()->subWindowList()) {
        auto *frame = qobject_cast<ChildFrame *>(sub);
        const auto *doc = frame ? qobject_cast<const CTVMDoc *>(frame->document()) : nullptr;
        if (!doc || doc->GetDeviceAddress() != address)
            continue;
        // A window for the same address counts as open in any mode. Only a mode that differs from
        // the application's current one is reported to the operator.
        if (doc->GetDeviceMode() != m_deviceMode)
            messageBox(m_mainFrame, QStringLiteral("Device ") + address + QStringLiteral(" already opened!"));
        return true;
    }
    return false;
}

ChildFrame *CTVMApp::OpenCmWatchWindow()
{
    // Template 3 by position; null when fewer than four templates are registered or when there is
    // no main frame.
    return m_mainFrame && m_templates.size() > 3 ? m_templates[3].openWindow(m_mainFrame->mdiArea()) : nullptr;
}

ChildFrame *CTVMApp::OpenCmWindow()
{
    if (!m_mainFrame || m_templates.size() <= 4)
        return nullptr;
    ChildFrame *frame = m_templates[4].openWindow(m_mainFrame->mdiArea());
    if (frame && frame->document())
        frame->document()->setTitle(QStringLiteral("CM - %1 - Advanced View").arg(m_currentCm.GetIPAddress()));
    return frame;
}

ChildFrame *CTVMApp::OpenConfigFileEditor()
{
    return m_mainFrame && m_templates.size() > 6 ? m_templates[6].openWindow(m_mainFrame->mdiArea()) : nullptr;
}

QString CTVMApp::LastViewsPath() const
{
    return m_programFolder + QStringLiteral("LASTCVW.DAT");
}

void CTVMApp::ReopenLastChassisViews()
{
    if (!m_mainFrame)
        return;
    // Set before the list is read, so even an empty or unreadable list makes the close rewrite the
    // last-views file.
    m_chassisViewsInPlay = true;
    for (const QString &path : chassisfile::readLastViews(LastViewsPath())) {
        // The guarded pointer is checked again on each pass. If an earlier open destroyed the main
        // frame, the remaining paths are skipped.
        if (!m_mainFrame)
            return;
        m_mainFrame->OpenChassisView(path);
    }
}

void CTVMApp::RestoreChassisViews()
{
    ReopenLastChassisViews();
    // The first-run wizard runs only when no chassis view came back, the main frame exists and a
    // wizard hook is installed.
    if (!m_chassisViews.isEmpty() || !m_mainFrame || !CMainFrame::Hooks().firstRunWizard)
        return;
    QList<CCMTSObject *> chassis;
    QString path;
    const bool finished = CMainFrame::Hooks().firstRunWizard(m_mainFrame, chassis, path);
    const bool written = finished && WriteChassisViewFile(chassis, path);
    // The chassis objects filled by the wizard belong to this method and are deleted whether or
    // not the file was written. Only a written file is opened.
    qDeleteAll(chassis);
    if (written && m_mainFrame)
        m_mainFrame->OpenChassisView(path);
}

bool CTVMApp::WriteChassisViewFile(const QList<CCMTSObject *> &chassis, const QString &path)
{
    QString error;
    if (chassisfile::write(path, chassis, &error))
        return true;
    // The same error text goes to the trace, when one is open, and to the operator.
    Trace(QStringLiteral("File could not be opened ") + error);
    messageBox(m_mainFrame, error, QString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CTVMApp::WriteOpenChassisViews()
{
    for (CProfileObject *view : std::as_const(m_chassisViews))
        WriteChassisViewFile(view->GetCmtsList(), view->GetPath());
}

void CTVMApp::ReleaseChassisViews()
{
    // The list is copied and then cleared, so it is already empty while the views are deleted, and
    // a second call does nothing.
    const QList<CProfileObject *> views = m_chassisViews;
    m_chassisViews.clear();
    qDeleteAll(views);
}

void CTVMApp::Trace(const QString &text)
{
    if (!m_log)
        return;
    // A newline is appended and each line is flushed at once.
    m_log->write(text.toUtf8() + '\n');
    m_log->flush();
}
