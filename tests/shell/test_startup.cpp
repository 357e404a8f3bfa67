#include "app/templates.h"
#include "cmconfig/cabcfgdoc.h"
#include "comm/pelmsnmp.h"
#include "headend/monitor.h"
#include "headend/cfgviews.h"
#include "headend/rpingview.h"
#include "modems/cmconfigframe.h"
#include "modems/cmdoc.h"
#include "modems/customer.h"
#include "modems/modemwatch.h"
#include "shell/proedit.h"
#include "modems/rlistvw.h"
#include "platform/dialogs.h"
#include "platform/msgpump.h"
#include "platform/unixsignals.h"
#include "shell/chassisviewwizard.h"
#include "shell/mainfrm.h"
#include "shell/splashwnd.h"
#include "shell/tvmapp.h"
#include "support/tempdir.h"
#include "support/testports.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

// One registered template: the class names it carries and the classes it really makes.
struct TemplateRow
{
    QString names;
    const std::type_info *doc;
    const std::type_info *frame;
    const std::type_info *view;
};

template <class Doc, class Frame, class View>
TemplateRow row(const char *names)
{
    return {QString::fromLatin1(names), &typeid(Doc), &typeid(Frame), &typeid(View)};
}

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearRecordedMessageBoxes();
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
        setDialogResponder([](QDialog *) { return int(IDCANCEL); });
        settings("");
    }
    // The console's settings, its listening sockets on loopback.
    void settings(const QByteArray &text) { dir.write("TOVAPP.INI", withLoopbackSockets(text)); }
    void TearDown() override
    {
        setMessageBoxResponder({});
        setDialogResponder({});
        CPelmSNMP::SetLoadFailureForTesting(QString());
    }
    TempDir dir;
};

TEST_F(Startup, TemplatesInOrderAndTheMainWindowMaximized)
{
    settings("[Trace]\nTraceLevel=0\n");
    dir.write("customerdata", QByteArray(2, '\0')); // no customer records: the customer window opens them
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance(QString()));
    ASSERT_NE(app.MainFrame(), nullptr);
    const TemplateRow expected[] = {
        row<CTVMDoc, CTVMFrame, CMonitor>("CTVMDoc/CTVMFrame/CMonitor"),
        row<CConfigDoc, CSysLogFrame, CRowListView>("CConfigDoc/CSysLogFrame/CRowListView"),
        row<CTVMDoc, CRemotePingFrame, CRPingView>("CTVMDoc/CRemotePingFrame/CRPingView"),
        row<CCmDoc, CModemWatchFrm, CModemWatchView>("CCmDoc/CModemWatchFrm/CModemWatchView"),
        row<CCmDoc, CCmConfigFrame, CCmTabListViewEx>("CCmDoc/CCmConfigFrame/CCmTabListViewEx"),
        row<CTVMDoc, CTVMConfigFrame, CRouteListView>("CTVMDoc/CTVMConfigFrame/CRouteListView"),
        row<CCabCfgDoc, CCabCfgFrame, CCabCfgMenuview>("CCabCfgDoc/CCabCfgFrame/CCabCfgMenuview"),
        row<CConfigDoc, CProEditFrame, CProEditView>("CConfigDoc/CProEditFrame/CProEditView"),
        row<CCustomerDoc, CCustomerDetailsFrm, CCustomerDetailsView>("CCustomerDoc/CCustomerDetailsFrm/CCustomerDetailsView"),
    };
    ASSERT_EQ(app.Templates().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DocTemplate &t = app.Templates()[qsizetype(i)];
        const TemplateRow &e = expected[i];
        EXPECT_EQ(t.documentClass + "/" + t.frameClass + "/" + t.viewClass, e.names) << i;
        EXPECT_EQ(t.resourceId, 2) << i;
        // The window the template opens is made of exactly these classes.
        ChildFrame *frame = t.openWindow(app.MainFrame()->mdiArea());
        ASSERT_NE(frame, nullptr) << i;
        ASSERT_NE(frame->document(), nullptr) << i;
        ASSERT_NE(frame->widget(), nullptr) << i;
        EXPECT_TRUE(typeid(*frame->document()) == *e.doc) << i << " " << typeid(*frame->document()).name();
        EXPECT_TRUE(typeid(*frame) == *e.frame) << i << " " << typeid(*frame).name();
        // A device frame shows its first view inside its client (the configuration window's tab);
        // the editors' frames lay out their own clients around their trees.
        QWidget *view = frame->widget();
        if (auto *device = qobject_cast<CTVMFrame *>(frame))
            view = device->GetActiveView();
        if (auto *editor = dynamic_cast<CCabCfgFrame *>(frame))
            view = editor->MenuView();
        if (auto *chassisEditor = qobject_cast<CProEditFrame *>(frame))
            view = chassisEditor->View();
        ASSERT_NE(view, nullptr) << i;
        EXPECT_TRUE(typeid(*view) == *e.view) << i << " " << typeid(*view).name();
    }
    EXPECT_TRUE(app.MainFrame()->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(app.MainFrame()->windowTitle(), "Pelagon");
    EXPECT_TRUE(app.MainFrame()->IsRefreshTimerActive());
    EXPECT_TRUE(app.SplashStarted());
    EXPECT_FALSE(QFile::exists(dir.file("TOVAPP.Log")));
    EXPECT_TRUE(CPelmSNMP::IsLoaded());
    app.ExitInstance();
    EXPECT_FALSE(CPelmSNMP::IsLoaded());
}

