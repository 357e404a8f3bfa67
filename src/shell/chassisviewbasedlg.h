// The base of the dialogs that act on several CTVs, cards or upstream channels of one chassis view
// at once: a check-box tree "Cable Networks" > chassis > CTV > cards kept in step with the CTVs'
// card-status polls, and walks over the ticked items. What is ticked lives in the device model's
// selection flags; the tree shows them.
#pragma once

#include "shell/chassistree.h"
#include "snmpui/snmpdlg.h"

#include <QList>
#include <QPointer>

class CChannelObject;
class CCtvObject;
class CLQBObject;
class CProfileObject;
class QTreeWidget;

// An item handle, null for none.
using HTREEITEM = CChassisTreeItem *;

// A tree notification as the hooks get it: the code, the item, and for an expansion whether it
// expanded.
struct CTreeNotify
{
    int code = 0;
    HTREEITEM item = nullptr;
    bool expanded = false;
};

// What an insertion was made with, handed to the card hook as a copy.
struct CTreeInsert
{
    HTREEITEM parent = nullptr;
    QString text;
    int picture = 0;
    int box = 0;
    QObject *data = nullptr;
};

class CChassisViewBaseDlg : public CSnmpDialog
{
public:
    // view: the chassis view whose chassis and CTVs the tree shows; it must not be null.
    CChassisViewBaseDlg(QWidget *parent, CProfileObject *view, int templateId);
    ~CChassisViewBaseDlg() override;

    CProfileObject *GetChassisView() const { return m_view; }
    CChassisTree &Tree() { return m_tree; }
    CChassisTreeBinding &TreeBinding() { return m_binding; }
    // Shows the tree in the template's tree control.
    void AttachTree(QTreeWidget *control);

    // Cards carry a box (default); without (restoring factory defaults) their items show none.
    void SetCardBoxes(bool boxes) { m_cardBoxes = boxes; }
    bool HasCardBoxes() const { return m_cardBoxes; }

    // ---- Virtual operations -------------------------------------------------------------------
    virtual void DoSet();
    virtual void DoGet();
    virtual void SetupTree();
    virtual void InitTree();
    virtual void FillTree();
    virtual int ExpandAll(HTREEITEM item);
    virtual HTREEITEM GetNextTreeItem(HTREEITEM item);
    virtual HTREEITEM FindChannelItem(HTREEITEM item, int upstreamIndex);
    virtual bool FindFirstDevice(bool selectedOnly);
    virtual bool FindNextDevice();
    virtual bool HasSelectedCard();
    virtual bool FindFirstSelectedCard();
    virtual bool FindNextSelectedCard();
    virtual bool HasSelectedChannel();
    virtual bool FindFirstSelectedChannel();
    virtual bool FindNextSelectedChannel();
    virtual void OnDeviceItemAdded(HTREEITEM item, bool flag, CCtvObject *device);
    virtual void OnCardItemAdded(HTREEITEM item, CLQBObject *card);
    virtual void OnCardItemInserted(HTREEITEM item, CLQBObject *card, CTreeInsert insert);
    virtual void OnTreeNotify(const CTreeNotify &notify, LRESULT *result);
    virtual void OnTreeItemExpanded(const CTreeNotify &notify, LRESULT *result);
    virtual void OnTreeNotify2(const CTreeNotify &notify, LRESULT *result);

    // ---- Plain operations ---------------------------------------------------------------------
    HTREEITEM FindChannelByIfIndex(int upstreamIndex);
    HTREEITEM FindItemOfObject(const QObject *object) const { return m_tree.FindItemOfObject(object); }
    // A card-status report of the CTV, and its time-out.
    void RefreshDeviceItem(CCtvObject *device);
    void OnDeviceTimeout(CCtvObject *device);
    void RemoveRemovedCardItems(CCtvObject *device);
    void UpdateCardItems(CCtvObject *device);
    void RenameCardItem(int n, CLQBObject *card);
    HTREEITEM InsertCardItem(int n, HTREEITEM ctvItem, CLQBObject *card);

    // The walks' cursors; null when none was found yet or the item went with a report.
    HTREEITEM GetCurrentDeviceItem() const { return m_device.item; }
    HTREEITEM GetCurrentCardItem() const { return m_card.item; }
    HTREEITEM GetCurrentChannelItem() const { return m_channel.item; }

    // The upstream interface index of a channel: 4 x slot + channel + 1, the slot at least 1 and
    // the channel at least 0.
    static int UpstreamIndex(const CChannelObject *channel);
    static QString CardItemText(const QString &prefix, int n, const CLQBObject *card);

    // Card-status reports of the chassis view's CTVs.
    void OnStatusUpdated(CCtvObject *device);
    void OnStatusTimedOut(CCtvObject *device);
    // Silent: the dialogs report their own time-outs.
    void OnSnmpTimeout() override {}
    void OnSnmpDone(int pduType) override { CSnmpDialog::OnSnmpDone(pduType); }

protected:
    // The status listeners (also when reopened) and the session, aimed at the placeholders unless a
    // target was given: the chassis view names the devices, not the current device.
    bool OnInitDialog() override;
    void SetCurrentDeviceItem(HTREEITEM item) { m_device.Set(item); }
    void SetCurrentCardItem(HTREEITEM item) { m_card.Set(item); }
    void SetCurrentChannelItem(HTREEITEM item) { m_channel.Set(item); }
    // The CTV's item rewritten: name, picture, its data, a box that shows its flag.
    void RewriteDeviceItem(HTREEITEM item, CCtvObject *device, int picture);
    // A card's item under the CTV's, with its hooks; its box shows the card's flag.
    HTREEITEM AddCardItem(HTREEITEM ctvItem, const QString &text, CLQBObject *card);
    // One item per card of the CTV, numbered from 1.
    void AddCardItems(HTREEITEM ctvItem, CCtvObject *device);

private:
    // Forward walk from a cursor (skipping its item) to the first item that qualifies.
    template <typename Pred>
    bool Walk(CTreeCursor &cursor, HTREEITEM from, bool skipFrom, Pred qualifies);
    void StopListening();

    CProfileObject *m_view;
    CChassisTree m_tree;
    CChassisTreeBinding m_binding{&m_tree};
    CTreeCursor m_device;
    CTreeCursor m_card;
    CTreeCursor m_channel;
    QList<QPointer<CCtvObject>> m_listeningTo;
    bool m_cardBoxes = true;
};
