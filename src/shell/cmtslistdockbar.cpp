/*
 * Runs the dockable "Chassis View" bar: a QToolBox holding one CCMTSTreeView pane per open chassis
 * view. AddChassisView reads the file through ChassisViewOpening and then fills the tree, each in
 * time slices, and OpenProgress serves the event loop between slices. Once both are done, the view
 * joins the application-wide list from openViews, m_trees maps it to its pane, and its status
 * polling starts. Closing marks views first and then passes each marked one to ClosePane, which
 * writes the file back and deletes the pane and the view. The active pane drives the selection
 * queries, and activePaneChanged follows pane switches, tree caret moves, opens and closes.
 */
#include "shell/cmtslistdockbar.h"

#include "comm/utility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/pictures.h"
#include "device/cmtsobject.h"
#include "shell/cmtstreeview.h"
#include "shell/configmenuview.h"
#include "device/ctvobj.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "shell/tvmapp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBox>
#include <memory>

namespace {

// The list openViews hands out when no CTVMApp instance exists; views appended then are kept only
// here.
QList<CProfileObject *> noViews;
// Shared by every bar; with 0, each slice still does one opening step or one CTV batch before
// events are served.
qint64 openSliceMs = 15;

QList<CProfileObject *> &openViews()
{
    // A reference, so appends and removals through it change the application's own list.
    CTVMApp *app = CTVMApp::instance();
    return app ? app->GetChassisViewList() : noViews;
}

// What an open that takes a while shows: how far it is in the status bar, and a busy cursor once it
// has taken half a second. Between its slices the windows are painted and timers and sockets are
// served; the operator's input waits for the end.
class OpenProgress
{
public:
    OpenProgress(QWidget *bar, const QString &title) : m_title(title)
    {
        // Only a status bar that is a direct child of a QMainWindow parent is used; without one,
        // no progress text is shown but the cursor and event serving still work.
        if (auto *main = qobject_cast<QMainWindow *>(bar->parentWidget()))
            m_status = main->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
        // Started here, so the half second before the busy cursor counts from the start of the
        // open.
        m_clock.start();
    }
    // Also runs on each early return, including after the bar was destroyed during a slice;
    // m_status is a QPointer, so a status bar destroyed meanwhile is skipped.
    ~OpenProgress() { finish(); }
    // The cursor and the status line as they were.
    void finish()
    {
        if (m_busy)
            QApplication::restoreOverrideCursor();
        m_busy = false;
        // Clears only while our own last message is still shown, so a message posted by others
        // meanwhile stays. A second call finds nothing to undo.
        if (m_status && !m_shown.isEmpty() && m_status->currentMessage() == m_shown)
            m_status->clearMessage();
        m_shown.clear();
    }
    OpenProgress(const OpenProgress &) = delete;
    OpenProgress &operator=(const OpenProgress &) = delete;

    void pump(int done, int total)
    {
        if (m_status) {
            // The product is taken in 64 bits to avoid int overflow, and the cap keeps 100% from
            // showing before the open ends; done 300 of total 450 shows 66%, and a total of 0
            // shows 0%.
            const int percent = total > 0 ? int(qMin<qint64>(99, qint64(done) * 100 / total)) : 0;
            m_shown = QStringLiteral("Opening the chassis view %1: %2%").arg(m_title).arg(percent);
            m_status->showMessage(m_shown);
        }
        // Set at most once per open; finish restores it exactly once.
        if (!m_busy && m_clock.elapsed() >= 500) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            m_busy = true;
        }
        // Events served here may destroy the bar, which is why each caller checks its guard after
        // every pump.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QString m_title;
    QPointer<QStatusBar> m_status;
    QString m_shown;
    QElapsedTimer m_clock;
    bool m_busy = false;
};

} // namespace

// The control ids come from the platform layer's control mapping; the background is the same green
// as the device trees.
CCmtsListDockBar::CCmtsListDockBar(QWidget *parent) : QDockWidget(QStringLiteral("Chassis View"), parent)
{
    setObjectName(QStringLiteral("ChassisViewBar"));
    setControlId(this, 1000);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_bar = new QToolBox(this);
    setControlId(m_bar, 52);
    m_bar->setStyleSheet(QStringLiteral("QToolBox { background: rgb(192,220,192); }"));
    setWidget(m_bar);
    // A signal-to-signal connection: each pane switch emits activePaneChanged with no handler in
    // between.
    connect(m_bar, &QToolBox::currentChanged, this, &CCmtsListDockBar::activePaneChanged);
}

CCmtsListDockBar::~CCmtsListDockBar()
{
    // Blocked so deleting the panes does not emit currentChanged, and so activePaneChanged, from a
    // bar being destroyed.
    m_bar->blockSignals(true);
    // Panes already deleted are null in their QPointer, and deleting null does nothing. The
    // chassis views stay in the list openViews returns.
    for (const QPointer<CCMTSTreeView> &pane : std::as_const(m_panes))
        delete pane.data();
    m_panes.clear();
}

