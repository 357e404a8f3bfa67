/*
 * Builds and maintains a check-box tree for a chassis view. The root "Cable Networks" holds each
 * chassis, each chassis its CTVs, and each CTV its cards. OnInitDialog connects to every CTV's
 * status signals, and each report adds, renames or drops card items under that CTV's item. Three
 * cursors, one each for devices, cards and channels, are registered with the tree so that deleting
 * an item never leaves them pointing at it. The FindFirst/FindNext pairs walk the tree in
 * pre-order from those cursors, and the selection flags of the model objects decide which items
 * qualify.
 */
#include "shell/chassisviewbasedlg.h"

#include "platform/numtext.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "device/profileobject.h"

#include <QTreeWidget>

namespace {

// Used by OnInitDialog in place of the target's address and community when the dialog has no
// target.
const QString kPlaceholderAddress = QStringLiteral("0.0.0.0");
const QString kPlaceholderCommunity = QStringLiteral("QORVEX");

// qobject_cast yields null both for an item without data and for one whose data is another kind of
// object, so each helper tells the item kinds apart.
CCtvObject *deviceOf(const CChassisTreeItem *item)
{
    return item ? qobject_cast<CCtvObject *>(item->Data()) : nullptr;
}

CLQBObject *cardOf(const CChassisTreeItem *item)
{
    return item ? qobject_cast<CLQBObject *>(item->Data()) : nullptr;
}

CChannelObject *channelOf(const CChassisTreeItem *item)
{
    return item ? qobject_cast<CChannelObject *>(item->Data()) : nullptr;
}

} // namespace

CChassisViewBaseDlg::CChassisViewBaseDlg(QWidget *parent, CProfileObject *view, int templateId)
    : CSnmpDialog(templateId, parent), m_view(view)
{
    Q_ASSERT(view);
    // Registration lets a deleted item move a cursor's pointer from item to resume, which
    // FindNext* continue from.
    m_tree.AddCursor(&m_device);
    m_tree.AddCursor(&m_card);
    m_tree.AddCursor(&m_channel);
    // However the dialog ends, no report reaches it afterwards.
    connect(this, &QDialog::finished, this, [this] { StopListening(); });
}

CChassisViewBaseDlg::~CChassisViewBaseDlg()
{
    StopListening();
}

void CChassisViewBaseDlg::StopListening()
{
    // The QPointer skips CTVs already destroyed, whose connections are gone anyway.
    for (const QPointer<CCtvObject> &device : std::as_const(m_listeningTo)) {
        if (device) {
            disconnect(device, &CCtvObject::statusUpdated, this, &CChassisViewBaseDlg::OnStatusUpdated);
            disconnect(device, &CCtvObject::statusTimedOut, this, &CChassisViewBaseDlg::OnStatusTimedOut);
        }
    }
    m_listeningTo.clear();
}

bool CChassisViewBaseDlg::OnInitDialog()
{
    // Dropping the old connections first keeps a reopened dialog from connecting twice, which
    // would refresh each item twice per report.
    StopListening();
    if (m_view) {
        for (CCMTSObject *chassis : m_view->GetCmtsList()) {
            for (CCtvObject *device : chassis ? chassis->GetCtvList() : QList<CCtvObject *>()) {
                if (!device)
                    continue;
                connect(device, &CCtvObject::statusUpdated, this, &CChassisViewBaseDlg::OnStatusUpdated);
                connect(device, &CCtvObject::statusTimedOut, this, &CChassisViewBaseDlg::OnStatusTimedOut);
                m_listeningTo.append(device);
            }
        }
    }
    // The session is made on the first opening only; later openings reuse it with its first
    // address.
    if (!m_pSocket) {
        // Nothing is read on opening: the subclasses aim the session at each item they work on.
        const QString address = HasTarget() ? GetTargetAddress() : kPlaceholderAddress;
        const QString community = HasTarget() ? GetTargetCommunity() : kPlaceholderCommunity;
        m_pSocket = std::make_unique<CSnmpSocket>(this, address, community, false);
    }
    CSnmpDialog::OnInitDialog();
    return true;
}

