/*
 * Keeps a tree of items in memory, each parent owning its children through a vector of unique
 * pointers. Each item records its index among its siblings, and the tree keeps an item count, a
 * lookup from data object to item, and a caret. Every change goes through CChassisTree, which
 * tells its observers. CChassisTreeBinding is an observer that mirrors the tree into a QTreeWidget
 * and feeds selection and expansion made in the widget back into the tree. Cursors registered with
 * the tree are moved off any subtree being deleted, and the binding's m_mirroring flag keeps the
 * widget's own signals from echoing the binding's changes.
 */
#include "shell/chassistree.h"

#include "shell/cmtstreeview.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QMouseEvent>
#include <QTreeWidget>
#include <algorithm>

namespace {

// True when root is the item itself or any of its ancestors; a null item is within nothing.
bool isWithin(const CChassisTreeItem *item, const CChassisTreeItem *root)
{
    for (; item; item = item->Parent()) {
        if (item == root)
            return true;
    }
    return false;
}

// The view item shows the item's model item.
class CBoundItem : public QTreeWidgetItem
{
public:
    // The custom type lets ItemOf tell these items from any other QTreeWidgetItem before casting.
    explicit CBoundItem(CChassisTreeItem *item) : QTreeWidgetItem(QTreeWidgetItem::UserType + 1), model(item) {}
    CChassisTreeItem *model;
};

} // namespace

// ---- CChassisTreeItem -------------------------------------------------------------------------

CChassisTreeItem *CChassisTreeItem::Child(int i) const
{
    // A negative or out-of-range index gives null.
    return i >= 0 && i < ChildCount() ? m_children[size_t(i)].get() : nullptr;
}

// ---- CChassisTree -----------------------------------------------------------------------------

CChassisTree::~CChassisTree()
{
    // Views outlive nothing of ours: they are told nothing more.
    m_observers.clear();
    m_cursors.clear();
}

template <typename F>
void CChassisTree::Tell(F f)
{
    // Iterates over a copy, so an observer may add or remove observers, itself included, while
    // being told.
    const QList<CChassisTreeObserver *> copy = m_observers;
    for (CChassisTreeObserver *o : copy)
        f(o);
}

