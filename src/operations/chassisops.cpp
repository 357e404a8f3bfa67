/*
 * Walks a chassis tree for the operation sequences and builds, ticks and sizes the tree controls
 * of chassis dialogs. A CChassisTreeWalk registers its cursor with the tree for as long as it
 * lives. Its walk steps forward with GetNextItem until an item's data object passes the predicate,
 * then leaves the cursor there, or clears it at the end. The ticking helpers change an item's box
 * and its object's selection flag together. The column helpers set the control's headers and
 * widths.
 */
#include "operations/chassisops.h"

#include "platform/controls.h"
#include "shell/chassisviewbasedlg.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>

CChassisTreeWalk::CChassisTreeWalk(CChassisTree &tree) : m_tree(tree)
{
    // The destructor removes this same address, which is why the walk cannot be copied.
    m_tree.AddCursor(&m_cursor);
}

CChassisTreeWalk::~CChassisTreeWalk()
{
    m_tree.RemoveCursor(&m_cursor);
}

bool CChassisTreeWalk::Walk(CChassisTreeItem *from, const Qualifies &qualifies)
{
    // Items with no data object are skipped. Reaching the end clears the cursor, so CurrentData
    // and CurrentParentDevice give null and a later FindNextItem finds nothing.
    for (CChassisTreeItem *i = from; i; i = m_tree.GetNextItem(i)) {
        if (QObject *data = i->Data(); data && qualifies(data)) {
            m_cursor.Set(i);
            return true;
        }
    }
    m_cursor.Set(nullptr);
    return false;
}

bool CChassisTreeWalk::FindFirstItem(const Qualifies &qualifies)
{
    return Walk(m_tree.GetFirstItem(), qualifies);
}

bool CChassisTreeWalk::FindNextItem(const Qualifies &qualifies)
{
    // A current item that a card report took away: the walk goes on after the item before it.
    CChassisTreeItem *from = m_cursor.From();
    // With no item to go on from, Walk gets null and only clears the cursor.
    return Walk(from ? m_tree.GetNextItem(from) : nullptr, qualifies);
}

QObject *CChassisTreeWalk::CurrentData() const
{
    return m_cursor.item ? m_cursor.item->Data() : nullptr;
}

CCtvObject *CChassisTreeWalk::CurrentParentDevice() const
{
    // A card under a CTV gives that CTV; an item whose parent holds anything else, or that has no
    // parent, gives null.
    CChassisTreeItem *parent = m_cursor.item ? m_cursor.item->Parent() : nullptr;
    return parent ? qobject_cast<CCtvObject *>(parent->Data()) : nullptr;
}

void CChassisTreeWalk::SetCurrentText(int column, const QString &text)
{
    if (m_cursor.item)
        m_tree.SetItemText(m_cursor.item, text, column);
}

namespace {

void setFlag(QObject *data, bool ticked)
{
    // Objects of any other type keep their flag.
    if (auto *device = qobject_cast<CCtvObject *>(data))
        device->SetSelected(ticked);
    else if (auto *card = qobject_cast<CLQBObject *>(data))
        card->SetSelected(ticked);
    else if (auto *channel = qobject_cast<CChannelObject *>(data))
        channel->SetSelected(ticked);
}

} // namespace

void ToggleTreeBox(CChassisTree &tree, CChassisTreeItem *item)
{
    if (!item || item->Box() == CChassisTree::NoBox || !item->Data())
        return;
    // A TickedBox turns empty; any other box turns ticked.
    const bool ticked = item->Box() != CChassisTree::TickedBox;
    setFlag(item->Data(), ticked);
    tree.SetItemBox(item, ticked ? CChassisTree::TickedBox : CChassisTree::EmptyBox);
}

