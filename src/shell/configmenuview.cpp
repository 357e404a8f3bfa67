/*
 * Builds the configuration navigator of a device window and helps size that window. OnCreate makes
 * the one-column tree, fills it and routes clicks, Enter and folder opening; until it runs, the
 * tree is null and SetHeading, FillTree, ReadableWidth and Heading do nothing or give empty
 * values. FillTree drops nodes according to the document's CTV: whether its slot information is
 * known and its device type. A chosen node's text goes to the enclosing child frame as
 * WM_CONFIG_ITEM_SELECTED. ReadableTreeWidth and OpenReadable widen an MDI window and its splitter
 * so that no node name is cut. The toolbar at the end forwards its commands to the active view.
 */
#include "shell/configmenuview.h"

#include "platform/controls.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "shell/tvmdoc.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <QSplitter>
#include <QTreeWidget>

#include <functional>

namespace {
// A 16 x 16 check-box picture: 0 no box, 1 empty box, 2 ticked box.
QIcon checkBoxPicture(int state)
{
    // A transparent pixmap gives the "no box" state, state 0, an icon that takes space but shows
    // nothing.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (state > 0) {
        QPainter p(&pixmap);
        p.setPen(Qt::black);
        p.drawRect(2, 2, 11, 11);
        if (state == 2) {
            // The tick runs down from (4,8) to (7,11), then up to (12,4), inside the box drawn
            // from (2,2) to (13,13).
            p.drawLine(4, 8, 7, 11);
            p.drawLine(7, 11, 12, 4);
        }
    }
    return QIcon(pixmap);
}
} // namespace

void ShowSelectionAlways(QPalette &palette)
{
    // The active highlight colours are copied to the inactive group, so the selection looks the
    // same while another window has the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
}

CConfigMenuView::CConfigMenuView(Document *document, QWidget *parent) : QWidget(parent), m_document(document) {}

CConfigMenuView::~CConfigMenuView() = default;

int CConfigMenuView::OnCreate()
{
    // A second call finds the tree and returns, so OnCreate never builds two trees.
    if (m_tree)
        return 0;
    m_tree = new QTreeWidget(this);
    // The tree stays hidden while it is configured and is shown only once it has its geometry.
    m_tree->hide();
    setControlId(m_tree, kTreeId);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIconSize(QSize(16, 16));

    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Base, QColor(192, 220, 192));
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    pal.setColor(QPalette::Text, QColor(10, 10, 10));
    ShowSelectionAlways(pal);
    m_tree->setPalette(pal);

    SetHeading(QStringLiteral("Cable Tovrinhubline"));
    m_tree->header()->show();
    m_tree->header()->setStretchLastSection(true);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) {
        // The item clicked, not a selection that may still lag behind the click.
        if (item)
            m_tree->setCurrentItem(item);
        OnSelectItem(item);
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { OnItemExpanded(item, true); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) { OnItemExpanded(item, false); });
    // The filter lets eventFilter see Enter before the tree handles it.
    m_tree->installEventFilter(this);

    m_tree->setGeometry(rect());
    m_tree->show();

    CreateImageLists();
    FillTree();
    // The keyboard starts in the tree: arrows and Enter choose a node as soon as the window opens.
    setFocusProxy(m_tree);
    m_tree->setFocus(Qt::OtherFocusReason);
    return 0;
}

void CConfigMenuView::CreateImageLists()
{
    QStyle *style = QApplication::style();
    m_treePictures = {
        style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_DirOpenIcon),
        style->standardIcon(QStyle::SP_FileIcon),      style->standardIcon(QStyle::SP_FileLinkIcon),
        style->standardIcon(QStyle::SP_FileDialogContentsView), style->standardIcon(QStyle::SP_ComputerIcon),
    };
    // These indices must follow the order of m_treePictures above: closed folder 0, open folder 1,
    // item 2, then the file link, contents view and computer pictures at 3 to 5.
    m_closedFolder = 0;
    m_openFolder = m_closedFolder + 1;
    m_item = m_closedFolder + 2;
    m_picture4 = m_closedFolder + 3;
    m_picture5 = m_closedFolder + 4;
    m_picture6 = m_closedFolder + 5;
    m_checkBoxPictures = {checkBoxPicture(0), checkBoxPicture(1), checkBoxPicture(2)};
}

void CConfigMenuView::SetHeading(const QString &text)
{
    if (m_tree)
        m_tree->setHeaderLabel(text);
}

QString CConfigMenuView::Heading() const
{
    return m_tree && m_tree->headerItem() ? m_tree->headerItem()->text(0) : QString();
}

QTreeWidgetItem *CConfigMenuView::AddItem(QTreeWidgetItem *parent, const QString &text, int picture)
{
    // A null parent makes a top-level item.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    SetItemPicture(item, picture);
    return item;
}

