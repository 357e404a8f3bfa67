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

#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBox>

namespace {

QList<CProfileObject *> noViews;

QList<CProfileObject *> &openViews()
{
    CTVMApp *app = CTVMApp::instance();
    return app ? app->GetChassisViewList() : noViews;
}

} // namespace

CCmtsListDockBar::CCmtsListDockBar(QWidget *parent) : QDockWidget(QStringLiteral("Chassis View"), parent)
{
    setObjectName(QStringLiteral("ChassisViewBar"));
    setControlId(this, 1000);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_bar = new QToolBox(this);
    setControlId(m_bar, 52);
    m_bar->setStyleSheet(QStringLiteral("QToolBox { background: rgb(192,220,192); }"));
    setWidget(m_bar);
    connect(m_bar, &QToolBox::currentChanged, this, &CCmtsListDockBar::activePaneChanged);
}

CCmtsListDockBar::~CCmtsListDockBar()
{
    m_bar->blockSignals(true);
    for (const QPointer<CCMTSTreeView> &pane : std::as_const(m_panes))
        delete pane.data();
    m_panes.clear();
}

QString CCmtsListDockBar::GetFileTitle(const QString &path)
{
    QString title = path.mid(path.lastIndexOf(QLatin1Char(':')) + 1);
    title = title.mid(title.lastIndexOf(QLatin1Char('\\')) + 1);
    return title.mid(title.lastIndexOf(QLatin1Char('/')) + 1);
}

bool CCmtsListDockBar::AddChassisView(const QString &path)
{
    QList<CProfileObject *> &views = openViews();
    const QString key = chassisfile::fileKey(path);
    for (CProfileObject *view : std::as_const(views)) {
        if (chassisfile::fileKey(view->GetPath()) != key)
            continue;
        const int pane = m_bar->indexOf(TreeOf(view));
        if (pane >= 0)
            m_bar->setCurrentIndex(pane);
        return true;
    }
    QString fault;
    std::unique_ptr<CProfileObject> opened = CProfileObject::Open(path, &fault);
    if (!opened) {
        messageBox(parentWidget(), QStringLiteral("The chassis view %1 was not opened: %2.").arg(path, fault),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CProfileObject *view = opened.release();
    view->StartStatus();
    views.append(view);

    auto *tree = new CCMTSTreeView(&view->GetCmtsList(), m_bar);
    setControlId(tree, m_nextPaneId++);
    m_panes.append(tree);
    const int pane = m_bar->addItem(tree, QIcon(loadPicture(kPaneIcon)), GetFileTitle(path).toUpper());
    m_bar->setCurrentIndex(pane);
    m_trees.insert(view, tree);
    connect(tree, &QTreeWidget::currentItemChanged, this, &CCmtsListDockBar::activePaneChanged);
    for (CCMTSObject *chassis : view->GetCmtsList()) {
        for (CCtvObject *device : chassis->GetCtvList()) {
            connect(device, &CCtvObject::statusUpdated, tree, &CCMTSTreeView::OnStatusUpdated);
            connect(device, &CCtvObject::statusTimedOut, tree, &CCMTSTreeView::OnDeviceTimeout);
        }
    }
    // A CTV opened shows its cards and modems: their names are read whole too.
    connect(tree, &QTreeWidget::itemExpanded, this, [this, tree] { WidenToNames(tree); });
    WidenToNames(tree);
    emit activePaneChanged();
    return true;
}

void CCmtsListDockBar::WidenToNames(CCMTSTreeView *tree)
{
    QTimer::singleShot(0, this, [this, pane = QPointer<CCMTSTreeView>(tree)] {
        auto *main = qobject_cast<QMainWindow *>(parentWidget());
        if (!pane || !main || !pane->isVisible() || isFloating())
            return;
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
    return ok && width > 0 && width <= 16384 ? width : kDefaultWidth;
}

void CCmtsListDockBar::SaveWidth() const
{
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
    if (views.size() < 2) {
        MarkAllChassisViews();
    } else if (CMainFrame::Hooks().selectChassisViews) {
        if (!CMainFrame::Hooks().selectChassisViews(qobject_cast<CMainFrame *>(parentWidget()), views))
            return;
    } else if (CProfileObject *active = GetActiveChassisView()) {
        active->SetMarked(true); // no selection dialog: the active view closes
    }
    const QList<CProfileObject *> snapshot = views;
    for (CProfileObject *view : snapshot) {
        if (view->IsMarked())
            ClosePane(view);
    }
    emit activePaneChanged();
}

void CCmtsListDockBar::ClosePane(CProfileObject *view)
{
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
    return m_trees.value(view);
}

CCMTSTreeView *CCmtsListDockBar::GetActiveTree() const
{
    return qobject_cast<CCMTSTreeView *>(m_bar->currentWidget());
}

CProfileObject *CCmtsListDockBar::GetActiveChassisView() const
{
    QWidget *tree = m_bar->currentWidget();
    if (!tree)
        return nullptr;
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

LRESULT CCmtsListDockBar::windowProc(UINT msg, WPARAM, LPARAM)
{
    return msg == WM_CMTSLISTBAR_QUERY ? 1 : 0;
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
