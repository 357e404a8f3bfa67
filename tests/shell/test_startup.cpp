#include "app/templates.h"
#include "comm/pelmsnmp.h"
#include "platform/dialogs.h"
#include "platform/msgpump.h"
#include "platform/unixsignals.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "support/tempdir.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearRecordedMessageBoxes();
        setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
    }
    void TearDown() override
    {
        setMessageBoxResponder({});
        CPelmSNMP::SetLoadFailureForTesting(QString());
    }
    TempDir dir;
};

TEST_F(Startup, TemplatesInOrderAndTheMainWindowMaximized)
{
    dir.write("TOVAPP.INI", "[Trace]\nTraceLevel=0\n");
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance(QString()));
    QStringList order;
    for (const DocTemplate &t : app.Templates()) {
        order << t.documentClass + "/" + t.frameClass + "/" + t.viewClass;
        EXPECT_EQ(t.resourceId, 2);
    }
    EXPECT_EQ(order, (QStringList{"CTVMDoc/CTVMFrame/CMonitor", "CConfigDoc/CSysLogFrame/CRowListView",
                                  "CTVMDoc/CRemotePingFrame/CRPingView", "CCmDoc/CModemWatchFrm/CModemWatchView",
                                  "CCmDoc/CCmConfigFrame/CCmTabListViewEx", "CTVMDoc/CTVMConfigFrame/CRouteListView",
                                  "CCabCfgDoc/CCabCfgFrame/CCabCfgMenuview", "CConfigDoc/CProEditFrame/CProEditView",
                                  "CCustomerDoc/CCustomerDetailsFrm/CCustomerDetailsView"}));
    ASSERT_NE(app.MainFrame(), nullptr);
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
    dir.write("tovapp.ini", "[Trace]\nTraceLevel=1\n");
    CTVMApp app(ConsoleTemplates(), dir.path());
    ASSERT_TRUE(app.InitInstance("-ip10.1.1.5 -rwprivate"));
    EXPECT_TRUE(QFile::exists(dir.file("TOVAPP.Log")));
    EXPECT_EQ(QFile(dir.file("TOVAPP.Log")).size(), 0);
    // The command line opens the Monitor window for the device and suppresses the splash.
    ASSERT_EQ(app.OpenRequests().size(), 1);
    EXPECT_EQ(app.OpenRequests()[0].command, 32810);
    EXPECT_EQ(app.OpenRequests()[0].address, "10.1.1.5");
    EXPECT_EQ(app.OpenRequests()[0].community, "private");
    EXPECT_FALSE(app.SplashStarted());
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

TEST_F(Startup, TheConsoleProcessEndsCleanlyOnSigterm)
{
    // The console reads its settings beside its executable: run a copy in a folder of our own.
    const QString exe = dir.file("tovapp");
    ASSERT_TRUE(QFile::copy(HEADEND_CONSOLE_BINARY, exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.write("TOVAPP.INI", "[Trace]\nTraceLevel=1\n");
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    console.setProcessEnvironment(env);
    console.start(exe, {"-ip127.0.0.1", "-rwprivate"});
    ASSERT_TRUE(console.waitForStarted(10000));
    // The log appears during start-up, after the signal handlers are in place.
    waitWithPump(30000, [&] { return QFile::exists(dir.file("TOVAPP.Log")); });
    ASSERT_TRUE(QFile::exists(dir.file("TOVAPP.Log")));
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000)) << "the console did not end";
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
}

} // namespace
