/*
 * Shows a chassis view as a QTreeWidget: "Cable Networks", its chassis, their CTVs, and, once a
 * CTV answers, a "Connected Modems" item and its cards with their channels. Every item is a
 * CTreeItem holding its model object in a QPointer plus picture and box indexes, and m_items maps
 * each object to its item so the CTV status signals find it. FillSome inserts the CTVs in time
 * slices and connects their statusUpdated and statusTimedOut; an answered poll turns a CTV green
 * and builds or updates its cards, and a timeout turns it red and drops them. Clicks toggle
 * selection flags, double clicks open device windows through main-frame commands, and the context
 * menu sends frame commands.
 */
#include "shell/cmtstreeview.h"

#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "platform/doctemplate.h"
#include "platform/statusline.h"
#include "platform/strings.h"
#include "shell/configmenuview.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"
#include "shell/tvmdoc.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <limits>

// Kept outside any namespace, as Q_INIT_RESOURCE requires; every strip load calls it before
// reading the embedded pictures.
static void initShellResources()
{
    Q_INIT_RESOURCE(res);
}

namespace {

// Also how OpenItem recognizes this item, which carries no object.
const QString kConnectedModems = QStringLiteral("Connected Modems");
constexpr int kCmWatchCommand = 40151;
constexpr int kConfigCommand = 40158;
// Indexes into CTVMApp::Templates(), used to find the windows the two commands open.
constexpr int kCmWatchTemplate = 3;
constexpr int kConfigTemplate = 5;

} // namespace

// Every item carries the model object it stands for, its picture and its check box; the view maps
// each object to its item, and an item going away takes its entry with it.
class CCMTSTreeView::CTreeItem : public QTreeWidgetItem
{
public:
    // The UserType tag is what treeItem relies on to tell these items from plain ones.
    explicit CTreeItem(QHash<const QObject *, QTreeWidgetItem *> *index)
        : QTreeWidgetItem(QTreeWidgetItem::UserType), m_index(index)
    {
    }
    ~CTreeItem() override { SetData(nullptr); }
    QObject *Data() const { return m_data.data(); }
    void SetData(QObject *data)
    {
        // The entry is removed only if it still points here, since another item may since have
        // been registered for the same object.
        if (m_key && m_index->value(m_key) == this)
            m_index->remove(m_key);
        m_data = data;
        // The raw key survives the object's destruction, which nulls the QPointer, so the stale
        // entry can still be removed.
        m_key = data;
        if (data)
            m_index->insert(data, this);
    }
    // Picture 0 to 8 and box 0 to 2, the frame counts of the two strips; SetPicture indexes the
    // icon list with them.
    int picture = 0;
    int box = 0;
    // A CTV's: its card list as its items show it, by the device's count of list changes and the
    // list's length.
    quint64 shownChanges = 0;
    // -1 matches no list length, so a CTV whose cards were never recorded always gets brought up
    // to date.
    qsizetype shownCards = -1;

private:
    QHash<const QObject *, QTreeWidgetItem *> *m_index;
    QPointer<QObject> m_data;
    const QObject *m_key = nullptr; // the entry's key, also after the object has gone
};

