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

    // Now: filled whole at once; InSlices: the root only, FillSome adds the rest.
    enum class Fill { Now, InSlices };
    CCMTSTreeView(QList<CCMTSObject *> *chassisList, QWidget *parent = nullptr,
                  Fill fill = Fill::Now);
    ~CCMTSTreeView() override;

    // Card-status reports of the CTVs: green with their cards, or red.
    void OnStatusUpdated(CCtvObject *device);
    void FillTree();
    // Adds the items of the next chassis and CTVs for about `ms` milliseconds (one at least) and
    // listens to their CTVs; false once every one is in.
    bool FillSome(qint64 ms);
    int FilledCtvs() const { return m_filledCtvs; }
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
    // An item in no tree yet.
    QTreeWidgetItem *LooseItem(const QString &text, int picture, QObject *data, int box);
    void SetPicture(QTreeWidgetItem *item, int picture);
    void SetBox(QTreeWidgetItem *item, int box);
    void RewriteDeviceItem(QTreeWidgetItem *item, CCtvObject *device, int picture);
    void AddChannelItems(QTreeWidgetItem *cardItem, CLQBObject *card);
    void OnItemExpanded(QTreeWidgetItem *item, bool expanded);
    void SetupImageLists();

    QList<CCMTSObject *> *m_chassisList;
    // Where the fill stands.
    QTreeWidgetItem *m_root = nullptr;
    QTreeWidgetItem *m_fillChassisItem = nullptr;
    int m_fillChassis = 0;
    int m_fillDevice = 0;
    int m_filledCtvs = 0;
    QList<QIcon> m_pictures;
    QList<QIcon> m_boxes;
    QHash<const QObject *, QTreeWidgetItem *> m_items;
};

QString CardItemLabel(int n, const QString &slot);
// The 27 icons of a device tree, box b and picture p at b * 9 + p; none when the bitmaps are missing.
QList<QIcon> BoxedDeviceStateIcons();
// Light green, dark text, the selection shown also without focus.
void SetDeviceTreeColours(QTreeWidget *tree);