void TickAllTreeItems(CChassisTree &tree, bool cards, bool ticked)
{
    for (CChassisTreeItem *i = tree.GetFirstItem(); i; i = tree.GetNextItem(i)) {
        QObject *data = i->Data();
        // True picks card items and false picks CTV items, so channel items are never ticked here.
        const bool wanted = cards ? qobject_cast<CLQBObject *>(data) != nullptr : qobject_cast<CCtvObject *>(data) != nullptr;
        if (!wanted || i->Box() == CChassisTree::NoBox)
            continue;
        setFlag(data, ticked);
        tree.SetItemBox(i, ticked ? CChassisTree::TickedBox : CChassisTree::EmptyBox);
    }
}

void SetupTreeColumns(QTreeWidget *control, const QStringList &headers)
{
    if (!control)
        return;
    control->setColumnCount(int(headers.size()));
    control->setHeaderLabels(headers);
    control->header()->show();
    // For example, a viewport of 800 with a minimum of 760 gives a first column of 400 and 160 for
    // each other one.
    const int width = qMax(control->viewport()->width(), control->minimumWidth());
    for (int c = 0; c < headers.size(); ++c)
        control->setColumnWidth(c, c == 0 ? width / 2 : width / 5);
}

void FitTreeColumns(QTreeWidget *control, const QMap<int, QStringList> &later)
{
    if (!control)
        return;
    QStyle *style = control->style();
    // A cell's text stands between the item's margins.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, control) + 1) + 4;
    int total = 0;
    for (int c = 0; c < control->columnCount(); ++c) {
        // The call goes through the QAbstractItemView base, where sizeHintForColumn is public.
        int width = qMax(control->header()->sectionSizeHint(c), static_cast<const QAbstractItemView *>(control)->sizeHintForColumn(c));
        for (const QString &text : later.value(c))
            width = qMax(width, control->fontMetrics().horizontalAdvance(text) + margin);
        control->setColumnWidth(c, width);
        total += width;
    }
    // Both frame edges and a vertical scroll bar are added. On a screen 2000 wide, the result is
    // capped at 1800. The minimum width only ever grows.
    int wanted = total + 2 * control->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, control);
    if (const QScreen *screen = control->screen())
        wanted = qMin(wanted, screen->availableGeometry().width() * 9 / 10);
    if (wanted > control->minimumWidth())
        control->setMinimumWidth(wanted);
}

QTreeWidget *AddChassisTree(CChassisViewBaseDlg *dialog, QBoxLayout *layout)
{
    layout->addWidget(new QLabel(QStringLiteral("Cable Modem Termination System: "), dialog));
    auto *tree = new QTreeWidget(dialog);
    // Wide enough for the status columns the sequences write.
    tree->setMinimumSize(760, 260);
    setControlId(tree, 1172);
    layout->addWidget(tree);
    // The dialog is the connection's context, so the connection ends with the dialog.
    QObject::connect(&dialog->TreeBinding(), &CChassisTreeBinding::boxClicked, dialog,
                     [dialog](CChassisTreeItem *item) { ToggleTreeBox(dialog->Tree(), item); });
    return tree;
}

void AddTickAllBoxes(CChassisViewBaseDlg *dialog, QBoxLayout *layout)
{
    auto *ticks = new QHBoxLayout;
    layout->addLayout(ticks);
    // 1169 ticks the cards and 1090 ticks the CTVs.
    for (auto [id, text] : {std::pair{1169, "All LQB"}, std::pair{1090, "All CTV"}}) {
        auto *box = new QCheckBox(QString::fromLatin1(text), dialog);
        setControlId(box, id);
        ticks->addWidget(box);
        const bool cards = id == 1169;
        // toggled also fires when code changes the box, so that ticks the tree as well.
        QObject::connect(box, &QCheckBox::toggled, dialog,
                         [dialog, cards](bool on) { TickAllTreeItems(dialog->Tree(), cards, on); });
    }
}

QPushButton *AddDialogButton(QWidget *dialog, QBoxLayout *layout, int id, const char *text)
{
    auto *button = new QPushButton(QString::fromLatin1(text), dialog);
    button->setAutoDefault(false);
    setControlId(button, id);
    layout->addWidget(button);
    return button;
}
