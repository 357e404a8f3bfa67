/*
 * Builds the console's main window from a static command table: each entry gives a menu place, a
 * text, an enabling rule and a runner, and the menus, toolbar buttons and enabling checks all read
 * that one table. A menu click sends WM_COMMAND to the frame, whose windowProc tests
 * IsCommandEnabled before RunCommand runs the entry, and UpdateCommandUI then re-reads every rule
 * into the actions. Windows owned by other parts of the console arrive through the process-wide
 * Hooks struct, and an unset hook makes its command do nothing. A two-minute window timer, also
 * delivered through windowProc, refreshes the chassis bar, and closeEvent closes every device
 * window before saving the open chassis views.
 */
#include "shell/mainfrm.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "platform/pictures.h"
#include "platform/statusline.h"
#include "platform/strings.h"
#include "device/cmentry.h"
#include "shell/cmtslistdockbar.h"
#include "device/cmtsobject.h"
#include "shell/cmtstreeview.h"
#include "shell/conciseviewbar.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/profileobject.h"
#include "shell/tvmapp.h"
#include "shell/tvmdoc.h"
#include "snmpui/uiseams.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// How IsCommandEnabled decides: Always is true, ViewOpen needs at least one chassis view in the
// app, CtvSelected and CtvCanBeCurrent ask the chassis bar, Never is false.
enum Rule { Always, ViewOpen, CtvSelected, CtvCanBeCurrent, Never };

// Callers here test the result before using it, so the frame still builds and runs without an
// application object.
CTVMApp *app()
{
    return CTVMApp::instance();
}

} // namespace

// One command of the frame: where it shows, when it is enabled, what it does. New commands are
// one line of the table below.
struct CMainFrame::Command
{
    // Also the WM_COMMAND parameter and the key of m_actions; 0 marks a separator entry.
    int id;
    // Null keeps the command out of the menus: it can then only arrive as a message, as 40151,
    // 40137 and 40228 do.
    const char *menu;
    // Null with a menu set adds a separator instead of an item.
    const char *text;
    Rule rule;
    // Empty leaves the command disabled whatever its rule, because both IsCommandEnabled and
    // RunCommand skip entries without a runner, as for 40231 and 40232.
    std::function<void(CMainFrame *)> run;
};

const QList<CMainFrame::Command> &CMainFrame::Commands()
{
    // Builds a runner that hands the active chassis view and the mode to the deviceOperation hook;
    // Reboot, for example, passes 10000.
    auto operation = [](int mode) {
        return [mode](CMainFrame *f) {
            if (Hooks().deviceOperation)
                Hooks().deviceOperation(f, f->m_chassisBar->GetActiveChassisView(), mode);
        };
    };
    // Builds a runner that forwards the same id to OnOpenWindow, so the window opened is chosen by
    // the command number.
    auto open = [](int id) { return [id](CMainFrame *f) { f->OnOpenWindow(id); }; };
    // Built once on the first call; the runners take the frame as an argument, so the one table
    // serves every frame. The order of entries is the order of items within each menu.
    static const QList<Command> commands = {
        {32812, "&File", "&Open Chassis View", Always, [](CMainFrame *f) { f->OnOpenChassisView(); }},
        {32813, "&File", "&Close Chasssis View", ViewOpen, [](CMainFrame *f) { f->m_chassisBar->CloseChassisView(); }},
        {40222, "&File", "C&reate Chassis View", Always, [](CMainFrame *f) { f->OnCreateChassisView(); }},
        {0, "&File", nullptr, Always, {}},
        {40231, "&File", "Capture &Preferences", Never, {}},
        {40232, "&File", "&Timer Preferences", Never, {}},
        {32824, "&File", "Software &Download", ViewOpen, operation(10001)},
        {32823, "&File", "Setup &Wizard", Always,
         [](CMainFrame *f) {
             if (Hooks().setupWizard)
                 Hooks().setupWizard(f);
         }},
        {40158, "&Configuration", "&Cable Tovrinhubline", CtvCanBeCurrent, open(40158)},
        {40225, "&Configuration", "&RF Configurator", Never,
         [](CMainFrame *f) {
             if (Hooks().rfConfigurator)
                 Hooks().rfConfigurator(f, f->m_chassisBar->GetActiveChassisView());
         }},
        {32826, "Co&mmands", "&Reboot", ViewOpen, operation(10000)},
        {32827, "Co&mmands", "Restore &Factory Defaults", ViewOpen, operation(10002)},
        {32909, "&Tools", "&Ping", Always,
         [](CMainFrame *f) {
             if (Hooks().ping)
                 Hooks().ping(f);
         }},
        {32911, "&Tools", "&Syslog", Always, open(32911)},
        {40189, "&Tools", "Chassis &View Editor", Always, open(40189)},
        {40199, "&Tools", "Config &File Editor", Always, open(40199)},
        {40208, "&Tools", "&Customer Management", Always, open(40208)},
        {40204, "&View", "&Chassis View", Always, [](CMainFrame *f) { f->ToggleBar(f->m_chassisBar); }},
        {40233, "&View", "C&oncise Details", Always, [](CMainFrame *f) { f->ToggleBar(f->m_conciseBar); }},
        {32811, "&Window", "Close Al&l", Never, [](CMainFrame *f) { f->OnCloseAll(); }},
        {40151, nullptr, nullptr, ViewOpen, open(40151)},
        {40137, nullptr, nullptr, ViewOpen, [](CMainFrame *f) { f->m_chassisBar->RefreshView(); }},
        {40228, nullptr, nullptr, CtvSelected, [](CMainFrame *f) { f->OnChangeSnmpSettings(); }},
    };
    return commands;
}

