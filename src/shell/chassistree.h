// The items of a check-box tree of a chassis view, without a widget: text per column, a DEVICESTATE
// picture, a CHKBOXS state picture and the model object each item stands for. The chassis dialogs
// build and walk it; a binding shows it in a tree control and hands the operator's clicks back.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include <QIcon>
#include <QTreeWidget>

class CChassisTreeItem
{
public:
    CChassisTreeItem *Parent() const { return m_parent; }
    int ChildCount() const { return int(m_children.size()); }
    CChassisTreeItem *Child(int i) const;
    QString Text(int column = 0) const { return m_texts.value(column); }
    int ColumnCount() const { return int(m_texts.size()); }
    int Picture() const { return m_picture; }
    int Box() const { return m_box; }
    // The object the item stands for; null for the root, a chassis, or an object that is gone.
    QObject *Data() const { return m_data.data(); }
    bool IsExpanded() const { return m_expanded; }
    // The item of the view that shows it (one binding per tree).
    QTreeWidgetItem *ViewItem() const { return m_view; }

private:
    friend class CChassisTree;
    friend class CChassisTreeBinding;
    CChassisTreeItem *m_parent = nullptr;
    int m_index = 0; // among its siblings
    std::vector<std::unique_ptr<CChassisTreeItem>> m_children;
    QStringList m_texts;
    int m_picture = 0;
    int m_box = 0;
    QPointer<QObject> m_data;
    const QObject *m_key = nullptr; // the data as it was given, the key of the object index
    bool m_expanded = false;
    QTreeWidgetItem *m_view = nullptr;
};

// What a view of the tree hears; each call comes after the change, but the removal before it.
class CChassisTreeObserver
{
public:
    virtual ~CChassisTreeObserver() = default;
    virtual void OnItemInserted(CChassisTreeItem *item) { (void)item; }
    virtual void OnItemChanged(CChassisTreeItem *item) { (void)item; }
    virtual void OnItemAboutToBeRemoved(CChassisTreeItem *item) { (void)item; }
    virtual void OnItemExpanded(CChassisTreeItem *item) { (void)item; }
    virtual void OnCaretChanged(CChassisTreeItem *item) { (void)item; }
};

// A walk's place in the tree. When its item is deleted the cursor holds none, and the walk goes on
// after the item that stood before it.
struct CTreeCursor
{
    CChassisTreeItem *item = nullptr;
    CChassisTreeItem *resume = nullptr;
    // Where the next step of a walk starts from.
    CChassisTreeItem *From() const { return item ? item : resume; }
    void Set(CChassisTreeItem *i)
    {
        item = i;
        resume = nullptr;
    }
};

class CChassisTree
{
public:
    // DEVICESTATE pictures, by position.
    enum Picture {
        RedClosed = 0,
        GreenOpen = 1,
        Window = 2,
        YellowClosed = 3,
        YellowOpen = 4,
        GreenClosed = 5,
        Card = 6,
        Chassis = 7,
        Network = 8
    };
    // CHKBOXS state pictures.
    enum Box { NoBox = 0, EmptyBox = 1, TickedBox = 2 };

    CChassisTree() = default;
    ~CChassisTree();
    CChassisTree(const CChassisTree &) = delete;
    CChassisTree &operator=(const CChassisTree &) = delete;

    void AddObserver(CChassisTreeObserver *observer);
    void RemoveObserver(CChassisTreeObserver *observer);
    // Kept valid when items go (see CTreeCursor).
    void AddCursor(CTreeCursor *cursor);
    void RemoveCursor(CTreeCursor *cursor) { m_cursors.removeAll(cursor); }

    // Inserted last among the parent's children (a top-level item without parent).
    CChassisTreeItem *InsertItem(CChassisTreeItem *parent, const QString &text, int picture, int box,
                                 QObject *data);
    // The item and everything below it.
    void DeleteItem(CChassisTreeItem *item);
    void DeleteAllItems();
    void SetItemText(CChassisTreeItem *item, const QString &text, int column = 0);
    void SetItemPicture(CChassisTreeItem *item, int picture);
    void SetItemBox(CChassisTreeItem *item, int box);
    void SetItemData(CChassisTreeItem *item, QObject *data);
    void Expand(CChassisTreeItem *item, bool expand = true);
    void SelectItem(CChassisTreeItem *item);
    CChassisTreeItem *GetSelectedItem() const { return m_caret; }

    int TopLevelCount() const { return int(m_top.size()); }
    CChassisTreeItem *TopLevelItem(int i) const;
    CChassisTreeItem *GetFirstItem() const { return TopLevelItem(0); }
    // Depth-first pre-order: the first child, else the next sibling of the item or of its nearest
    // ancestor that has one; null after the last.
    CChassisTreeItem *GetNextItem(const CChassisTreeItem *item) const;
    CChassisTreeItem *GetNextSibling(const CChassisTreeItem *item) const;
    // The first item in tree order whose data is the object; the object is never dereferenced, so
    // a pointer that stands for nothing here is safe to ask about.
    CChassisTreeItem *FindItemOfObject(const QObject *object) const;
    int ItemCount() const { return m_count; }

private:
    std::vector<std::unique_ptr<CChassisTreeItem>> &Siblings(CChassisTreeItem *parent);
    // The item that stands last in tree order before the item's subtree.
    CChassisTreeItem *ItemBefore(CChassisTreeItem *item);
    void Unindex(CChassisTreeItem *item);
    void ForgetSubtree(CChassisTreeItem *root, CChassisTreeItem *before);
    template <typename F>
    void Tell(F f);

    std::vector<std::unique_ptr<CChassisTreeItem>> m_top;
    QMultiHash<const QObject *, CChassisTreeItem *> m_byObject;
    QList<CChassisTreeObserver *> m_observers;
    QList<CTreeCursor *> m_cursors;
    CChassisTreeItem *m_caret = nullptr;
    int m_count = 0;
};

// Shows a chassis tree in a tree control of a dialog template and reports what the operator does
// with it. Each item shows its box and its picture side by side.
class CChassisTreeBinding : public QObject, public CChassisTreeObserver
{
    Q_OBJECT
public:
    explicit CChassisTreeBinding(CChassisTree *tree, QObject *parent = nullptr);
    ~CChassisTreeBinding() override;

    // Takes over the control: what it showed goes, the tree's items come.
    void Attach(QTreeWidget *control);
    QTreeWidget *Control() const { return m_control.data(); }
    // Buttons, lines, no drag and drop, selection always shown; the device tree's colours; the
    // pictures (false, and no pictures, when they cannot be loaded).
    bool SetupTree();
    CChassisTreeItem *ItemOf(const QTreeWidgetItem *viewItem) const;

    void OnItemInserted(CChassisTreeItem *item) override;
    void OnItemChanged(CChassisTreeItem *item) override;
    void OnItemAboutToBeRemoved(CChassisTreeItem *item) override;
    void OnItemExpanded(CChassisTreeItem *item) override;
    void OnCaretChanged(CChassisTreeItem *item) override;

signals:
    // A left click on the item's box.
    void boxClicked(CChassisTreeItem *item);
    // The operator expanded or collapsed the item.
    void itemExpanded(CChassisTreeItem *item, bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Show(CChassisTreeItem *item);
    void Build(CChassisTreeItem *item);
    void OnViewExpanded(QTreeWidgetItem *viewItem, bool expanded);

    CChassisTree *m_tree;
    QPointer<QTreeWidget> m_control;
    QList<QIcon> m_icons;
    bool m_mirroring = false;
};