void CChassisTree::AddObserver(CChassisTreeObserver *observer)
{
    // Null and duplicate registrations are ignored, so an observer is told once per change.
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void CChassisTree::RemoveObserver(CChassisTreeObserver *observer)
{
    m_observers.removeAll(observer);
}

void CChassisTree::AddCursor(CTreeCursor *cursor)
{
    if (cursor && !m_cursors.contains(cursor))
        m_cursors.append(cursor);
}

std::vector<std::unique_ptr<CChassisTreeItem>> &CChassisTree::Siblings(CChassisTreeItem *parent)
{
    // A null parent stands for the top level, whose items live in m_top.
    return parent ? parent->m_children : m_top;
}

CChassisTreeItem *CChassisTree::TopLevelItem(int i) const
{
    return i >= 0 && i < TopLevelCount() ? m_top[size_t(i)].get() : nullptr;
}

CChassisTreeItem *CChassisTree::InsertItem(CChassisTreeItem *parent, const QString &text, int picture,
                                           int box, QObject *data)
{
    auto &siblings = Siblings(parent);
    auto owned = std::make_unique<CChassisTreeItem>();
    CChassisTreeItem *item = owned.get();
    item->m_parent = parent;
    // The item is appended, so its index is the old sibling count: with three siblings already
    // there, it gets index 3.
    item->m_index = int(siblings.size());
    item->m_texts = QStringList{text};
    item->m_picture = picture;
    item->m_box = box;
    siblings.push_back(std::move(owned));
    ++m_count;
    SetItemData(item, data);
    // Observers are told last, once the item is complete and indexed by its data.
    Tell([item](CChassisTreeObserver *o) { o->OnItemInserted(item); });
    return item;
}

CChassisTreeItem *CChassisTree::ItemBefore(CChassisTreeItem *item)
{
    // Finds the item just before this one in depth-first order: its parent when it is first among
    // its siblings (null for the first top-level item), else the last descendant of its previous
    // sibling. Worked: with siblings A (children A1, A2) and B, the item before B is A2.
    const auto &siblings = Siblings(item->m_parent);
    if (item->m_index == 0)
        return item->m_parent;
    CChassisTreeItem *previous = siblings[size_t(item->m_index) - 1].get();
    while (!previous->m_children.empty())
        previous = previous->m_children.back().get();
    return previous;
}

void CChassisTree::Unindex(CChassisTreeItem *item)
{
    // Removes only this item's entry under its key, so other items of the same object stay
    // indexed.
    if (item->m_key)
        m_byObject.remove(item->m_key, item);
    item->m_key = nullptr;
}

void CChassisTree::ForgetSubtree(CChassisTreeItem *root, CChassisTreeItem *before)
{
    // A cursor on an item of the subtree loses it and is set to resume at the item before the
    // subtree; a cursor that would only resume inside the subtree is moved there too.
    for (CTreeCursor *cursor : std::as_const(m_cursors)) {
        if (isWithin(cursor->item, root)) {
            cursor->item = nullptr;
            cursor->resume = before;
        } else if (isWithin(cursor->resume, root)) {
            cursor->resume = before;
        }
    }
    // The caret is cleared without telling observers.
    if (isWithin(m_caret, root))
        m_caret = nullptr;
    // Depth first, without recursion: the index forgets every item of the subtree.
    std::vector<CChassisTreeItem *> stack{root};
    while (!stack.empty()) {
        CChassisTreeItem *i = stack.back();
        stack.pop_back();
        Unindex(i);
        // The count drops once for each item of the subtree.
        --m_count;
        for (const auto &child : i->m_children)
            stack.push_back(child.get());
    }
}

void CChassisTree::DeleteItem(CChassisTreeItem *item)
{
    if (!item)
        return;
    // Observers hear before anything changes, while the subtree and its view items are still
    // intact.
    Tell([item](CChassisTreeObserver *o) { o->OnItemAboutToBeRemoved(item); });
    // The item before must be found before the erase, which shifts sibling positions.
    ForgetSubtree(item, ItemBefore(item));
    auto &siblings = Siblings(item->m_parent);
    const auto at = siblings.begin() + item->m_index;
    // Erasing the owning pointer destroys the item and all its descendants.
    siblings.erase(at);
    // Later siblings move down one, so every index is renumbered to match its position.
    for (size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->m_index = int(i);
}

void CChassisTree::DeleteAllItems()
{
    // Deleting the last top-level item each time leaves the indexes of the others unchanged.
    while (!m_top.empty())
        DeleteItem(m_top.back().get());
}

void CChassisTree::SetItemText(CChassisTreeItem *item, const QString &text, int column)
{
    if (!item || column < 0)
        return;
    // Missing columns are filled with empty text. Worked: setting column 2 on an item with one
    // text gives three texts, the middle one empty.
    while (item->m_texts.size() <= column)
        item->m_texts.append(QString());
    item->m_texts[column] = text;
    Tell([item](CChassisTreeObserver *o) { o->OnItemChanged(item); });
}

void CChassisTree::SetItemPicture(CChassisTreeItem *item, int picture)
{
    if (!item)
        return;
    item->m_picture = picture;
    Tell([item](CChassisTreeObserver *o) { o->OnItemChanged(item); });
}

void CChassisTree::SetItemBox(CChassisTreeItem *item, int box)
{
    if (!item)
        return;
    item->m_box = box;
    Tell([item](CChassisTreeObserver *o) { o->OnItemChanged(item); });
}

void CChassisTree::SetItemData(CChassisTreeItem *item, QObject *data)
{
    if (!item)
        return;
    // The old key goes first, so an item is indexed under its current object only; null data
    // leaves the item unindexed.
    Unindex(item);
    item->m_data = data;
    item->m_key = data;
    if (data)
        m_byObject.insert(data, item);
}

void CChassisTree::Expand(CChassisTreeItem *item, bool expand)
{
    // Expanding an item with no children, or setting the state it already has, does nothing and
    // tells no one; collapsing has no such child test.
    if (!item || (expand && item->m_children.empty()) || item->m_expanded == expand)
        return;
    item->m_expanded = expand;
    Tell([item](CChassisTreeObserver *o) { o->OnItemExpanded(item); });
}

void CChassisTree::SelectItem(CChassisTreeItem *item)
{
    // Setting the caret it already has tells no one.
    if (m_caret == item)
        return;
    m_caret = item;
    Tell([item](CChassisTreeObserver *o) { o->OnCaretChanged(item); });
}

CChassisTreeItem *CChassisTree::GetNextItem(const CChassisTreeItem *item) const
{
    // Gives the depth-first successor: the first child, else the next sibling of the item or of
    // its nearest ancestor that has one; null after the last item. Walking from GetFirstItem with
    // this visits each item once.
    if (!item)
        return nullptr;
    if (!item->m_children.empty())
        return item->m_children.front().get();
    for (const CChassisTreeItem *i = item; i; i = i->m_parent) {
        const auto &siblings = i->m_parent ? i->m_parent->m_children : m_top;
        if (size_t(i->m_index) + 1 < siblings.size())
            return siblings[size_t(i->m_index) + 1].get();
    }
    return nullptr;
}

CChassisTreeItem *CChassisTree::GetNextSibling(const CChassisTreeItem *item) const
{
    if (!item)
        return nullptr;
    const auto &siblings = item->m_parent ? item->m_parent->m_children : m_top;
    return size_t(item->m_index) + 1 < siblings.size() ? siblings[size_t(item->m_index) + 1].get() : nullptr;
}

CChassisTreeItem *CChassisTree::FindItemOfObject(const QObject *object) const
{
    if (!object)
        return nullptr;
    // An item whose object was deleted may share the key with a new object at the same address.
    QList<CChassisTreeItem *> found;
    // Entries under one key are walked from find for as long as the key matches; only those whose
    // data still is this object count.
    for (auto it = m_byObject.find(object); it != m_byObject.end() && it.key() == object; ++it) {
        if (it.value()->m_data.data() == object)
            found.append(it.value());
    }
    // One match or none is the answer; with several, the first in depth-first order wins.
    if (found.size() <= 1)
        return found.value(0);
    for (CChassisTreeItem *i = GetFirstItem(); i; i = GetNextItem(i)) {
        if (found.contains(i))
            return i;
    }
    return nullptr;
}

// ---- CChassisTreeBinding ----------------------------------------------------------------------

CChassisTreeBinding::CChassisTreeBinding(CChassisTree *tree, QObject *parent) : QObject(parent), m_tree(tree)
{
    m_tree->AddObserver(this);
}

CChassisTreeBinding::~CChassisTreeBinding()
{
    // Unregistering and clearing every view pointer leaves the tree with no reference to this
    // binding or its widget's items.
    m_tree->RemoveObserver(this);
    for (CChassisTreeItem *i = m_tree->GetFirstItem(); i; i = m_tree->GetNextItem(i))
        i->m_view = nullptr;
}

void CChassisTreeBinding::Attach(QTreeWidget *control)
{
    // A previous control stops sending its viewport's events and its signals to this binding.
    if (m_control) {
        m_control->viewport()->removeEventFilter(this);
        disconnect(m_control, nullptr, this, nullptr);
    }
    m_control = control;
    // View pointers are reset before rebuilding, so none point at the old control's items.
    for (CChassisTreeItem *i = m_tree->GetFirstItem(); i; i = m_tree->GetNextItem(i))
        i->m_view = nullptr;
    if (!control)
        return;
    // While the control is cleared and refilled, m_mirroring keeps currentItemChanged from moving
    // the tree's caret; the earlier value is put back afterwards, so an enclosing mirroring stays
    // on.
    const bool mirroring = std::exchange(m_mirroring, true);
    control->clear();
    for (int i = 0; i < m_tree->TopLevelCount(); ++i)
        Build(m_tree->TopLevelItem(i));
    m_mirroring = mirroring;
    control->viewport()->installEventFilter(this);
    // A control that goes (a dialog run again rebuilds its template) takes its items with it.
    connect(control, &QObject::destroyed, this, [this] {
        for (CChassisTreeItem *i = m_tree->GetFirstItem(); i; i = m_tree->GetNextItem(i))
            i->m_view = nullptr;
    });
    connect(control, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *i) { OnViewExpanded(i, true); });
    connect(control, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *i) { OnViewExpanded(i, false); });
    connect(control, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // Only selections made in the widget reach the tree; the ones the binding sets itself are
        // skipped.
        if (!m_mirroring)
            m_tree->SelectItem(ItemOf(current));
    });
}