TEST_F(Startup, TraceLevelCreatesTheLog)
{
    // The settings' file name in other letters; the syslog socket on this program's own loopback
    // address and port (one that cannot be bound would be in the log).
    ASSERT_TRUE(QFile::remove(dir.file("TOVAPP.INI")));
    dir.write("tovapp.ini", withLoopbackSockets("[Trace]\nTraceLevel=1\n"));
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance("-ip10.1.1.5 -rwprivate"));
    EXPECT_TRUE(QFile::exists(dir.file("TOVAPP.Log")));
    EXPECT_EQ(QFile(dir.file("TOVAPP.Log")).size(), 0);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("TOVAPP.Log")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The command line opens the Monitor window for the device and suppresses the splash.
    ASSERT_EQ(app.OpenRequests().size(), 1);
    EXPECT_EQ(app.OpenRequests()[0].command, 32810);
    EXPECT_EQ(app.OpenRequests()[0].address, "10.1.1.5");
    EXPECT_EQ(app.OpenRequests()[0].community, "private");
    EXPECT_FALSE(app.SplashStarted());
    app.ExitInstance();
}

TEST_F(Startup, ALogThatIsASymbolicLinkIsNotFollowed)
{
    const QString target = dir.write("elsewhere.txt", "not the console's\n");
    ASSERT_TRUE(QFile::link(target, dir.file("TOVAPP.Log")));
    settings("[Trace]\nTraceLevel=1\n");
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance("-ip"));
    EXPECT_FALSE(app.HasLogFile()); // the console runs without a log
    EXPECT_EQ(dir.read("elsewhere.txt"), "not the console's\n");
    EXPECT_EQ(QFileInfo(dir.file("TOVAPP.Log")).symLinkTarget(), target);
    app.ExitInstance();
}

// Something other than a regular file in the log's place (a FIFO nobody reads, a folder) is not
// the log: the console starts without one instead of hanging or failing.
TEST_F(Startup, ALogThatIsNoRegularFileIsLeftAlone)
{
    const QByteArray fifo = QFile::encodeName(dir.file("TOVAPP.Log"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    settings("[Trace]\nTraceLevel=1\n");
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance("-ip"));
    EXPECT_FALSE(app.HasLogFile());
    struct stat st{};
    ASSERT_EQ(::lstat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    app.ExitInstance();
}

TEST_F(Startup, CommandLineWithoutBothSwitchesOpensNothingAndShowsNoSplash)
{
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance("-ip 10.1.1.5 -rwprivate"));
    EXPECT_TRUE(app.OpenRequests().isEmpty());
    EXPECT_FALSE(app.SplashStarted());
    app.ExitInstance();
}

// A run started for one device reopens no chassis view: unless the operator opens one, the list
// of the last run's views stays for the next start.
TEST_F(Startup, ARunForOneDeviceKeepsTheLastViewsUnlessItOpensOne)
{
    const QByteArray last = "[Hosts]\nChassis00=" + dir.file("north.cvw").toUtf8() + "\n";
    const QString other = dir.write("other.cvw", "[DEPENDENCIES]\nNumberOfCMTS=0\n");
    for (const bool openView : {false, true}) {
        SCOPED_TRACE(openView);
        dir.write("LASTCVW.DAT", last);
        CTVMApp app(ConsoleTemplates(), dir.path());
        ASSERT_TRUE(app.InitInstance("-ip127.0.0.1:9 -rwprivate"));
        EXPECT_EQ(app.OpenRequests().size(), 1);
        EXPECT_TRUE(app.GetChassisViewList().isEmpty());
        if (openView) {
            ASSERT_TRUE(app.MainFrame()->OpenChassisView(other));
        }
        EXPECT_TRUE(app.MainFrame()->close());
        EXPECT_EQ(dir.read("LASTCVW.DAT"), openView ? "[Hosts]\nChassis00=" + other.toUtf8() + "\n" : last);
        app.ExitInstance();
    }
}

TEST_F(Startup, SnmpLibraryFailureShowsItsMessageAndEnds)
{
    CPelmSNMP::SetLoadFailureForTesting("The SNMP engine could not start");
    CTVMApp app(ConsoleTemplates(), dir.path());
    EXPECT_FALSE(app.InitInstance(QString()));
    EXPECT_EQ(app.MainFrame(), nullptr);
    const auto boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "The SNMP engine could not start");
}

