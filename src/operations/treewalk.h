// What the sequences of the chassis-tree dialogs need of the dialog's tree: a walk that keeps its
// place at a current item, the model object of that item, and the texts of its row.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CCtvObject;

class CTreeWalk
{
public:
    // Whether an item's model object (a CCtvObject or a CLQBObject) is wanted.
    using Qualifies = std::function<bool(QObject *data)>;

    virtual ~CTreeWalk() = default;
    // From the tree's first item, or from after the current one, in depth-first order: the first
    // item whose object qualifies becomes the current item. False when none does.
    virtual bool FindFirstItem(const Qualifies &qualifies) = 0;
    virtual bool FindNextItem(const Qualifies &qualifies) = 0;
    // The current item's object, and the CTV of a current card item (its parent's object); null
    // when there is no current item or it went with a card-status report.
    virtual QObject *CurrentData() const = 0;
    virtual CCtvObject *CurrentParentDevice() const = 0;
    // A cell of the current item's row; nothing when there is no current item.
    virtual void SetCurrentText(int column, const QString &text) = 0;
};