namespace {

using CTreeItem = CCMTSTreeView::CTreeItem;

CTreeItem *treeItem(const QTreeWidgetItem *item)
{
    // The static_cast relies on every UserType item here being a CTreeItem; const_cast lets const
    // callers reach its fields.
    return item && item->type() == QTreeWidgetItem::UserType
               ? static_cast<CTreeItem *>(const_cast<QTreeWidgetItem *>(item))
               : nullptr;
}

QList<QPixmap> loadStrip(const QString &file, int count)
{
    initShellResources();
    QList<QPixmap> out;
    // A strip of 16x16 frames side by side; a missing file gives an empty list.
    QPixmap strip(file);
    if (strip.isNull())
        return out;
    // Magenta becomes transparent.
    strip.setMask(strip.createMaskFromColor(QColor(255, 0, 255)));
    for (int i = 0; i < count; ++i)
        out << strip.copy(i * 16, 0, 16, 16);
    return out;
}

// The status or configuration window of a device, brought to the front; its first view.
QWidget *findDeviceWindow(int templateIndex, const QString &address, const QString &community,
                          bool frameOfView)
{
    CTVMApp *app = CTVMApp::instance();
    // An index past the template list, or no main frame, finds nothing.
    if (!app || !app->MainFrame() || templateIndex >= app->Templates().size())
        return nullptr;
    const QString templateName = app->Templates()[templateIndex].name;
    const QList<QMdiSubWindow *> windows = app->MainFrame()->mdiArea()->subWindowList();
    for (QMdiSubWindow *w : windows) {
        auto *frame = qobject_cast<ChildFrame *>(w);
        // A window counts only when its template name, device address and community all match.
        if (!frame || frame->property("docTemplate").toString() != templateName)
            continue;
        auto *doc = qobject_cast<CTVMDoc *>(frame->document());
        if (!doc || doc->GetDeviceAddress() != address || doc->GetCommunity() != community)
            continue;
        QWidget *view = frame->widget();
        // A matching frame without a widget ends the search with null.
        if (!view)
            return nullptr;
        app->MainFrame()->mdiArea()->BringToFront(frame);
        if (!frameOfView) {
            // A device frame that lays out more around its view says which one it is.
            auto *deviceFrame = qobject_cast<CTVMFrame *>(frame);
            QWidget *active = deviceFrame ? deviceFrame->GetActiveView() : nullptr;
            return active ? active : view;
        }
        // With frameOfView, a view inside a splitter yields the subwindow itself, and any other
        // view its parent widget.
        return qobject_cast<QSplitter *>(view->parentWidget()) ? frame : view->parentWidget();
    }
    return nullptr;
}

} // namespace

QList<QIcon> BoxedDeviceStateIcons()
{
    const QList<QPixmap> pictures = loadStrip(QStringLiteral(":/res/devicestate.xpm"), 9);
    const QList<QPixmap> boxes = loadStrip(QStringLiteral(":/res/chkboxs1.xpm"), 3);
    QList<QIcon> icons;
    // Either strip failing gives an empty list, and SetPicture then sets no icons.
    if (pictures.size() != 9 || boxes.size() != 3)
        return icons; // the tree works without pictures
    // One icon per box and picture: the box on the left, as a state picture stands.
    for (int b = 0; b < 3; ++b) {
        for (int p = 0; p < 9; ++p) {
            // 32x16 matches the tree's icon size.
            QPixmap both(32, 16);
            both.fill(Qt::transparent);
            QPainter painter(&both);
            painter.drawPixmap(0, 0, boxes[b]);
            painter.drawPixmap(16, 0, pictures[p]);
            painter.end();
            icons << QIcon(both);
        }
    }
    return icons;
}

void SetDeviceTreeColours(QTreeWidget *tree)
{
    QPalette pal = tree->palette();
    // The same green as the dock bar's background.
    pal.setColor(QPalette::Base, QColor(192, 220, 192));
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    pal.setColor(QPalette::Text, QColor(10, 10, 10));
    ShowSelectionAlways(pal);
    tree->setPalette(pal);
}

QString CardItemLabel(int n, const QString &slot)
{
    // CardItemLabel(2, "7") gives "KVT2 - Slot 7".
    return QStringLiteral("KVT%1 - Slot %2").arg(n).arg(slot);
}

// The chassis list is not owned and must outlive the view; with Fill::InSlices the caller drives
// FillSome.
CCMTSTreeView::CCMTSTreeView(QList<CCMTSObject *> *chassisList, QWidget *parent, Fill fill)
    : QTreeWidget(parent), m_chassisList(chassisList)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    // Double clicks expand through mouseDoubleClickEvent, after OpenItem has run.
    setExpandsOnDoubleClick(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setIconSize(QSize(32, 16));
    SetDeviceTreeColours(this);
    SetupImageLists();
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *i) { OnItemExpanded(i, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *i) { OnItemExpanded(i, false); });
    // The root exists before any fill and carries no object.
    m_root = NewItem(nullptr, QStringLiteral("Cable Networks"), Network, nullptr);
    if (fill == Fill::Now)
        FillTree();
}