TEST_F(Startup, SigtermClosesTheConsoleInOrder)
{
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance(QString()));
    QPointer<CMainFrame> frame = app.MainFrame();
    ASSERT_NE(app.Templates()[0].openWindow(frame->mdiArea()), nullptr);
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    bool signalled = false;
    installShutdownSignals([&](int sig) {
        signalled = sig == SIGTERM;
        frame->close();
    });
    ::kill(::getpid(), SIGTERM);
    waitWithPump(5000, [&] { return signalled; });
    ASSERT_TRUE(signalled);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->IsRefreshTimerActive());
    pumpMessages();
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    app.ExitInstance();
    EXPECT_TRUE(frame.isNull());
    EXPECT_FALSE(CPelmSNMP::IsLoaded());
}

TEST_F(Startup, WaitCursorWhileARequestIsOutThenEachWindowsOwnCursor)
{
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance("-ip"));
    for (int round = 0; round < 2; ++round) {
        app.SetWaitCursor(true);
        app.SetWaitCursor(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        app.SetWaitCursor(false);
        // Nothing left overriding: an edit field shows its I-beam again.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    app.SetWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    app.ExitInstance();
}

TEST_F(Startup, WebSiteCommandOpensOnlyAWebAddress)
{
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance("-ip"));
    const struct
    {
        QByteArray settings;
        QString says;
    } cases[] = {
        {"", "No web site address is set ([WebSite] Address in TOVAPP.INI)."},
        {"[WebSite]\nAddress=file:///etc/passwd\n",
         "The web site address \"file:///etc/passwd\" is not an http or https address."},
    };
    for (const auto &c : cases) {
        dir.write("TOVAPP.INI", c.settings);
        clearRecordedMessageBoxes();
        app.OnWebSite();
        ASSERT_EQ(recordedMessageBoxes().size(), 1);
        EXPECT_EQ(recordedMessageBoxes()[0].text, c.says);
    }
    app.ExitInstance();
}

// The console reads its settings beside its executable: a copy in a folder of our own.
// The settings beside the console hold the configuration files' shared secret and the communities:
// the build lays every file of the installation data there for its owner alone.
TEST(InstallationData, TheCopiesBesideTheConsoleAreOwnerOnly)
{
    const QDir program = QFileInfo(QStringLiteral(HEADEND_CONSOLE_BINARY)).dir();
    const QStringList names = QDir(QStringLiteral(HEADEND_DATA_DIR)).entryList(QDir::Files);
    ASSERT_TRUE(names.contains("TOVAPP.INI")) << HEADEND_DATA_DIR;
    for (const QString &name : names) {
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(program.filePath(name)).constData(), &st), 0) << name.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name.toStdString();
    }
}

QString copyOfTheConsole(const TempDir &dir)
{
    const QString exe = dir.file("tovapp");
    if (QFile::copy(HEADEND_CONSOLE_BINARY, exe))
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return exe;
}