bool CChassisTreeBinding::SetupTree()
{
    m_icons = BoxedDeviceStateIcons();
    if (m_control) {
        m_control->setRootIsDecorated(true);
        m_control->setDragDropMode(QAbstractItemView::NoDragDrop);
        m_control->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_control->setExpandsOnDoubleClick(true);
        m_control->setIconSize(QSize(32, 16));
        SetDeviceTreeColours(m_control);
        for (CChassisTreeItem *i = m_tree->GetFirstItem(); i; i = m_tree->GetNextItem(i))
            Show(i);
    }
    // True when any icons were loaded; a control, if attached, is styled first and every item is
    // shown again with the new icons.
    return !m_icons.isEmpty();
}

CChassisTreeItem *CChassisTreeBinding::ItemOf(const QTreeWidgetItem *viewItem) const
{
    if (!viewItem || viewItem->type() != QTreeWidgetItem::UserType + 1)
        return nullptr;
    return static_cast<const CBoundItem *>(viewItem)->model;
}

void CChassisTreeBinding::Show(CChassisTreeItem *item)
{
    QTreeWidgetItem *view = item->m_view;
    if (!view || !m_control)
        return;
    // Only texts that differ are set; columns past the item's own count are left as they are.
    for (int c = 0; c < item->ColumnCount(); ++c) {
        if (view->text(c) != item->Text(c))
            view->setText(c, item->Text(c));
    }
    // Each box value spans nine icons. Worked: box 1 with picture 3 gives icon 12; an index
    // outside the list leaves the icon as it was.
    const int icon = item->Box() * 9 + item->Picture();
    if (icon >= 0 && icon < m_icons.size())
        view->setIcon(0, m_icons[icon]);
}