CCMTSTreeView::~CCMTSTreeView()
{
    // The items leave the map while it still exists.
    clear();
}

QTreeWidgetItem *CCMTSTreeView::ItemOf(const QObject *object) const
{
    // A gone object's address may have been taken by a new one.
    QTreeWidgetItem *item = object ? m_items.value(object) : nullptr;
    // A stale entry's item holds a null QPointer, so an object at a reused address does not match
    // it.
    return item && ItemData(item) == object ? item : nullptr;
}

void CCMTSTreeView::SetupImageLists()
{
    m_pictures = BoxedDeviceStateIcons();
}

QObject *CCMTSTreeView::ItemData(const QTreeWidgetItem *item)
{
    const CTreeItem *t = treeItem(item);
    return t ? t->Data() : nullptr;
}

int CCMTSTreeView::ItemPicture(const QTreeWidgetItem *item)
{
    const CTreeItem *t = treeItem(item);
    return t ? t->picture : -1;
}

int CCMTSTreeView::ItemBox(const QTreeWidgetItem *item)
{
    const CTreeItem *t = treeItem(item);
    return t ? t->box : NoBox;
}

void CCMTSTreeView::SetPicture(QTreeWidgetItem *item, int picture)
{
    CTreeItem *t = treeItem(item);
    if (!t)
        return;
    t->picture = picture;
    // The picture is stored even without icons, so a later SetBox redraws from it.
    if (!m_pictures.isEmpty())
        t->setIcon(0, m_pictures[t->box * 9 + picture]);
}

void CCMTSTreeView::SetBox(QTreeWidgetItem *item, int box)
{
    CTreeItem *t = treeItem(item);
    if (!t)
        return;
    t->box = box;
    // The icon depends on both indexes, so the picture is set again with the new box.
    SetPicture(item, t->picture);
}