void CChassisViewBaseDlg::AttachTree(QTreeWidget *control)
{
    m_binding.Attach(control);
}

// The lookup only compares pointers, so a report from a CTV outside the tree finds nothing.
// deviceOf then returns the live object, or null if it is gone.
void CChassisViewBaseDlg::OnStatusUpdated(CCtvObject *reported)
{
    // Only a CTV of this tree is looked at.
    if (CCtvObject *device = deviceOf(m_tree.FindItemOfObject(reported)))
        RefreshDeviceItem(device);
}

void CChassisViewBaseDlg::OnStatusTimedOut(CCtvObject *reported)
{
    if (CCtvObject *device = deviceOf(m_tree.FindItemOfObject(reported)))
        OnDeviceTimeout(device);
}

// ---- Virtual operations -----------------------------------------------------------------------

void CChassisViewBaseDlg::DoSet()
{
    CSnmpDialog::OnSet();
}

void CChassisViewBaseDlg::DoGet()
{
    if (m_pSocket)
        m_pSocket->GetAll(false);
}

void CChassisViewBaseDlg::SetupTree()
{
    m_binding.SetupTree();
}

void CChassisViewBaseDlg::InitTree()
{
    SetupTree();
    FillTree();
}

void CChassisViewBaseDlg::FillTree()
{
    // Leaves the cursors null, because deleting items updates them.
    m_tree.DeleteAllItems(); // a dialog run again starts anew
    HTREEITEM root = m_tree.InsertItem(nullptr, QStringLiteral("Cable Networks"), CChassisTree::Network,
                                       CChassisTree::NoBox, nullptr);
    for (CCMTSObject *chassis : m_view ? m_view->GetCmtsList() : QList<CCMTSObject *>()) {
        if (!chassis)
            continue;
        HTREEITEM chassisItem =
            m_tree.InsertItem(root, chassis->GetName(), CChassisTree::Chassis, CChassisTree::NoBox, nullptr);
        for (CCtvObject *device : chassis->GetCtvList()) {
            if (!device)
                continue;
            HTREEITEM item = m_tree.InsertItem(chassisItem, device->GetName(), CChassisTree::YellowClosed,
                                               CChassisTree::EmptyBox, device);
            // The hook runs before RewriteDeviceItem, so the box shows the flag the hook left. The
            // default hook clears it, so a fresh fill starts unticked.
            OnDeviceItemAdded(item, true, device);
            RewriteDeviceItem(item, device, CChassisTree::YellowClosed);
            AddCardItems(item, device);
        }
    }
    ExpandAll(m_tree.GetFirstItem());
    // ExpandAll skips a chassis without CTVs. Expanding the first chassis here covers that case,
    // and its first CTV, if any, gets the caret.
    HTREEITEM firstChassis = root->Child(0);
    if (firstChassis) {
        m_tree.Expand(firstChassis);
        if (HTREEITEM firstDevice = firstChassis->Child(0))
            m_tree.SelectItem(firstDevice);
    }
}

// Items without children are not expanded. The return value is always 0.
int CChassisViewBaseDlg::ExpandAll(HTREEITEM item)
{
    if (!item)
        return 0;
    // Depth first without recursion: a chassis view may hold many CTVs.
    QList<HTREEITEM> stack{item};
    while (!stack.isEmpty()) {
        // Children are pushed in order and popped from the end, so siblings are expanded last to
        // first.
        HTREEITEM i = stack.takeLast();
        if (i->ChildCount() == 0)
            continue;
        m_tree.Expand(i);
        for (int c = 0; c < i->ChildCount(); ++c)
            stack.append(i->Child(c));
    }
    return 0;
}

HTREEITEM CChassisViewBaseDlg::GetNextTreeItem(HTREEITEM item)
{
    return m_tree.GetNextItem(item);
}

