// What the reboot and software-download dialogs share on top of the chassis-tree dialog base: the
// walk of their sequences over the dialog's tree, the ticking of one item or of all cards or
// CTVs, and the columns of the tree control.
#pragma once

#include "operations/treewalk.h"
#include "shell/chassistree.h"

#include <QMap>
#include <QStringList>

class CChassisViewBaseDlg;
class QBoxLayout;
class QPushButton;
class QTreeWidget;
class QWidget;

class CChassisTreeWalk : public CTreeWalk
{
public:
    explicit CChassisTreeWalk(CChassisTree &tree);
    ~CChassisTreeWalk() override;
    CChassisTreeWalk(const CChassisTreeWalk &) = delete;
    CChassisTreeWalk &operator=(const CChassisTreeWalk &) = delete;

    bool FindFirstItem(const Qualifies &qualifies) override;
    bool FindNextItem(const Qualifies &qualifies) override;
    QObject *CurrentData() const override;
    CCtvObject *CurrentParentDevice() const override;
    void SetCurrentText(int column, const QString &text) override;
    CChassisTreeItem *CurrentItem() const { return m_cursor.item; }

private:
    bool Walk(CChassisTreeItem *from, const Qualifies &qualifies);

    CChassisTree &m_tree;
    CTreeCursor m_cursor;
};

// A click on an item's box: the box and the selection flag of its CTV, card or channel change
// together.
void ToggleTreeBox(CChassisTree &tree, CChassisTreeItem *item);
// "All LQB" (cards) or "All CTV": every such item that carries a box takes the state.
void TickAllTreeItems(CChassisTree &tree, bool cards, bool ticked);
// The control's headers; the first column half the width, the others a fifth each.
void SetupTreeColumns(QTreeWidget *control, const QStringList &headers);
// Each column as wide as its heading, its rows' texts and the texts it is given to show later
// (by column), and the control as wide as its columns, within the screen.
void FitTreeColumns(QTreeWidget *control, const QMap<int, QStringList> &later = {});

// The controls of a chassis dialog's tree: the label and the tree control (1172), whose box
// clicks tick items; and the "All LQB" (1169) and "All CTV" (1090) boxes.
QTreeWidget *AddChassisTree(CChassisViewBaseDlg *dialog, QBoxLayout *layout);
void AddTickAllBoxes(CChassisViewBaseDlg *dialog, QBoxLayout *layout);
// A push button of a chassis dialog, with its control id, added to the layout; it is no default
// button, so Enter in an edit presses nothing.
QPushButton *AddDialogButton(QWidget *dialog, QBoxLayout *layout, int id, const char *text);