QTreeWidgetItem *CCMTSTreeView::NewItem(QTreeWidgetItem *parent, const QString &text, int picture,
                                        QObject *data, int box)
{
    // LooseItem makes the item unattached; only NewItem places it.
    QTreeWidgetItem *item = LooseItem(text, picture, data, box);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

QTreeWidgetItem *CCMTSTreeView::LooseItem(const QString &text, int picture, QObject *data, int box)
{
    auto *item = new CTreeItem(&m_items);
    // Registers the object in m_items even before the item is in the tree.
    item->SetData(data);
    item->setText(0, text);
    item->box = box;
    SetPicture(item, picture);
    return item;
}

void CCMTSTreeView::FillTree()
{
    // An unlimited slice, so the first call does all the work.
    while (FillSome(std::numeric_limits<qint64>::max())) {
    }
}

bool CCMTSTreeView::FillSome(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    // m_fillChassis, m_fillChassisItem and m_fillDevice persist between calls, so each call
    // resumes where the last one stopped; a null chassis is skipped and gets no item.
    while (m_chassisList && m_fillChassis < m_chassisList->size()) {
        CCMTSObject *chassis = m_chassisList->at(m_fillChassis);
        if (!chassis) {
            ++m_fillChassis;
            continue;
        }
        if (!m_fillChassisItem) {
            // Made once, when the chassis' first slice begins.
            m_fillChassisItem = NewItem(m_root, chassis->GetName(), Chassis, chassis);
            m_root->setExpanded(true);
        }
        const QList<CCtvObject *> &devices = chassis->GetCtvList();
        // The CTVs of a slice go in at once: one insertion for the view to lay out.
        QList<QTreeWidgetItem *> items;
        // At least one CTV goes in per slice even with ms 0, so every call makes progress; null
        // CTVs are passed over but still advance the index.
        while (m_fillDevice < devices.size() && (items.isEmpty() || clock.elapsed() < ms)) {
            if (CCtvObject *device = devices[m_fillDevice]) {
                items << LooseItem(device->GetName(), RedClosed, device, EmptyBox);
                connect(device, &CCtvObject::statusUpdated, this, &CCMTSTreeView::OnStatusUpdated);
                connect(device, &CCtvObject::statusTimedOut, this, &CCMTSTreeView::OnDeviceTimeout);
                ++m_filledCtvs;
            }
            ++m_fillDevice;
        }
        m_fillChassisItem->addChildren(items);
        // An unfinished chassis keeps its item for the next call.
        if (m_fillDevice < devices.size())
            return true;
        m_fillChassisItem = nullptr;
        m_fillDevice = 0;
        ++m_fillChassis;
        // With a 15 ms slice, a chassis finished in 5 ms leaves time to start the next one in the
        // same call; out of time, the call reports whether chassis remain.
        if (clock.elapsed() >= ms)
            return m_fillChassis < m_chassisList->size();
    }
    // An empty or null chassis list ends here on the first call, returning false.
    m_root->setExpanded(true);
    return false;
}

// The device's item, when it is one of this tree's.
static QTreeWidgetItem *ownItem(const CCMTSTreeView *tree, CCtvObject *device)
{
    // Null for a device that is not in this tree or whose item has gone.
    return tree->ItemOf(device);
}

void CCMTSTreeView::OnStatusUpdated(CCtvObject *device)
{
    if (!ownItem(this, device))
        return;
    // The state OpenItem tests: with any state but 0, a double click opens the configuration.
    device->SetState(1);
    RefreshDeviceItem(device);
}

void CCMTSTreeView::RewriteDeviceItem(QTreeWidgetItem *item, CCtvObject *device, int picture)
{
    item->setText(0, device->GetName());
    // The box shows the device's selection flag, which the operations dialogs read.
    treeItem(item)->box = device->IsSelected() ? TickedBox : EmptyBox;
    SetPicture(item, picture);
}

void CCMTSTreeView::AddChannelItems(QTreeWidgetItem *cardItem, CLQBObject *card)
{
    for (CChannelObject *channel : card->GetChannelList()) {
        if (channel)
            NewItem(cardItem, QStringLiteral("Channel ID :") + channel->GetChannelNumber(),
                    channel->IsActive() ? GreenClosed : RedClosed, channel);
    }
}

void CCMTSTreeView::InsertCardItem(int n, QTreeWidgetItem *ctvItem, CLQBObject *card)
{
    QTreeWidgetItem *cardItem = NewItem(ctvItem, CardItemLabel(n, card->GetName()), GreenClosed, card,
                                        card->IsSelected() ? TickedBox : EmptyBox);
    AddChannelItems(cardItem, card);
}

void CCMTSTreeView::RefreshDeviceItem(CCtvObject *device)
{
    QTreeWidgetItem *item = ownItem(this, device);
    if (!item)
        return;
    CTreeItem *t = treeItem(item);
    // With children the CTV is already built and is only brought up to date; without them this is
    // its first answered poll since filling or since a timeout: it turns green and gets "Connected
    // Modems" and its cards, numbered from 1 with null cards skipped.
    if (item->childCount() > 0) {
        // A refresh that neither added nor took away a card leaves every item as it is.
        if (!t || t->shownChanges != device->CardListChanges() || t->shownCards != device->GetLqbList().size()) {
            RemoveStaleCards(device);
            UpdateCardItems(device);
        }
    } else {
        // An expanded CTV gets the open picture.
        RewriteDeviceItem(item, device, item->isExpanded() ? GreenOpen : GreenClosed);
        NewItem(item, kConnectedModems, Card, nullptr);
        int n = 0;
        for (CLQBObject *card : device->GetLqbList()) {
            if (card)
                InsertCardItem(++n, item, card);
        }
    }
    // Recorded after both branches, so the next poll compares against what is shown now.
    if (t) {
        t->shownChanges = device->CardListChanges();
        t->shownCards = device->GetLqbList().size();
    }
    viewport()->update();
}

void CCMTSTreeView::RemoveStaleCards(CCtvObject *device)
{
    QList<CLQBObject *> &cards = device->GetLqbList();
    // The index is not advanced after a removal, because the next card has moved into place.
    for (qsizetype i = 0; i < cards.size();) {
        CLQBObject *card = cards[i];
        if (!card->IsRemoved()) {
            ++i;
            continue;
        }
        // The card's details window goes first, while the card still exists.
        if (CTVMApp *app = CTVMApp::instance(); app && app->MainFrame())
            app->MainFrame()->HideCardDetails(card);
        // Deleting the item also drops its channel items and its map entry; a card without an item
        // deletes null.
        delete ItemOf(card);
        cards.removeAt(i);
        // The tree removes the card from the device's list and deletes the card object itself.
        delete card;
    }
}

void CCMTSTreeView::UpdateCardItems(CCtvObject *device)
{
    QTreeWidgetItem *item = ownItem(this, device);
    if (!item)
        return;
    int n = 0;
    // Numbers follow the device's list order: with cards A, B, C and B removed, C is relabeled
    // "KVT2"; new cards are added after the existing children.
    for (CLQBObject *card : device->GetLqbList()) {
        ++n;
        if (ItemOf(card))
            RelabelCardItem(n, card);
        else
            InsertCardItem(n, item, card);
    }
}

void CCMTSTreeView::RelabelCardItem(int n, CLQBObject *card)
{
    QTreeWidgetItem *cardItem = ItemOf(card);
    if (!cardItem)
        return;
    cardItem->setText(0, CardItemLabel(n, card->GetName()));
    // The card's own children: the walk to the item after the last one searched its siblings.
    const QList<CChannelObject *> &channels = card->GetChannelList();
    // Only as many channel items as both lists have are relabeled; channel items are never added
    // or removed here.
    for (int i = 0; i < cardItem->childCount() && i < channels.size(); ++i)
        cardItem->child(i)->setText(0, QStringLiteral("Channel ID :") + channels[i]->GetChannelNumber());
}

void CCMTSTreeView::OnDeviceTimeout(CCtvObject *device)
{
    // The state changes before the ownership test, for any device whose signal reaches this tree.
    device->SetState(0);
    QTreeWidgetItem *item = ownItem(this, device);
    if (!item)
        return;
    if (item->childCount() > 0) {
        // Details are hidden first, then removed cards leave the model, and the remaining
        // children, "Connected Modems" included, are deleted along with their map entries.
        if (CTVMApp *app = CTVMApp::instance(); app && app->MainFrame())
            app->MainFrame()->HideDeviceDetails(device);
        RemoveStaleCards(device);
        // A red CTV shows nothing of a poll it did not finish: its cards come back, whole and
        // under a green CTV, with the next answered poll.
        qDeleteAll(item->takeChildren());
    }
    // The box still follows the CTV's selection flag.
    RewriteDeviceItem(item, device, RedClosed);
}

void CCMTSTreeView::OnItemExpanded(QTreeWidgetItem *item, bool expanded)
{
    // Expanding turns closed pictures open: a built CTV or a card becomes GreenOpen, a chassis
    // stays Chassis, other object items become YellowOpen, and items without an object change only
    // a yellow picture; collapsing reverses this.
    const int p = ItemPicture(item);
    QObject *data = ItemData(item);
    auto *ctv = qobject_cast<CCtvObject *>(data);
    const bool greenKind = (ctv && item->childCount() > 0) || qobject_cast<CLQBObject *>(data);
    const bool chassis = qobject_cast<CCMTSObject *>(data) != nullptr;
    int next = p;
    if (expanded && (p == YellowClosed || p == GreenClosed)) {
        if (greenKind)
            next = GreenOpen;
        else if (chassis)
            next = Chassis;
        else if (data)
            next = YellowOpen;
        else if (p == YellowClosed)
            next = YellowOpen;
    } else {
        if (greenKind)
            next = GreenClosed;
        else if (chassis)
            next = Chassis;
        else if (data)
            next = YellowClosed;
        else if (p == YellowOpen)
            next = YellowClosed;
    }
    // A red CTV stays red whichever way it turns.
    if (ctv && p == RedClosed)
        next = RedClosed;
    SetPicture(item, next);
}

void CCMTSTreeView::mousePressEvent(QMouseEvent *event)
{
    // A right click selects the item under the cursor, so the popup's commands act on it; on empty
    // space it leaves the selection alone.
    if (event->button() == Qt::RightButton) {
        if (QTreeWidgetItem *item = itemAt(event->position().toPoint()))
            setCurrentItem(item);
        // Accepted without the base handler, so no selection or drag starts from a right click.
        event->accept();
        return;
    }
    // The base handler runs first, so a left click still selects as usual.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (!item || ItemBox(item) == NoBox)
        return;
    // Only a click on the check box (the first 16 pixels of the item's picture) toggles it.
    const QRect rect = visualItemRect(item);
    const int x = event->position().toPoint().x();
    // Counted from the item's left edge: with rect.left() at 40, x from 40 to 59 toggles.
    if (x < rect.left() || x >= rect.left() + 20)
        return;
    const int box = ItemBox(item) == EmptyBox ? TickedBox : EmptyBox;
    SetBox(item, box);
    QObject *data = ItemData(item);
    // The model flag follows the box for CTVs and cards; other items only change picture.
    if (auto *ctv = qobject_cast<CCtvObject *>(data))
        ctv->SetSelected(box == TickedBox);
    else if (auto *card = qobject_cast<CLQBObject *>(data))
        card->SetSelected(box == TickedBox);
}

void CCMTSTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (!item)
        return;
    // OpenItem sends commands that can open windows and process events; the guard and the
    // treeWidget test keep a deleted view or a removed item from being expanded.
    const QPointer<CCMTSTreeView> self(this);
    OpenItem(item);
    if (self && item->treeWidget() == this)
        item->setExpanded(true);
}

void CCMTSTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the mouse: the item under the cursor, which the press has selected; from the keyboard:
    // the current one.
    QTreeWidgetItem *item =
        event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : currentItem();
    if (!item)
        return;
    // So the commands act on the item the menu was opened for.
    if (item != currentItem())
        setCurrentItem(item);
    CTVMApp *app = CTVMApp::instance();
    CMainFrame *frame = app ? app->MainFrame() : nullptr;
    QMenu menu(this);
    showMenuPromptsIn(&menu, frame);
    // Items are enabled from the frame's command state and are disabled without a frame; a choice
    // sends WM_COMMAND to the frame.
    for (const auto &[id, text] : {std::pair{kRefreshView, "Refresh View"},
                                   std::pair{kChangeSnmpSettings, "Change SNMP Settings"}}) {
        QAction *action = menu.addAction(QString::fromLatin1(text));
        action->setStatusTip(commandPrompt(id));
        action->setEnabled(frame && frame->IsCommandEnabled(id));
        // Copied into a plain int because C++17 lambdas cannot capture structured bindings.
        const int command = id;
        connect(action, &QAction::triggered, this, [frame, command] {
            if (frame)
                sendMessage(frame, WM_COMMAND, WPARAM(command), 0);
        });
    }
    menu.exec(event->globalPos());
}