void CChassisTreeBinding::Build(CChassisTreeItem *item)
{
    // Parents are built before their children, so each child finds its parent's view item;
    // expansion is applied once the children are added.
    OnItemInserted(item);
    for (int i = 0; i < item->ChildCount(); ++i)
        Build(item->Child(i));
    if (item->m_view)
        item->m_view->setExpanded(item->IsExpanded());
}

void CChassisTreeBinding::OnItemInserted(CChassisTreeItem *item)
{
    if (!m_control)
        return;
    auto *view = new CBoundItem(item);
    item->m_view = view;
    Show(item);
    // A top-level item goes straight into the control, a child under its parent's view item.
    if (!item->Parent())
        m_control->addTopLevelItem(view);
    else if (item->Parent()->m_view)
        item->Parent()->m_view->addChild(view);
}

void CChassisTreeBinding::OnItemChanged(CChassisTreeItem *item)
{
    Show(item);
}

void CChassisTreeBinding::OnItemAboutToBeRemoved(CChassisTreeItem *item)
{
    QTreeWidgetItem *view = item->m_view;
    if (!view || !m_control)
        return;
    // Each item of the subtree, walked depth-first until the walk leaves it, drops its view
    // pointer, because deleting the view item also deletes the view items below it.
    for (CChassisTreeItem *i = item; i && isWithin(i, item); i = m_tree->GetNextItem(i))
        i->m_view = nullptr;
    // Deleting can change the widget's current item; m_mirroring keeps that change from reaching
    // the tree in the middle of a removal.
    const bool mirroring = std::exchange(m_mirroring, true);
    delete view;
    m_mirroring = mirroring;
}

void CChassisTreeBinding::OnItemExpanded(CChassisTreeItem *item)
{
    // Nothing is done when the view already shows the tree's state.
    if (!m_control || !item->m_view || item->m_view->isExpanded() == item->IsExpanded())
        return;
    const bool mirroring = std::exchange(m_mirroring, true);
    item->m_view->setExpanded(item->IsExpanded());
    m_mirroring = mirroring;
}

void CChassisTreeBinding::OnCaretChanged(CChassisTreeItem *item)
{
    if (!m_control)
        return;
    const bool mirroring = std::exchange(m_mirroring, true);
    // An item that has no view item, or a null item, clears the widget's current item.
    m_control->setCurrentItem(item ? item->m_view : nullptr);
    m_mirroring = mirroring;
}

void CChassisTreeBinding::OnViewExpanded(QTreeWidgetItem *viewItem, bool expanded)
{
    CChassisTreeItem *item = ItemOf(viewItem);
    if (m_mirroring || !item)
        return;
    // The flag is set directly instead of through Expand, so observers, this binding included, are
    // not told again; others hear of it through itemExpanded.
    item->m_expanded = expanded;
    emit itemExpanded(item, expanded);
}

bool CChassisTreeBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (m_control && watched == m_control->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        CChassisTreeItem *item = ItemOf(m_control->itemAt(at));
        // Only a left press on an item that has a box is considered.
        if (mouse->button() == Qt::LeftButton && item && item->Box() != CChassisTree::NoBox) {
            // The box is the first 16 pixels of the item's picture.
            const QRect rect = m_control->visualItemRect(item->m_view);
            // A press within 20 pixels of the row's left edge counts as a click on the box.
            if (at.x() >= rect.left() && at.x() < rect.left() + 20) {
                emit boxClicked(item);
                // Returning false lets the widget handle the press as well, so selection and the
                // rest happen as usual.
                return false;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