CMainFrameHooks &CMainFrame::Hooks()
{
    // A function-local static: one set of hooks for the whole process, created on first use.
    static CMainFrameHooks hooks;
    return hooks;
}

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent), m_timers(this)
{
    setObjectName(QStringLiteral("TVMEDITORCLASS"));
    setWindowTitle(loadString(3));
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The area takes all spare height through stretch 1; the tabs below it keep only their own
    // height.
    m_mdi = new WorkbookArea(client);
    m_tabs = new WorkbookTabs(m_mdi, client);
    layout->addWidget(m_mdi, 1);
    layout->addWidget(m_tabs);
    setCentralWidget(client);
    // Windows closed by the console's own ending ask nothing.
    SetAppEndingQuery([frame = QPointer<CMainFrame>(this)] { return frame && frame->IsClosing(); });
    CCmEntry defaults;
    m_cmRead = defaults.GetReadCommunity();
    m_cmReadWrite = defaults.GetReadCommunity();

    // However long a report, the status line shows what fits and the whole in its tool tip.
    followMessageInToolTip(statusBar());
    // Starts at the default width; showEvent later gives it the width saved at the last close.
    m_chassisBar = new CCmtsListDockBar(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_chassisBar);
    resizeDocks({m_chassisBar}, {CCmtsListDockBar::kDefaultWidth}, Qt::Horizontal);
    // The CtvSelected and CtvCanBeCurrent rules depend on the bar's selection, so every pane
    // change re-reads the enabling.
    connect(m_chassisBar, &CCmtsListDockBar::activePaneChanged, this, &CMainFrame::UpdateCommandUI);
    // Queued: a closing window is hidden by the time the menus follow.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &CMainFrame::UpdateCommandUI, Qt::QueuedConnection);
    m_conciseBar = new CCmtsConciseViewBar(this);
    m_conciseBar->setAllowedAreas(Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, m_conciseBar);
    m_conciseBar->hide(); // shown by the device tree's choices and by its View command
    buildMenus();
    buildToolBar();
    buildAccelerators();
    // The reporter is shared by all collectors and captures this frame; the destructor resets it.
    CDataCollectionMgr::SetErrorReporter([this](const QString &line) { ReportBackgroundError(line); });
    if (Hooks().startSyslog)
        Hooks().startSyslog(this);
    // Sets the first enabled state before any menu opens or any timer tick arrives.
    UpdateCommandUI();
    // Every 120000 ms, two minutes, a WM_TIMER reaches windowProc and refreshes the chassis bar.
    m_timers.setTimer(kRefreshTimer, kRefreshPeriodMs);
}