void CCMTSTreeView::OpenItem(QTreeWidgetItem *item)
{
    CTreeItem *t = treeItem(item);
    if (!t)
        return;
    CCtvObject *device = nullptr;
    CLQBObject *card = nullptr;
    CChannelObject *channel = nullptr;
    int command = 0;
    int slot = -1;
    int channelNumber = -1;
    QObject *data = t->Data();
    // Recognized by its text and missing object; it opens the modem watch of its parent CTV.
    if (!data && item->text(0) == kConnectedModems) {
        device = qobject_cast<CCtvObject *>(ItemData(item->parent()));
        command = kCmWatchCommand;
    } else if (auto *ctv = qobject_cast<CCtvObject *>(data)) {
        device = ctv;
        // A CTV in state 0 gets no command, so only the application's current device changes.
        if (ctv->GetState() != 0) {
            ctv->SetSlotInfoKnown(!ctv->GetMasterSlot().isEmpty());
            command = kConfigCommand;
        }
    } else if ((card = qobject_cast<CLQBObject *>(data))) {
        device = qobject_cast<CCtvObject *>(ItemData(item->parent()));
        command = kCmWatchCommand;
        // A name that is not a number gives slot 0.
        slot = card->GetName().toInt();
    } else if ((channel = qobject_cast<CChannelObject *>(data))) {
        // An inactive channel does nothing, not even changing the current device.
        if (!channel->IsActive())
            return;
        card = qobject_cast<CLQBObject *>(ItemData(item->parent()));
        // A channel's grandparent is its CTV.
        device = item->parent() ? qobject_cast<CCtvObject *>(ItemData(item->parent()->parent())) : nullptr;
        command = kCmWatchCommand;
        slot = card ? card->GetName().toInt() : -1;
        channelNumber = channel->GetChannelNumber().toInt();
    }
    if (!device)
        return;

    CTVMApp *app = CTVMApp::instance();
    if (!app)
        return;
    // The application's current device is set before any command, even when none follows.
    app->SetDeviceCommunity(device->GetRwCommunity());
    app->SetDeviceAddress(device->GetIPAddress());
    app->SetDeviceType(device->GetDevType());
    app->SetCurrentCtv(device);
    CMainFrame *frame = app->MainFrame();
    if (!frame || command == 0)
        return;

    // The details first: the bar takes its room from the area, and a window opened then gets its
    // place in the area that is left.
    if (channel && card)
        frame->ShowChannelDetails(device, card, channel);
    else if (card)
        frame->ShowCardDetails(device, card);
    else if (command == kConfigCommand)
        frame->ShowDeviceDetails(device);
    const QString address = device->GetIPAddress();
    const QString community = device->GetRwCommunity();
    if (command == kCmWatchCommand) {
        // An open window is reused; otherwise the command is sent and the search is repeated right
        // after it.
        QWidget *view = FindCmWatchFrame(address, community);
        if (!view) {
            sendMessage(frame, WM_COMMAND, WPARAM(kCmWatchCommand), 0);
            view = FindCmWatchFrame(address, community);
        }
        if (view)
            sendMessage(view, WM_SELECT_UPSTREAM, WPARAM(slot), LPARAM(channelNumber));
    } else if (!FindConfigFrame(address, community)) {
        // The configuration command is sent only when no window for this address and community
        // exists; a found one has already been brought to the front.
        sendMessage(frame, WM_COMMAND, WPARAM(kConfigCommand), 0);
    }
}

