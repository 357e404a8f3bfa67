// The configuration tree at the left of a device window, and the toolbar whose control
// notifications go to the active view.
#pragma once

#include "platform/doctemplate.h"
#include "platform/winmsg.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

class QMdiSubWindow;
class QPalette;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

// Sent on by the notifying toolbar with the control's unchanged parameters.
constexpr UINT WM_SECTOOLBARWNDNOTIFY = WM_USER + 1001;

// The tree of a CTV's configuration pages. Choosing a node sends its text to the frame
// (WM_CONFIG_ITEM_SELECTED, wParam a QString pointer valid during the call), which opens the
// node's view. Derived views (the CM window's pages, the configuration-file editor's sections)
// replace FillTree and the heading and keep the selection.
//
// Make it, then call OnCreate (a constructor cannot reach the derived FillTree):
//     auto *view = new CConfigMenuView(doc, parent); view->OnCreate();
class CConfigMenuView : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    explicit CConfigMenuView(Document *document, QWidget *parent = nullptr);
    ~CConfigMenuView() override;

    static constexpr int kTreeId = 61221;
    // Pictures of the tree, in the order of the image list.
    enum Picture { ClosedFolder = 0, OpenFolder, Item, Picture4, Filters, Chassis };
    // Item data role holding an item's picture index.
    static constexpr int PictureRole = Qt::UserRole + 1;

    // Creates the tree, colours and heading, the image lists, then fills the tree. -1 on failure.
    virtual int OnCreate();
    // The CTV configuration tree; derived views fill their own.
    virtual void FillTree();
    // A query that answers false; nothing calls it.
    virtual bool IsTreeLocked() const { return false; }

    void CreateImageLists();
    void SetHeading(const QString &text);
    QString Heading() const;

    // Sends the item's text (the current item when none is given) to the frame. Result 0.
    LRESULT OnSelectItem(QTreeWidgetItem *item = nullptr);
    void OnItemExpanded(QTreeWidgetItem *item, bool expanded);

    QTreeWidget *GetTreeCtrl() const { return m_tree; }
    Document *GetDocument() const { return m_document.data(); }
    // ReadableTreeWidth of the tree.
    int ReadableWidth() const;
    QSize sizeHint() const override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    // Appends an item under parent (a top-level item when null) with its picture.
    QTreeWidgetItem *AddItem(QTreeWidgetItem *parent, const QString &text, int picture);
    void SetItemPicture(QTreeWidgetItem *item, int picture);
    // The window told about a chosen node: the nearest frame above the view.
    virtual QObject *NotifyTarget() const;

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    int m_closedFolder = 0;
    int m_openFolder = 1;
    int m_item = 2;
    int m_picture4 = 3;
    int m_picture5 = 4;
    int m_picture6 = 5;
    QList<QIcon> m_treePictures;
    QList<QIcon> m_checkBoxPictures; // kept for derived views

private:
    QPointer<Document> m_document;
    QTreeWidget *m_tree = nullptr;
};

// The width that shows a tree's heading and every node whole, folders open or closed, with room for
// the vertical scroll bar that opening folders may bring.
int ReadableTreeWidth(const QTreeWidget *tree);

// The selected item keeps the palette's highlight colours while its window lacks the focus, so the
// choice stays readable beside the pane in use.
void ShowSelectionAlways(QPalette &palette);

// Sizes a window of a tree pane when it first shows, so the tree's names and the toolbar read whole:
// the tree keeps its share of the width (1/share) or more, the page beside it its own size hint,
// all within the room of the window's parent.
void OpenReadable(QMdiSubWindow *window, QSplitter *splitter, const CConfigMenuView *tree, const QWidget *toolBar,
                  const QWidget *page, int share);

// A toolbar whose control notifications go, as WM_SECTOOLBARWNDNOTIFY, to the active view of the
// main window's active MDI child, or to the main window when that child has no active view.
class CCustomNotifyToolBar : public QToolBar
{
    Q_OBJECT
public:
    using QToolBar::QToolBar;
    // A control of the toolbar reports; always true (the toolbar's own handling does not run).
    bool OnCommand(WPARAM wParam, LPARAM lParam);
};