HTREEITEM CChassisViewBaseDlg::FindChannelItem(HTREEITEM item, int upstreamIndex)
{
    // Pre-order over the item, its following siblings and all their descendants, but not past the
    // item's parent. For example, 15 matches a channel on card "3" with number "2".
    for (HTREEITEM sibling = item; sibling; sibling = m_tree.GetNextSibling(sibling)) {
        if (const CChannelObject *channel = channelOf(sibling); channel && UpstreamIndex(channel) == upstreamIndex)
            return sibling;
        if (HTREEITEM found = FindChannelItem(sibling->Child(0), upstreamIndex))
            return found;
    }
    return nullptr;
}

template <typename Pred>
bool CChassisViewBaseDlg::Walk(CTreeCursor &cursor, HTREEITEM from, bool skipFrom, Pred qualifies)
{
    // With skipFrom the cursor's own item is passed over. On failure the cursor keeps its old
    // value.
    for (HTREEITEM i = skipFrom ? GetNextTreeItem(from) : from; i; i = GetNextTreeItem(i)) {
        if (qualifies(i)) {
            cursor.Set(i);
            return true;
        }
    }
    return false;
}

bool CChassisViewBaseDlg::FindFirstDevice(bool selectedOnly)
{
    return Walk(m_device, m_tree.GetFirstItem(), false, [selectedOnly](HTREEITEM i) {
        const CCtvObject *device = deviceOf(i);
        return device && (!selectedOnly || device->IsSelected());
    });
}

bool CChassisViewBaseDlg::FindNextDevice()
{
    // Unlike FindFirstDevice(false), the next step counts only ticked CTVs.
    return Walk(m_device, m_device.From(), true, [](HTREEITEM i) {
        const CCtvObject *device = deviceOf(i);
        return device && device->IsSelected();
    });
}

static bool selectedCard(HTREEITEM i)
{
    const CLQBObject *card = cardOf(i);
    return card && card->IsSelected();
}

static bool selectedChannel(HTREEITEM i)
{
    const CChannelObject *channel = channelOf(i);
    return channel && channel->IsSelected();
}

bool CChassisViewBaseDlg::HasSelectedCard()
{
    // A local, unregistered cursor answers the question without moving m_card.
    CTreeCursor probe;
    return Walk(probe, m_tree.GetFirstItem(), false, selectedCard);
}

bool CChassisViewBaseDlg::FindFirstSelectedCard()
{
    return Walk(m_card, m_tree.GetFirstItem(), false, selectedCard);
}

bool CChassisViewBaseDlg::FindNextSelectedCard()
{
    return Walk(m_card, m_card.From(), true, selectedCard);
}

bool CChassisViewBaseDlg::HasSelectedChannel()
{
    CTreeCursor probe;
    return Walk(probe, m_tree.GetFirstItem(), false, selectedChannel);
}

bool CChassisViewBaseDlg::FindFirstSelectedChannel()
{
    return Walk(m_channel, m_tree.GetFirstItem(), false, selectedChannel);
}

bool CChassisViewBaseDlg::FindNextSelectedChannel()
{
    return Walk(m_channel, m_channel.From(), true, selectedChannel);
}

// The default hook unticks the CTV; the item argument is ignored.
void CChassisViewBaseDlg::OnDeviceItemAdded(HTREEITEM, bool, CCtvObject *device)
{
    if (device)
        device->SetSelected(false);
}

void CChassisViewBaseDlg::OnCardItemAdded(HTREEITEM, CLQBObject *)
{
}

void CChassisViewBaseDlg::OnCardItemInserted(HTREEITEM, CLQBObject *card, CTreeInsert)
{
    if (card)
        card->SetSelected(false);
}

// Leaves the notification result at 0.
void CChassisViewBaseDlg::OnTreeNotify(const CTreeNotify &, LRESULT *result)
{
    if (result)
        *result = 0;
}