CMainFrame::~CMainFrame()
{
    // The bars go after this object's part of the frame: they must not call it any more.
    disconnect(m_chassisBar, nullptr, this, nullptr);
    // Both the reporter and the ending query capture this frame; emptying them keeps later calls
    // from reaching it.
    CDataCollectionMgr::SetErrorReporter({});
    SetAppEndingQuery({});
}

CCmtsConciseViewBar *CMainFrame::ConciseBar() const
{
    // Null once the bar has been destroyed, since the member is a QPointer.
    return m_conciseBar.data();
}

void CMainFrame::buildMenus()
{
    QMap<QString, QMenu *> menus;
    // Finds or creates the menu for a title, so entries that name the same menu share one QMenu.
    auto menuFor = [this, &menus](const char *title) {
        const QString name = QString::fromLatin1(title);
        if (!menus.contains(name))
            menus.insert(name, menuBar()->addMenu(name));
        return menus.value(name);
    };
    // Creating the six menus first fixes their order on the menu bar, whatever order the table
    // first names them in.
    for (const char *title : {"&File", "&Configuration", "Co&mmands", "&Tools", "&View", "&Window"})
        menuFor(title);
    for (const Command &c : Commands()) {
        if (!c.menu)
            continue;
        QMenu *menu = menuFor(c.menu);
        if (!c.text) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromLatin1(c.text));
        const int id = c.id;
        action->setData(id);
        // The toolbar's commands show their picture on the button and beside the menu item.
        const QPixmap picture = loadPicture(id);
        if (!picture.isNull()) {
            action->setIcon(QIcon(picture));
            action->setIconVisibleInMenu(true);
        }
        // A command's string: the status-bar prompt, then after a line break the button's tip.
        action->setStatusTip(commandPrompt(id));
        action->setToolTip(commandTip(id));
        // The item does not run its command itself: the message goes through windowProc, which
        // applies the same enabling rule as every other route.
        connect(action, &QAction::triggered, this, [this, id] { sendMessage(this, WM_COMMAND, WPARAM(id), 0); });
        m_actions.insert(id, action);
        // Chassis View and Concise Details carry a check mark, set from their bars' visibility in
        // UpdateCommandUI.
        if (id == 40204 || id == 40233)
            action->setCheckable(true);
    }
    // The class library's own commands, with their prompts.
    auto prompted = [](QAction *action, int id) {
        action->setData(id);
        action->setStatusTip(commandPrompt(id));
        return action;
    };
    QMenu *file = menuFor("&File");
    file->addSeparator();
    prompted(file->addAction(QStringLiteral("E&xit"), this, &QWidget::close), kExitCommand);
    QMenu *window = menuFor("&Window");
    auto *cascade = prompted(new QAction(QStringLiteral("&Cascade"), window), kCascadeCommand);
    // Cascade goes ahead of Close All (32811) in the Window menu.
    window->insertAction(m_actions.value(32811), cascade);
    connect(cascade, &QAction::triggered, this, &CMainFrame::OnCascade);
    new WorkbookWindowList(m_mdi, window, commandPrompt(kWindowEntryPrompt));
    // The frame's own bars, shown and hidden from the View menu, ahead of the two dock bars.
    QMenu *view = menuFor("&View");
    // Inserted before Chassis View (40204), so the View menu reads Toolbar, Status Bar, Chassis
    // View, Concise Details.
    for (const auto &[id, text] : {std::pair{kToolBarCommand, "&Toolbar"}, std::pair{kStatusBarCommand, "&Status Bar"}}) {
        auto *action = prompted(new QAction(QString::fromLatin1(text), view), id);
        action->setCheckable(true);
        view->insertAction(m_actions.value(40204), action);
        connect(action, &QAction::triggered, this, [this, id] {
            // These toggle directly rather than through WM_COMMAND, so the check marks are
            // refreshed here by hand.
            ToggleBar(id == kToolBarCommand ? static_cast<QWidget *>(m_toolBar) : statusBar());
            UpdateCommandUI();
        });
        m_frameActions.insert(id, action);
    }
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    // There is no help file to show: the two help items stay in their place, disabled.
    prompted(help->addAction(QStringLiteral("&Contents\tF1")), 57669)->setEnabled(false);
    prompted(help->addAction(QStringLiteral("&Search for Help on ...")), 57667)->setEnabled(false);
    prompted(help->addAction(QStringLiteral("Web site"), this,
                             [] {
                                 if (CTVMApp *a = app())
                                     a->OnWebSite();
                             }),
             40121);
    help->addSeparator();
    prompted(help->addAction(QStringLiteral("&About Pelagon..."), this,
                             [] {
                                 if (CTVMApp *a = app())
                                     a->OnAppAbout();
                             }),
             57664);
    // Every table menu re-reads its rules just before it opens; Help was added without menuFor, is
    // not in the map and keeps its fixed state.
    for (QMenu *menu : std::as_const(menus))
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::buildToolBar()
{
    // The buttons below reuse the menu actions, so a button and its menu item share one enabled
    // state, icon and tip.
    QToolBar *bar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar = bar;
    bar->setObjectName(QStringLiteral("MainToolBar"));
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // 0 stands for a separator between button groups.
    for (int id : {32812, 32813, 0, 32824, 32826, 40189, 0, 40199, 40208}) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(m_actions.value(id));
    }
}

