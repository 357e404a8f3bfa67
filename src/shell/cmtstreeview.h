// The navigator of one open chassis view: "Cable Networks" > chassis > CTV > cards > channels, with
// a "Connected Modems" entry under each answered CTV. Fed by the CTVs' card-status collectors.
#pragma once

#include "shell/chassistree.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTreeWidget>

class CCMTSObject;
class CChannelObject;
class CCtvObject;
class CLQBObject;
class QMdiSubWindow;

class CCMTSTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    // The pictures of DEVICESTATE and the boxes of CHKBOXS1, as the chassis dialogs' trees have them.
    using Picture = CChassisTree::Picture;
    using enum CChassisTree::Picture;
    using Box = CChassisTree::Box;
    using enum CChassisTree::Box;
    class CTreeItem;

    CCMTSTreeView(QList<CCMTSObject *> *chassisList, QWidget *parent = nullptr);
    ~CCMTSTreeView() override;

    // Card-status reports of the CTVs: green with their cards, or red.
    void OnStatusUpdated(CCtvObject *device);
    void FillTree();
    void RefreshDeviceItem(CCtvObject *device);
    void UpdateCardItems(CCtvObject *device);
    void RemoveStaleCards(CCtvObject *device);
    void RelabelCardItem(int n, CLQBObject *card);
    void InsertCardItem(int n, QTreeWidgetItem *ctvItem, CLQBObject *card);
    void OnDeviceTimeout(CCtvObject *device);

    // What a double-click does.
    void OpenItem(QTreeWidgetItem *item);
    bool IsCtvSelected() const;
    CCtvObject *GetSelectedCtv() const;
    void MakeSelectedCtvCurrent();
    QTreeWidgetItem *GetNextTreeItem(QTreeWidgetItem *item) const;
    // The item that shows a chassis, CTV, card or channel; null when this tree shows none.
    QTreeWidgetItem *ItemOf(const QObject *object) const;

    // The model object an item stands for; null for the root, "Connected Modems" and a gone object.
    static QObject *ItemData(const QTreeWidgetItem *item);
    static int ItemPicture(const QTreeWidgetItem *item);
    static int ItemBox(const QTreeWidgetItem *item);

    // Open status or configuration window of a device (address and community compared exactly).
    static QWidget *FindCmWatchFrame(const QString &address, const QString &community);
    static QWidget *FindConfigFrame(const QString &address, const QString &community);

    // The popup menu's commands, for the main frame.
    static constexpr int kRefreshView = 40137;
    static constexpr int kChangeSnmpSettings = 40228;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QTreeWidgetItem *NewItem(QTreeWidgetItem *parent, const QString &text, int picture, QObject *data,
                             int box = NoBox);
    void SetPicture(QTreeWidgetItem *item, int picture);
    void SetBox(QTreeWidgetItem *item, int box);
    void RewriteDeviceItem(QTreeWidgetItem *item, CCtvObject *device, int picture);
    void AddChannelItems(QTreeWidgetItem *cardItem, CLQBObject *card);
    void OnItemExpanded(QTreeWidgetItem *item, bool expanded);
    void SetupImageLists();

    QList<CCMTSObject *> *m_chassisList;
    QList<QIcon> m_pictures;
    QList<QIcon> m_boxes;
    QHash<const QObject *, QTreeWidgetItem *> m_items;
};

QString CardItemLabel(int n, const QString &slot);
// The 27 icons of a device tree, box b and picture p at b * 9 + p; none when the bitmaps are missing.
QList<QIcon> BoxedDeviceStateIcons();
// Light green, dark text, the selection shown also without focus.
void SetDeviceTreeColours(QTreeWidget *tree);
