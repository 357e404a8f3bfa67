// The console's entry point.
#include "app/templates.h"
#include "cmconfig/cfgsecret.h"
#include "platform/unixsignals.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {
// Without a display Qt ends the program with its platform-plugin text alone; we say what is missing.
bool displayChosen(int argc, char **argv)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (std::strcmp(arg, "-platform") == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    // Before anything slow: a SIGTERM during start-up is then an orderly close, not the default death.
    catchShutdownSignals();
    if (!displayChosen(argc, argv)) {
        std::fprintf(stderr, "The console needs a display: start it in a desktop session (DISPLAY or WAYLAND_DISPLAY "
                             "set), or set QT_QPA_PLATFORM=offscreen to run it without one.\n");
        return 1;
    }
    QApplication qapp(argc, argv);
    // The name, not a display name: the window system would add a display name to every caption,
    // and the main window's "Pelagon - [...]" would read the name twice.
    QApplication::setApplicationName(QStringLiteral("Pelagon"));

    bool closeRequested = false;
    CTVMApp app(ConsoleTemplates());
    // A signal closes the main window as the operator's close does; before there is one, it
    // ends start-up as soon as it is done.
    installShutdownSignals([&](int) {
        closeRequested = true;
        if (CMainFrame *frame = app.MainFrame())
            frame->close();
    });

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (!app.InitInstance(args.join(QLatin1Char(' ')))) {
        if (app.startResult() == CTVMApp::StartResult::SocketLayerFailed)
            std::fprintf(stderr, "The socket layer could not be started: the console cannot talk to any device.\n");
        return app.ExitInstance(1);
    }
    // The configuration-file codec signs with the configured shared secret until an editor sets one.
    use_configured_shared_secret();
    if (closeRequested && app.MainFrame())
        app.MainFrame()->close();
    const int code = closeRequested && !app.MainFrame()->isVisible() ? 0 : qapp.exec();
    return app.ExitInstance(code);
}