// Keys that are not in any menu; they call OnAccelerator directly and pass no enabling rule.
void CMainFrame::buildAccelerators()
{
    const struct
    {
        QKeySequence keys;
        int id;
    } keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_S), kSetCommand},
        {QKeySequence(Qt::Key_F6), kNextPaneCommand},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), kPreviousPaneCommand},
    };
    for (const auto &key : keys) {
        auto *action = new QAction(this);
        action->setShortcut(key.keys);
        // Active anywhere in the frame's window, the device windows inside the area included.
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = key.id;
        connect(action, &QAction::triggered, this, [this, id] { OnAccelerator(id); });
        addAction(action);
    }
}

// The device windows' keys act on the active window; without one they do nothing.
void CMainFrame::OnAccelerator(int id)
{
    QMdiSubWindow *window = m_mdi->activeSubWindow();
    if (!window)
        return;
    // Set is passed only to a window that is a CTVMFrame; any other active window ignores the key.
    if (id == kSetCommand) {
        if (auto *frame = qobject_cast<CTVMFrame *>(window))
            frame->OnCommand(id);
        return;
    }
    // The next or previous pane of the window's splitter takes the focus; a window without
    // panes keeps it.
    auto *splitter = window->findChild<QSplitter *>();
    if (!splitter || splitter->count() < 2)
        return;
    const QWidget *focus = QApplication::focusWidget();
    // Index of the pane that holds the focus, or -1 when the focus lies outside the splitter.
    int at = -1;
    for (int i = 0; i < splitter->count() && at < 0; ++i) {
        if (focus && splitter->widget(i)->isAncestorOf(focus))
            at = i;
    }
    // With 3 panes and the focus in pane 2, next tries (2+1+3)%3 = 0 and previous tries (2-1+3)%3
    // = 1; adding the count keeps pane 0's previous, (0-1+3)%3 = 2, non-negative. With no pane
    // focused the walk starts from pane 0.
    const int step = id == kNextPaneCommand ? 1 : -1;
    // Up to count tries: panes that give no focus target are skipped, and the last try returns to
    // the starting pane itself.
    for (int n = 1; n <= splitter->count(); ++n) {
        QWidget *pane = splitter->widget(((at < 0 ? 0 : at) + step * n + splitter->count()) % splitter->count());
        if (QWidget *target = focusTarget(pane)) {
            target->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

// The pane itself when it takes the focus, else its first visible child that does.
QWidget *CMainFrame::focusTarget(QWidget *pane)
{
    if (!pane || !pane->isVisible() || !pane->isEnabled())
        return nullptr;
    // The TabFocus bit is set for both tab and strong focus policies, so a pane reached only by
    // clicking is not chosen.
    if (pane->focusPolicy() & Qt::TabFocus)
        return pane;
    for (QWidget *child : pane->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisible() && child->isEnabled())
            return child;
    }
    return nullptr;
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    // Computed once before the table walk; the app is asked for its list of chassis views, and
    // with no app ViewOpen counts as closed.
    CTVMApp *a = app();
    const bool viewOpen = a && !a->GetChassisViewList().isEmpty();
    // The first entry with this id and a runner decides; an unknown id or one without a runner is
    // disabled.
    for (const Command &c : Commands()) {
        if (c.id != id || !c.run)
            continue;
        switch (c.rule) {
        case Always:
            return true;
        case ViewOpen:
            return viewOpen;
        case CtvSelected:
            return m_chassisBar->IsCtvSelected();
        case CtvCanBeCurrent: {
            // Only a CTV that becomes the current device opens: never the previous device's window.
            const CCtvObject *ctv = m_chassisBar->GetSelectedCtv();
            return ctv && !ctv->GetMasterSlot().isEmpty();
        }
        case Never:
            return false;
        }
    }
    return false;
}

void CMainFrame::UpdateCommandUI()
{
    // Every table action follows its rule, the toolbar buttons with it since they share the
    // actions.
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it)
        it.value()->setEnabled(IsCommandEnabled(it.key()));
    if (QAction *a = m_actions.value(40204))
        a->setChecked(m_chassisBar->isVisible());
    if (QAction *a = m_actions.value(40233))
        a->setChecked(m_conciseBar && m_conciseBar->isVisible());
    // isHidden, unlike isVisible, is false for a bar never hidden explicitly even before the frame
    // is shown, so the first call at construction already checks these two.
    if (QAction *a = m_frameActions.value(kToolBarCommand))
        a->setChecked(m_toolBar && !m_toolBar->isHidden());
    if (QAction *a = m_frameActions.value(kStatusBarCommand))
        a->setChecked(!statusBar()->isHidden());
    // The Window menu belongs to the menu shown while a device window is open.
    if (QAction *close = m_actions.value(32811)) {
        bool windowOpen = false;
        for (const QMdiSubWindow *w : m_mdi->subWindowList())
            windowOpen = windowOpen || !w->isHidden();
        for (QObject *o : close->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(o))
                menu->menuAction()->setVisible(windowOpen);
        }
    }
}

