// A read-only picture of one chassis view, "Cable Networks" > chassis > CTV, with a box per CTV
// that shows its selection flag; the CTV the operator selects is posted to the owner window
// (WM_TREE_CTV_SELECTED, lParam the CTV). It takes over a tree control of a dialog template.
#pragma once

#include "shell/chassistree.h"

#include <QObject>
#include <QPointer>

class CProfileObject;
class QTreeWidget;

class CCmtsTreeCtrl : public QObject, public CChassisTreeObserver
{
    Q_OBJECT
public:
    CCmtsTreeCtrl();
    // view must not be null; notifyWindow may be.
    CCmtsTreeCtrl(CProfileObject *view, QObject *notifyWindow);
    ~CCmtsTreeCtrl() override;

    // Shows the tree in the template's control.
    void Attach(QTreeWidget *control);
    void SetupTree();
    void FillTree();

    CChassisTree &Tree() { return m_tree; }
    CChassisTreeBinding &Binding() { return m_binding; }

    void OnCaretChanged(CChassisTreeItem *item) override;

private:
    CProfileObject *m_view = nullptr;
    QPointer<QObject> m_notify;
    CChassisTree m_tree;
    CChassisTreeBinding m_binding{&m_tree};
};