void CChassisViewBaseDlg::OnTreeItemExpanded(const CTreeNotify &notify, LRESULT *result)
{
    if (result)
        *result = 0;
    HTREEITEM item = notify.item;
    if (!item)
        return;
    const int picture = item->Picture();
    QObject *data = item->Data();
    // "folder" is a CTV that has card items, or a card. "chassis" is a child of a top-level item
    // that has no data.
    const bool folder = (deviceOf(item) && item->ChildCount() > 0) || cardOf(item);
    const bool chassis = item->Parent() && !item->Parent()->Parent() && !data;
    int next = picture;
    // Expanding a closed item opens it: a folder goes green, a chassis keeps its picture, and any
    // other item goes yellow. For example, a CTV with cards showing YellowClosed becomes
    // GreenOpen, and GreenClosed when collapsed. The root keeps Network either way, since it has
    // no data and was never YellowOpen.
    if (notify.expanded && (picture == CChassisTree::YellowClosed || picture == CChassisTree::GreenClosed)) {
        if (folder)
            next = CChassisTree::GreenOpen;
        else if (chassis)
            next = CChassisTree::Chassis;
        else if (data || picture == CChassisTree::YellowClosed)
            next = CChassisTree::YellowOpen;
    } else {
        // Collapsing, or expanding an item whose picture is not a closed one (for example, a
        // timed-out RedClosed folder), gives the closed picture.
        if (folder)
            next = CChassisTree::GreenClosed;
        else if (chassis)
            next = CChassisTree::Chassis;
        else if (data || picture == CChassisTree::YellowOpen)
            next = CChassisTree::YellowClosed;
    }
    m_tree.SetItemPicture(item, next);
}

void CChassisViewBaseDlg::OnTreeNotify2(const CTreeNotify &, LRESULT *result)
{
    if (result)
        *result = 0;
}

// ---- Plain operations -------------------------------------------------------------------------

int CChassisViewBaseDlg::UpstreamIndex(const CChannelObject *channel)
{
    // For example, card name "0" and channel "3" give slot 1 and an index of 3 + 4 + 1 = 8. A
    // channel below 1 counts as 0.
    const int slot = std::max(1, leadingInt(channel->GetCardName()));
    const int number = leadingInt(channel->GetChannelNumber());
    return (number < 1 ? 0 : number) + 4 * slot + 1;
}

QString CChassisViewBaseDlg::CardItemText(const QString &prefix, int n, const CLQBObject *card)
{
    // For example, prefix "KVT", n = 2 and card name "5" give "KVT2 - Slot 5".
    return prefix + QString::number(n) + QStringLiteral(" - Slot ") + card->GetName();
}

HTREEITEM CChassisViewBaseDlg::FindChannelByIfIndex(int upstreamIndex)
{
    // Moves m_device to the first CTV item as a side effect. The search then covers that CTV's
    // sibling CTVs and their subtrees, so only the first chassis is searched.
    if (FindFirstDevice(false) && upstreamIndex > 0)
        return FindChannelItem(m_device.item, upstreamIndex);
    return nullptr;
}

void CChassisViewBaseDlg::RewriteDeviceItem(HTREEITEM item, CCtvObject *device, int picture)
{
    m_tree.SetItemText(item, device->GetName());
    // Re-keys the item in the tree's object index, so a hook that changed the data is undone.
    m_tree.SetItemData(item, device);
    m_tree.SetItemPicture(item, picture);
    // What is ticked is what is shown, whatever the hooks did with the flag.
    m_tree.SetItemBox(item, device->IsSelected() ? CChassisTree::TickedBox : CChassisTree::EmptyBox);
}

HTREEITEM CChassisViewBaseDlg::AddCardItem(HTREEITEM ctvItem, const QString &text, CLQBObject *card)
{
    CTreeInsert insert;
    insert.parent = ctvItem;
    insert.text = text;
    insert.picture = CChassisTree::YellowClosed;
    insert.box = m_cardBoxes ? CChassisTree::EmptyBox : CChassisTree::NoBox;
    insert.data = card;
    // The hooks may delete the card or its item. The guard and the pointer comparison, which never
    // dereferences the item, stop later steps from touching either.
    const QPointer<CLQBObject> guard(card);
    HTREEITEM item = m_tree.InsertItem(ctvItem, text, insert.picture, insert.box, card);
    OnCardItemAdded(item, card);
    if (guard && m_tree.FindItemOfObject(card) == item)
        OnCardItemInserted(item, card, insert);
    // Runs after the hooks, so the box shows whatever flag they left on the card.
    if (guard && m_cardBoxes && m_tree.FindItemOfObject(card) == item)
        m_tree.SetItemBox(item, card->IsSelected() ? CChassisTree::TickedBox : CChassisTree::EmptyBox);
    return item;
}