// Runs the first matching entry, then re-reads every rule, since a command may open or close views
// or windows.
void CMainFrame::RunCommand(int id)
{
    for (const Command &c : Commands()) {
        if (c.id == id && c.run) {
            c.run(this);
            break;
        }
    }
    UpdateCommandUI();
}

LRESULT CMainFrame::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    // Only the refresh timer's id acts; other timers and messages are ignored and return 0.
    if (msg == WM_TIMER && wParam == kRefreshTimer) {
        m_chassisBar->RefreshView();
        return 0;
    }
    if (msg == WM_COMMAND) {
        // A command that reaches the frame as a message passes the same rule as a menu item.
        const int id = int(wParam);
        // A disabled command is dropped without a word: OnCtvConfiguration, for example, does
        // nothing unless a CTV with a master slot is selected.
        if (IsCommandEnabled(id))
            RunCommand(id);
        return 0;
    }
    return 0;
}

void CMainFrame::ToggleBar(QWidget *bar)
{
    // Null is allowed because the toolbar is held in a QPointer and may be gone.
    if (bar)
        bar->setVisible(!bar->isVisible());
}

bool CMainFrame::OpenChassisView(const QString &path)
{
    // Only a path the bar accepted marks the views as in play, which SaveLastChassisViews later
    // needs before it writes anything.
    const bool opened = m_chassisBar->AddChassisView(path);
    if (opened && app())
        app()->SetChassisViewsInPlay();
    UpdateCommandUI();
    return opened;
}