void CConfigMenuView::SetItemPicture(QTreeWidgetItem *item, int picture)
{
    // The index is stored even when no picture exists for it, because OnItemExpanded reads this
    // role rather than the icon.
    item->setData(0, PictureRole, picture);
    if (picture >= 0 && picture < m_treePictures.size())
        item->setIcon(0, m_treePictures[picture]);
}

void CConfigMenuView::FillTree()
{
    if (!m_tree)
        return;
    // Clearing first lets FillTree be called again without duplicating nodes.
    m_tree->clear();
    // Without a device object nothing tells the tree what to leave out: every node shows.
    const auto *doc = qobject_cast<const CTVMDoc *>(m_document.data());
    const CCtvObject *ctv = doc ? doc->GetCtvObject() : nullptr;
    const bool known = ctv ? ctv->IsSlotInfoKnown() : true;
    const int type = ctv ? ctv->GetDevType() : 0;

    QTreeWidgetItem *root = AddItem(nullptr, QStringLiteral("Configuration"), m_closedFolder);
    auto leaves = [this](QTreeWidgetItem *parent, std::initializer_list<const char *> texts) {
        for (const char *t : texts)
            AddItem(parent, QString::fromLatin1(t), m_item);
    };
    if (known) {
        leaves(AddItem(root, QStringLiteral("Globals"), m_closedFolder),
               {"System Information", "Users", "Network Services", "UDP Listeners", "TCP Connections", "Sessions", "NTP"});
        leaves(AddItem(root, QStringLiteral("Hosts"), m_closedFolder),
               {"Log Hosts", "SNMP Hosts", "SNMP Trap Hosts", "TFTP Clients"});
        AddItem(root, QStringLiteral("Filters"), m_picture5);
        AddItem(root, QStringLiteral("Chassis Connection Details"), m_picture6);
        AddItem(root, QStringLiteral("Class of Service"), m_item);
        leaves(AddItem(root, QStringLiteral("Interface"), m_closedFolder), {"Ethernet", "Cable Downstream"});
    }
    leaves(AddItem(root, QStringLiteral("Baseline Privacy"), m_closedFolder), {"Attributes", "Authorizaton", "TEK Table"});
    QTreeWidgetItem *ip = AddItem(root, QStringLiteral("IP Configuration"), m_closedFolder);
    if (known)
        leaves(ip, {"DHCP Configuration", "Default Gateway", "Ethernet IP Networks", "Cable IP Networks"});
    leaves(ip, {"IP Routes", "ARP Info"});
    QTreeWidgetItem *rf = AddItem(root, QStringLiteral("RF Configuration"), m_closedFolder);
    // Type 1 gets only Telco Return, type 2 only Two Way, and any other type, including 0 when
    // there is no document or CTV, gets both.
    if (type != 2)
        leaves(AddItem(rf, QStringLiteral("Telco Return"), m_closedFolder),
               {"Telco Attributes", "Termination System Information", "Service Providers Information"});
    if (type != 1) {
        QTreeWidgetItem *twoWay = AddItem(rf, QStringLiteral("Two Way"), m_closedFolder);
        leaves(twoWay, {"Downstream Channel Details", "MAC Details", "Upstream Channel Details"});
        // When the slot information is unknown, this leaf is left out, together with Globals,
        // Hosts, Filters, Chassis Connection Details, Class of Service, Interface and the first
        // four IP leaves.
        if (known)
            leaves(twoWay, {"Upstream Channel Korvel Ext. Details"});
        leaves(twoWay, {"Upstream Frequency Change", "Modulation Profile Details", "Burst Profile Details", "Signal Quality"});
    }
    root->setData(0, Qt::UserRole, 2);
    root->setExpanded(true);
}

LRESULT CConfigMenuView::OnSelectItem(QTreeWidgetItem *item)
{
    if (!item && m_tree)
        item = m_tree->currentItem();
    if (!item)
        return 0;
    QString text = item->text(0);
    QPointer<CConfigMenuView> self(this);
    // The message carries the address of the local copy, which lives only until this method
    // returns, so a receiver must read the text during the call.
    sendMessage(NotifyTarget(), WM_CONFIG_ITEM_SELECTED, reinterpret_cast<WPARAM>(&text), 0);
    return 0;
}

void CConfigMenuView::OnItemExpanded(QTreeWidgetItem *item, bool expanded)
{
    // "*" expands every node, leaves too: a leaf keeps its own picture.
    if (!item || item->childCount() == 0)
        return;
    const int picture = item->data(0, PictureRole).toInt();
    // Expanding a closed folder shows it open, and any other expand or collapse sets the closed
    // folder, so leaves that "*" opens are already filtered out above.
    SetItemPicture(item, expanded && picture == m_closedFolder ? m_openFolder : m_closedFolder);
}