void CChassisViewBaseDlg::AddCardItems(HTREEITEM ctvItem, CCtvObject *device)
{
    // A card flagged removed is on its way out: it gets no item and no number.
    int n = 1;
    for (CLQBObject *card : device->GetLqbList()) {
        if (card && !card->IsRemoved())
            AddCardItem(ctvItem, CardItemText(QStringLiteral("KVT"), n++, card), card);
    }
}

void CChassisViewBaseDlg::RefreshDeviceItem(CCtvObject *device)
{
    HTREEITEM item = m_tree.FindItemOfObject(device);
    if (!item)
        return;
    // A CTV that already has card items is updated in place. One without any, on its first report
    // or after a time-out, gets the full add path.
    if (item->ChildCount() > 0) {
        RemoveRemovedCardItems(device);
        UpdateCardItems(device);
        return;
    }
    OnDeviceItemAdded(item, true, device);
    // Stops if the hook deleted the item or gave it other data.
    if (m_tree.FindItemOfObject(device) != item)
        return;
    RewriteDeviceItem(item, device, CChassisTree::YellowClosed);
    AddCardItems(item, device);
}

void CChassisViewBaseDlg::RemoveRemovedCardItems(CCtvObject *device)
{
    HTREEITEM ctvItem = m_tree.FindItemOfObject(device);
    if (!ctvItem)
        return;
    for (CLQBObject *card : device->GetLqbList()) {
        // Runs before UpdateCardItems, so removed cards have lost their items by the time
        // numbering happens.
        if (card && card->IsRemoved())
            m_tree.DeleteItem(m_tree.FindItemOfObject(card));
    }
    // A card deleted before this report reached the dialog leaves an item without object.
    for (int i = ctvItem->ChildCount() - 1; i >= 0; --i) {
        HTREEITEM child = ctvItem->Child(i);
        if (!child->Data())
            m_tree.DeleteItem(child);
    }
}

void CChassisViewBaseDlg::UpdateCardItems(CCtvObject *device)
{
    HTREEITEM ctvItem = m_tree.FindItemOfObject(device);
    if (!ctvItem)
        return;
    // A card that has an item or gets one takes the next number. For example, with A shown, B
    // removed and without an item, and C new, A becomes "KVT1" and C "LQB2".
    int n = 1;
    for (CLQBObject *card : device->GetLqbList()) {
        if (!card)
            continue;
        if (m_tree.FindItemOfObject(card)) {
            RenameCardItem(n, card);
        } else if (card->IsRemoved()) {
            continue; // uses no number
        } else {
            InsertCardItem(n, ctvItem, card);
        }
        ++n;
    }
}

void CChassisViewBaseDlg::RenameCardItem(int n, CLQBObject *card)
{
    // Only reached when the card has an item, as UpdateCardItems checks first.
    m_tree.SetItemText(m_tree.FindItemOfObject(card), CardItemText(QStringLiteral("KVT"), n, card));
}

HTREEITEM CChassisViewBaseDlg::InsertCardItem(int n, HTREEITEM ctvItem, CLQBObject *card)
{
    // A card that shows up late is told apart until the next report renumbers it.
    return AddCardItem(ctvItem, CardItemText(QStringLiteral("LQB"), n, card), card);
}

void CChassisViewBaseDlg::OnDeviceTimeout(CCtvObject *device)
{
    HTREEITEM item = m_tree.FindItemOfObject(device);
    if (!item)
        return;
    if (item->ChildCount() > 0)
        RemoveRemovedCardItems(device);
    // The name and box are rewritten too. The red picture stays until the next report or expansion
    // changes it.
    RewriteDeviceItem(item, device, CChassisTree::RedClosed);
}