void CMainFrame::OnOpenChassisView()
{
    FileDialogCall call;
    call.title = QStringLiteral("Open");
    // Starts in the folder of the profile path; a cancelled dialog gives an empty path and opens
    // nothing.
    call.directory = app() ? QFileInfo(app()->ProfilePath()).absolutePath() : QString();
    call.filter = QStringLiteral("Chassis Views(*.cvw);;All Files(*.*)");
    const QString path = fileDialog(this, call);
    if (!path.isEmpty())
        OpenChassisView(path);
}

void CMainFrame::OnCreateChassisView()
{
    if (!Hooks().createChassisView)
        return;
    QList<CCMTSObject *> chassis;
    QString path;
    // The hook fills the list with chassis it hands over to this frame.
    const bool finished = Hooks().createChassisView(this, chassis, path);
    const bool written = finished && app() && app()->WriteChassisViewFile(chassis, path);
    // Deleted whether or not the file was written: the view is opened again from the file, not
    // from these objects.
    qDeleteAll(chassis);
    if (written)
        OpenChassisView(path);
}

void CMainFrame::OnOpenWindow(int id)
{
    // The selected CTV becomes the current device before the app opens the configuration window;
    // other ids open directly.
    if (id == 40158)
        m_chassisBar->MakeSelectedCtvCurrent();
    if (CTVMApp *a = app())
        a->OpenDeviceWindow(id, 0);
}

void CMainFrame::OnChangeSnmpSettings()
{
    CCtvObject *device = m_chassisBar->GetSelectedCtv();
    if (!device || !Hooks().changeSnmpSettings)
        return;
    // The device may be destroyed while the dialog runs; the guard turns null then and the changes
    // are dropped.
    const QPointer<CCtvObject> guard(device);
    CSnmpSettingsEntry entry{device->GetReadCommunity(), device->GetRwCommunity(), m_cmRead, m_cmReadWrite};
    if (!Hooks().changeSnmpSettings(this, entry) || !guard)
        return;
    // The address stays the same; it is also the key used below to find the device's open windows.
    const QString address = device->GetIPAddress();
    // Each community keeps its own place: the read one polls, the read-write one sets.
    device->SetSnmpParams(address, entry.ctvRead, entry.ctvReadWrite);
    m_cmReadWrite = entry.cmReadWrite;
    m_cmRead = entry.cmRead;
    if (m_conciseBar && m_conciseBar->IsShowingCtv(device))
        m_conciseBar->SetCommunities(entry.ctvRead, entry.ctvReadWrite);
    // Every open document for this address takes the new communities, so its windows use them from
    // their next request on.
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        auto *frame = qobject_cast<ChildFrame *>(w);
        auto *doc = frame ? qobject_cast<CTVMDoc *>(frame->document()) : nullptr;
        if (doc && doc->GetDeviceAddress() == address)
            doc->SetCommunities(entry.ctvRead, entry.ctvReadWrite);
    }
}

void CMainFrame::CloseDeviceWindows(CCtvObject *device)
{
    if (!device)
        return;
    const QString address = device->GetIPAddress();
    const QString community = device->GetRwCommunity();
    for (QMdiSubWindow *w : m_mdi->subWindowList()) {
        auto *frame = qobject_cast<ChildFrame *>(w);
        auto *doc = frame ? qobject_cast<CTVMDoc *>(frame->document()) : nullptr;
        // Both the address and the read-write community must match, so a window opened on the same
        // address with another community stays open.
        if (doc && doc->GetDeviceAddress() == address && doc->GetCommunity() == community)
            w->close();
    }
}

void CMainFrame::ShowDeviceDetails(CCtvObject *device)
{
    if (!device || !m_conciseBar)
        return;
    // The reference capture is fine here because fill runs before ShowConciseBar returns.
    ShowConciseBar([&] { m_conciseBar->ShowDeviceDetails(device); });
}