QObject *CConfigMenuView::NotifyTarget() const
{
    // The nearest ChildFrame ancestor gets the notifications; without one, the grandparent does,
    // and null when there is no parent.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (dynamic_cast<ChildFrame *>(w))
            return w;
    QWidget *parent = parentWidget();
    return parent ? parent->parentWidget() : nullptr;
}

int ReadableTreeWidth(const QTreeWidget *tree)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.decorationSize = tree->iconSize();
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QAbstractItemModel *model = tree->model();
    const int step = tree->indentation();
    // A shown header gives the floor, so the heading is never cut either.
    int widest = tree->header()->isHidden() ? 0 : tree->header()->sectionSizeHint(0);
    // Every node counts, also those of closed folders: opening one must not cut a name.
    std::function<void(const QModelIndex &, int)> measure = [&](const QModelIndex &parent, int level) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // The level counts indentation steps, and it starts at 1 when the root is decorated.
            // With an indentation of 20, "System Information" under Configuration and Globals sits
            // at level 3 and needs 60 pixels plus its text.
            widest = qMax(widest, level * step + tree->itemDelegateForIndex(index)->sizeHint(option, index).width());
            measure(index, level + 1);
        }
    };
    measure(QModelIndex(), tree->rootIsDecorated() ? 1 : 0);
    // Both frame edges and a scroll bar's width are reserved even while no scroll bar shows, so
    // one appearing later does not cover text.
    return widest + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
}

int CConfigMenuView::ReadableWidth() const
{
    // The value is 0 before OnCreate has made the tree.
    return m_tree ? ReadableTreeWidth(m_tree) : 0;
}

QSize CConfigMenuView::sizeHint() const
{
    return {ReadableWidth(), QWidget::sizeHint().height()};
}

void OpenReadable(QMdiSubWindow *window, QSplitter *splitter, const CConfigMenuView *tree, const QWidget *toolBar,
                  const QWidget *page, int share)
{
    QWidget *client = window ? window->widget() : nullptr;
    if (!client || !splitter || !tree)
        return;
    const QSize decoration = window->size() - client->size();
    const int treeWidth = tree->ReadableWidth();
    const int pageWidth = page ? page->sizeHint().width() : 0;
    // The window only grows here. With tree 200, share 3, handle 5 and page 400, the client
    // becomes at least max(600, 605) = 605 wide.
    int width = qMax(client->width(), qMax(share * treeWidth, treeWidth + splitter->handleWidth() + pageWidth));
    if (toolBar)
        width = qMax(width, toolBar->sizeHint().width());
    QSize size = QSize(width, qMax(client->height(), client->sizeHint().height())) + decoration;
    QPoint at = window->pos();
    // When the MDI area has a size, the window is limited to it and moved back inside, never to a
    // negative position.
    if (const QWidget *room = window->parentWidget(); room && !room->size().isEmpty()) {
        size = size.boundedTo(room->size());
        at.setX(qMax(0, qMin(at.x(), room->width() - size.width())));
        at.setY(qMax(0, qMin(at.y(), room->height() - size.height())));
    }
    window->setGeometry(QRect(at, size));
    const int inner = size.width() - decoration.width() - splitter->handleWidth();
    // share must be nonzero because it divides inner. With inner 600, share 3 and tree 200, the
    // tree gets max(200, 200) = 200 and the page gets 400; the tree never gets more than inner.
    const int left = qMin(inner, qMax(inner / share, treeWidth));
    splitter->setSizes({left, inner - left});
}

LRESULT CConfigMenuView::windowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CConfigMenuView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With no layout, the tree is stretched by hand to fill the whole view on every resize.
    if (m_tree)
        m_tree->setGeometry(0, 0, width(), height());
}

bool CConfigMenuView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnSelectItem(m_tree->currentItem());
            // Consuming Return and Enter keeps the tree from handling them too; every other key
            // goes on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- CCustomNotifyToolBar -----------------------------------------------------------------------

bool CCustomNotifyToolBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Every path returns true, even when there is no main frame and the command goes nowhere.
    CTVMApp *app = CTVMApp::instance();
    CMainFrame *main = app ? app->MainFrame() : nullptr;
    if (!main)
        return true;
    QWidget *view = nullptr;
    if (QMdiSubWindow *active = main->mdiArea()->activeSubWindow()) {
        if (auto *frame = qobject_cast<CTVMFrame *>(active))
            view = frame->GetActiveView();
        else
            view = active->widget();
    }
    // The receiver is the active view of the active CTVMFrame, or the widget of another active
    // sub-window. The main frame gets the command when there is no active sub-window or it gives
    // no view.
    sendMessage(view ? static_cast<QObject *>(view) : main, WM_SECTOOLBARWNDNOTIFY, wParam, lParam);
    return true;
}
