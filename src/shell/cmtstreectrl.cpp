/*
 * Builds a CChassisTree from one chassis view and passes caret moves to the owner window. Each
 * constructor registers this object as an observer of its own tree and the destructor removes it;
 * m_binding is built on m_tree, which is declared before it. Attach, SetupTree and then FillTree
 * put the model on screen. FillTree rebuilds from scratch, expands every item and selects the
 * first CTV of the first chassis.
 */
#include "shell/cmtstreectrl.h"

#include "platform/winmsg.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"

CCmtsTreeCtrl::CCmtsTreeCtrl()
{
    m_tree.AddObserver(this);
}

CCmtsTreeCtrl::CCmtsTreeCtrl(CProfileObject *view, QObject *notifyWindow) : m_view(view), m_notify(notifyWindow)
{
    Q_ASSERT(view);
    m_tree.AddObserver(this);
}

CCmtsTreeCtrl::~CCmtsTreeCtrl()
{
    m_tree.RemoveObserver(this);
}

void CCmtsTreeCtrl::Attach(QTreeWidget *control)
{
    m_binding.Attach(control);
}

void CCmtsTreeCtrl::SetupTree()
{
    m_binding.SetupTree();
}

void CCmtsTreeCtrl::FillTree()
{
    m_tree.DeleteAllItems();
    CChassisTreeItem *root = m_tree.InsertItem(nullptr, QStringLiteral("Cable Networks"), CChassisTree::Network,
                                               CChassisTree::NoBox, nullptr);
    // Without a view only the root item is made; null chassis and null CTVs get no item.
    for (CCMTSObject *chassis : m_view ? m_view->GetCmtsList() : QList<CCMTSObject *>()) {
        if (!chassis)
            continue;
        CChassisTreeItem *chassisItem =
            m_tree.InsertItem(root, chassis->GetName(), CChassisTree::Chassis, CChassisTree::NoBox, nullptr);
        for (CCtvObject *device : chassis->GetCtvList()) {
            if (device)
                m_tree.InsertItem(chassisItem, device->GetName(), CChassisTree::YellowClosed,
                                  device->IsSelected() ? CChassisTree::TickedBox : CChassisTree::EmptyBox, device);
        }
    }
    // Walks every item in GetNextItem order, starting at the root.
    for (CChassisTreeItem *i = root; i; i = m_tree.GetNextItem(i))
        m_tree.Expand(i);
    // With no chassis nothing is selected.
    if (CChassisTreeItem *firstChassis = root->Child(0))
        m_tree.SelectItem(firstChassis->Child(0));
}

void CCmtsTreeCtrl::OnCaretChanged(CChassisTreeItem *item)
{
    // Only items that carry an object post, which here are only the CTV items; the QPointer keeps
    // a destroyed owner from being posted to.
    if (item && item->Data() && m_notify)
        postMessage(m_notify, WM_TREE_CTV_SELECTED, 0, reinterpret_cast<LPARAM>(item->Data()));
}