void CMainFrame::ShowCardDetails(CCtvObject *device, CLQBObject *card)
{
    if (!device || !m_conciseBar)
        return;
    ShowConciseBar([&] { m_conciseBar->ShowCardDetails(device, card); });
}

void CMainFrame::ShowChannelDetails(CCtvObject *device, CLQBObject *card, CChannelObject *channel)
{
    if (!device || !m_conciseBar)
        return;
    ShowConciseBar([&] { m_conciseBar->ShowChannelDetails(device, card, channel); });
}

void CMainFrame::ShowConciseBar(const std::function<void()> &fill)
{
    // Read before show, so the layout is forced only when the bar was hidden before this call.
    const bool shown = m_conciseBar->isVisible();
    m_conciseBar->show();
    fill();
    if (shown)
        return;
    // The area gives the bar its room at once, not when the layout next runs: a window placed now
    // gets its place in what is left.
    layout()->invalidate();
    layout()->activate();
}

void CMainFrame::HideDeviceDetails(CCtvObject *device)
{
    // Hides the bar only when it was showing this device; details of another device stay.
    if (m_conciseBar && m_conciseBar->HideIfShowingCtv(device))
        m_conciseBar->hide();
}

void CMainFrame::HideCardDetails(CLQBObject *card)
{
    if (m_conciseBar && m_conciseBar->HideIfShowingCard(card))
        m_conciseBar->hide();
}

void CMainFrame::ReportBackgroundError(const QString &line)
{
    statusBar()->showMessage(line);
    if (CTVMApp *a = app())
        a->Trace(line);
}

void CMainFrame::OnCloseAll()
{
    // Taken before anything closes, since closing a window changes the area's list.
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    QMdiSubWindow *active = m_mdi->activeSubWindow();
    if (active)
        active->close();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        // Skips windows already gone by the time their turn comes; a window that refuses to close
        // stays in the list.
        if (*it != active && m_mdi->subWindowList().contains(*it))
            (*it)->close();
    }
}

bool CMainFrame::SaveLastChassisViews()
{
    CTVMApp *a = app();
    // Without an app nothing can be saved, reported as false; with no views in play there is
    // nothing to write, reported as true.
    if (!a)
        return false;
    if (!a->ChassisViewsInPlay())
        return true;
    QStringList paths;
    for (const CProfileObject *view : a->GetChassisViewList())
        paths << view->GetPath();
    QString error;
    // Writes each view's path; on failure the error goes to the trace and false is returned.
    if (!chassisfile::writeLastViews(a->LastViewsPath(), paths, &error)) {
        a->Trace(QStringLiteral("File could not be opened ") + error);
        return false;
    }
    return true;
}

void CMainFrame::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_barWidthRestored)
        return;
    // Set at once so later shows, such as a restore from minimized, keep whatever width the bar
    // has then.
    m_barWidthRestored = true;
    // The bar takes the width the operator left it at once the frame has its size: before, the
    // layout would squeeze it into the frame's first, small size.
    QTimer::singleShot(0, this, [this] {
        resizeDocks({m_chassisBar}, {CCmtsListDockBar::SavedWidth()}, Qt::Horizontal);
    });
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // Stopped first so no refresh runs while the windows close.
    m_timers.killTimer(kRefreshTimer);
    // While true, IsClosing reports the shutdown to the ending query set in the constructor, so
    // the windows close without asking.
    m_closing = true;
    OnCloseAll();
    m_closing = false;
    if (!m_mdi->subWindowList().isEmpty()) {
        // A window refused to close: the console stays.
        m_timers.setTimer(kRefreshTimer, kRefreshPeriodMs);
        event->ignore();
        return;
    }
    // Reached only when every window closed: the last views, the bar width and the open chassis
    // views are written before the frame goes.
    SaveLastChassisViews();
    m_chassisBar->SaveWidth();
    if (CTVMApp *a = app())
        a->WriteOpenChassisViews();
    event->accept();
}