TEST_F(Startup, TheConsoleProcessEndsCleanlyOnSigterm)
{
    const QString exe = copyOfTheConsole(dir);
    settings("[Trace]\nTraceLevel=1\n");
    // Qt reads its logging rules while it makes the application object, the slow first part of
    // start-up: a FIFO in their place holds the console there until we close our end.
    const QString rules = dir.file("rules.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(rules).constData(), 0600), 0);
    for (const bool whileQtStarts : {true, false}) {
        QFile::remove(dir.file("TOVAPP.Log"));
        QProcess console;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (whileQtStarts)
            env.insert("QT_LOGGING_CONF", rules);
        console.setProcessEnvironment(env);
        console.start(exe, {"-ip127.0.0.1", "-rwprivate"});
        ASSERT_TRUE(console.waitForStarted(10000));
        if (whileQtStarts) {
            // Our end opens once the console has opened the rules for reading.
            int fd = -1;
            waitWithPump(30000, [&] {
                if (fd < 0)
                    fd = ::open(QFile::encodeName(rules).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0;
            });
            ASSERT_GE(fd, 0) << "the console never read its logging rules";
            ::kill(pid_t(console.processId()), SIGTERM);
            ::close(fd);
        } else {
            // The log appears during start-up, after Qt has started.
            waitWithPump(30000, [&] { return QFile::exists(dir.file("TOVAPP.Log")); });
            ASSERT_TRUE(QFile::exists(dir.file("TOVAPP.Log")));
            ::kill(pid_t(console.processId()), SIGTERM);
        }
        ASSERT_TRUE(console.waitForFinished(30000)) << "the console did not end";
        EXPECT_EQ(console.exitStatus(), QProcess::NormalExit) << whileQtStarts;
        EXPECT_EQ(console.exitCode(), 0) << whileQtStarts << console.readAllStandardError().toStdString();
    }
}

TEST_F(Startup, WithoutADisplayTheConsoleSaysWhatItNeeds)
{
    const QString exe = copyOfTheConsole(dir);
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    console.setProcessEnvironment(env);
    console.start(exe, {});
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 1);
    EXPECT_TRUE(console.readAllStandardError().contains("needs a display"));
}

// The splash goes first; only then are the last views reopened, or, with none, the first-run
// wizard asked; its going by the owner's close reopens nothing.
TEST_F(Startup, ViewsOpenOnlyAfterTheSplashCloses)
{
    const QString north = dir.write("north.cvw", "[DEPENDENCIES]\nNumberOfCMTS=0\n");
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last);
        QFile::remove(dir.file("LASTCVW.DAT"));
        if (last)
            dir.write("LASTCVW.DAT", "[Hosts]\nChassis00=" + north.toUtf8() + "\n");
        QStringList wizards;
        setDialogResponder([&](QDialog *d) {
            auto *wizard = qobject_cast<CChassisViewWizard *>(d);
            wizards << (wizard ? QString::number(wizard->NewProfilePage()->GetTemplateId()) : d->windowTitle());
            return int(IDCANCEL);
        });
        CTVMApp app(ConsoleTemplates(), dir.path());
        ASSERT_TRUE(app.InitInstance(QString()));
        QPointer<CSplashWnd> splash = app.Splash();
        ASSERT_TRUE(splash);
        EXPECT_TRUE(splash->isVisible());
        EXPECT_TRUE(splash->IsTimerRunning());
        EXPECT_EQ(splash->size(), QSize(400, 240));
        pumpMessages();
        EXPECT_TRUE(app.GetChassisViewList().isEmpty());
        EXPECT_TRUE(wizards.isEmpty());
        sendMessage(splash, WM_TIMER, CSplashWnd::kTimer, 0);
        EXPECT_FALSE(splash->isVisible());
        EXPECT_TRUE(app.GetChassisViewList().isEmpty()); // from the event loop, once the window has gone
        waitWithPump(5000, [&] { return splash.isNull() && (!app.GetChassisViewList().isEmpty() || !wizards.isEmpty()); });
        EXPECT_TRUE(splash.isNull());
        EXPECT_EQ(app.GetChassisViewList().size(), last ? 1 : 0);
        EXPECT_EQ(wizards, last ? QStringList{} : QStringList{"10140"});
        app.ExitInstance();
    }
    // Closed with its owner: nothing reopened, no wizard.
    QFile::remove(dir.file("LASTCVW.DAT"));
    int dialogs = 0;
    setDialogResponder([&](QDialog *) { return ++dialogs, int(IDCANCEL); });
    {
        CTVMApp app(ConsoleTemplates(), dir.path());
        ASSERT_TRUE(app.InitInstance(QString()));
        QPointer<CSplashWnd> splash = app.Splash();
        app.MainFrame()->close();
        app.ExitInstance();
        pumpMessages();
        EXPECT_TRUE(splash.isNull());
    }
    pumpMessages();
    EXPECT_EQ(dialogs, 0);
}

} // namespace