bool CCMTSTreeView::IsCtvSelected() const
{
    return GetSelectedCtv() != nullptr;
}

CCtvObject *CCMTSTreeView::GetSelectedCtv() const
{
    QTreeWidgetItem *item = currentItem();
    // The current item must also be selected, and must carry a CTV; a card or channel gives null.
    return item && item->isSelected() ? qobject_cast<CCtvObject *>(ItemData(item)) : nullptr;
}

void CCMTSTreeView::MakeSelectedCtvCurrent()
{
    CCtvObject *device = GetSelectedCtv();
    CTVMApp *app = CTVMApp::instance();
    // Unlike a double click, a CTV without a master slot is not made current.
    if (!device || !app || device->GetMasterSlot().isEmpty())
        return;
    app->SetDeviceCommunity(device->GetRwCommunity());
    app->SetDeviceAddress(device->GetIPAddress());
    app->SetDeviceType(device->GetDevType());
    app->SetCurrentCtv(device);
}

QWidget *CCMTSTreeView::FindCmWatchFrame(const QString &address, const QString &community)
{
    // Gives the device frame's active view, or the frame's widget.
    return findDeviceWindow(kCmWatchTemplate, address, community, false);
}

QWidget *CCMTSTreeView::FindConfigFrame(const QString &address, const QString &community)
{
    // Gives the frame, or the view's parent widget.
    return findDeviceWindow(kConfigTemplate, address, community, true);
}