void CCmtsListDockBar::SetOpenSliceForTesting(qint64 milliseconds)
{
    openSliceMs = milliseconds;
}

QString CCmtsListDockBar::GetFileTitle(const QString &path)
{
    // Cuts after the last ':', then the last '\\', then the last '/'; lastIndexOf gives -1 when
    // one is absent, so mid(0) keeps the whole text. "C:\\views\\east.cvw" gives "east.cvw".
    QString title = path.mid(path.lastIndexOf(QLatin1Char(':')) + 1);
    title = title.mid(title.lastIndexOf(QLatin1Char('\\')) + 1);
    return title.mid(title.lastIndexOf(QLatin1Char('/')) + 1);
}

bool CCmtsListDockBar::AddChassisView(const QString &path)
{
    // Two paths count as the same file when their fileKey values match; that view's pane is
    // activated and the file is not read again.
    const QString key = chassisfile::fileKey(path);
    for (CProfileObject *view : std::as_const(openViews())) {
        if (chassisfile::fileKey(view->GetPath()) != key)
            continue;
        const int pane = m_bar->indexOf(TreeOf(view));
        if (pane >= 0)
            m_bar->setCurrentIndex(pane);
        return true;
    }
    // A view of thousands of CTVs is read, checked and shown a slice at a time.
    const QPointer<CCmtsListDockBar> self(this);
    OpenProgress progress(this, GetFileTitle(path).toUpper());
    ChassisViewOpening opening(path);
    while (opening.step(openSliceMs)) {
        // The denominator is half again the opening's total, leaving room for the tree's filled
        // CTVs, which are added to done below; with a total of 1000, done 500 shows 33%.
        progress.pump(opening.done(), opening.total() * 3 / 2);
        if (!self)
            return false;
    }
    // Null when the file was refused; fault() then names the reason.
    std::unique_ptr<CProfileObject> opened = opening.take();
    if (!opened) {
        // Before the modal box, so the busy cursor and progress text do not stay up while it
        // waits.
        progress.finish();
        messageBox(
            parentWidget(),
            QStringLiteral("The chassis view %1 was not opened: %2.").arg(path, opening.fault()),
            QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The tree is filled before it is shown and before the first polls, whose answers it shows.
    auto tree = std::make_unique<CCMTSTreeView>(&opened->GetCmtsList(), nullptr,
                                                CCMTSTreeView::Fill::InSlices);
    while (tree->FillSome(openSliceMs)) {
        progress.pump(opening.done() + tree->FilledCtvs(), opening.total() * 3 / 2);
        if (!self)
            return false;
    }
    // From here the view belongs to the list from openViews; ClosePane deletes it.
    CProfileObject *view = opened.release();
    openViews().append(view);
    // Pane ids start at 100 and are never reused within a bar.
    setControlId(tree.get(), m_nextPaneId++);
    m_panes.append(tree.get());
    // addItem reparents the tree into the toolbox; m_panes keeps a guarded pointer to it for the
    // destructor.
    const int pane =
        m_bar->addItem(tree.get(), QIcon(loadPicture(kPaneIcon)), GetFileTitle(path).toUpper());
    m_bar->setCurrentIndex(pane);
    m_trees.insert(view, tree.get());
    connect(tree.get(), &QTreeWidget::currentItemChanged, this,
            &CCmtsListDockBar::activePaneChanged);
    // A CTV opened shows its cards and modems: their names are read whole too.
    connect(tree.get(), &QTreeWidget::itemExpanded, this,
            [this, pane = tree.get()] { WidenToNames(pane); });
    // The toolbox now owns the widget through its parent, so the unique_ptr gives it up and
    // nothing deletes it twice.
    WidenToNames(tree.release());
    // Only now, with the pane mapped and connected, so the first answers find their items.
    view->StartStatus();
    emit activePaneChanged();
    return true;
}

void CCmtsListDockBar::WidenToNames(CCMTSTreeView *tree)
{
    // Deferred to the event loop so the pane is laid out first; the QPointer skips a pane deleted
    // meanwhile, and the bar as context drops the call if the bar is destroyed.
    QTimer::singleShot(0, this, [this, pane = QPointer<CCMTSTreeView>(tree)] {
        auto *main = qobject_cast<QMainWindow *>(parentWidget());
        if (!pane || !main || !pane->isVisible() || isFloating())
            return;
        // The bar grows by what the tree lacks, capped at a third of the main window: bar 150,
        // tree 140, readable 220 gives 230; with a main window of 900 the cap is 300, so 230 is
        // used.
        const int wanted = qMin(width() + ReadableTreeWidth(pane) - pane->width(), main->width() / 3);
        if (wanted > width())
            main->resizeDocks({this}, {wanted}, Qt::Horizontal);
    });
}

int CCmtsListDockBar::SavedWidth()
{
    QString text;
    ReadProfileString(QStringLiteral("Chassis View"), QStringLiteral("Width"), text);
    bool ok = false;
    const int width = text.trimmed().toInt(&ok);
    // Only 1 to 16384 is taken; text that is not a whole number, 0 or a negative value gives
    // kDefaultWidth (150).
    return ok && width > 0 && width <= 16384 ? width : kDefaultWidth;
}

void CCmtsListDockBar::SaveWidth() const
{
    // A floating or hidden bar's width is not its docked width, so nothing is written.
    if (isHidden() || isFloating())
        return;
    const QString width = QString::number(this->width());
    WriteProfileString(QStringLiteral("Chassis View"), QStringLiteral("Width"), &width);
}

void CCmtsListDockBar::MarkAllChassisViews()
{
    for (CProfileObject *view : std::as_const(openViews()))
        view->SetMarked(true);
}

void CCmtsListDockBar::CloseChassisView()
{
    QList<CProfileObject *> &views = openViews();
    // With zero or one open view all are marked; with more, the hook's selection decides, and a
    // false return cancels the close.
    if (views.size() < 2) {
        MarkAllChassisViews();
    } else if (CMainFrame::Hooks().selectChassisViews) {
        if (!CMainFrame::Hooks().selectChassisViews(qobject_cast<CMainFrame *>(parentWidget()), views))
            return;
    } else if (CProfileObject *active = GetActiveChassisView()) {
        active->SetMarked(true); // no selection dialog: the active view closes
    }
    // A copy, because ClosePane removes each closed view from the live list.
    const QList<CProfileObject *> snapshot = views;
    for (CProfileObject *view : snapshot) {
        if (view->IsMarked())
            ClosePane(view);
    }
    // Emitted even when nothing was marked.
    emit activePaneChanged();
}

void CCmtsListDockBar::ClosePane(CProfileObject *view)
{
    // The order matters: the mapping and pane go first, the file is written and the device windows
    // closed while the model objects still exist, and the tree is deleted before the view whose
    // chassis list it points into.
    CCMTSTreeView *tree = TreeOf(view);
    m_trees.remove(view);
    const int pane = tree ? m_bar->indexOf(tree) : -1;
    if (pane >= 0)
        m_bar->removeItem(pane);
    if (CTVMApp *app = CTVMApp::instance())
        app->WriteChassisViewFile(view->GetCmtsList(), view->GetPath());
    CloseDeviceWindows(view->GetCmtsList());
    m_panes.removeAll(QPointer<CCMTSTreeView>(tree));
    delete tree;
    openViews().removeAll(view);
    delete view;
}

// For every chassis, CTV and card of the list: card details, then device details, then the
// device's windows. Without an application main frame nothing happens.
void CCmtsListDockBar::CloseDeviceWindows(const QList<CCMTSObject *> &chassisList)
{
    CTVMApp *app = CTVMApp::instance();
    CMainFrame *frame = app ? app->MainFrame() : nullptr;
    if (!frame)
        return;
    for (CCMTSObject *chassis : chassisList) {
        for (CCtvObject *device : chassis->GetCtvList()) {
            for (CLQBObject *card : device->GetLqbList())
                frame->HideCardDetails(card);
            frame->HideDeviceDetails(device);
            frame->CloseDeviceWindows(device);
        }
    }
}

CCMTSTreeView *CCmtsListDockBar::TreeOf(const CProfileObject *view) const
{
    // Null for an unknown view, or once its pane has been deleted, since the map holds QPointers.
    return m_trees.value(view);
}

CCMTSTreeView *CCmtsListDockBar::GetActiveTree() const
{
    // Null when there is no pane or the current widget is not a tree.
    return qobject_cast<CCMTSTreeView *>(m_bar->currentWidget());
}

CProfileObject *CCmtsListDockBar::GetActiveChassisView() const
{
    QWidget *tree = m_bar->currentWidget();
    if (!tree)
        return nullptr;
    // A linear search of the open views for the one whose pane is current.
    for (CProfileObject *view : std::as_const(openViews())) {
        if (TreeOf(view) == tree)
            return view;
    }
    return nullptr;
}

void CCmtsListDockBar::RefreshView()
{
    CProfileObject *view = GetActiveChassisView();
    if (!view)
        return;
    // Does nothing when no pane is active.
    view->Refresh();
}

bool CCmtsListDockBar::IsCtvSelected() const
{
    const CCMTSTreeView *tree = GetActiveTree();
    return tree && tree->IsCtvSelected();
}

CCtvObject *CCmtsListDockBar::GetSelectedCtv() const
{
    const CCMTSTreeView *tree = GetActiveTree();
    return tree ? tree->GetSelectedCtv() : nullptr;
}

void CCmtsListDockBar::MakeSelectedCtvCurrent()
{
    if (CCMTSTreeView *tree = GetActiveTree())
        tree->MakeSelectedCtvCurrent();
}

int CCmtsListDockBar::PaneCount() const
{
    return m_bar->count();
}

QString CCmtsListDockBar::PaneLabel(int pane) const
{
    return m_bar->itemText(pane);
}

int CCmtsListDockBar::ActivePane() const
{
    return m_bar->currentIndex();
}

void CCmtsListDockBar::SetActivePane(int pane)
{
    m_bar->setCurrentIndex(pane);
}
