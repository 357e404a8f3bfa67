/*
 * Fills and drives the section tree at the left of the editor. The tree gets one top-level item
 * per text from CCabCfgFrame::SectionTexts. Double click and Enter both go through
 * OnSelectItemChecked. It clears m_refused, runs the base's OnSelectItem, and selects m_remembered
 * again when SetSelectionRefused set a refusal during that call. m_remembered is the item to go
 * back to; OnInitialUpdate and SetSelectionRefused set it.
 */
#include "cmconfig/cabcfgmenuview.h"

#include "cmconfig/cabcfgdoc.h"

#include <QKeyEvent>
#include <QTreeWidget>

CCabCfgMenuview::CCabCfgMenuview(Document *document, QWidget *parent) : CConfigMenuView(document, parent) {}

int CCabCfgMenuview::OnCreate()
{
    if (CConfigMenuView::OnCreate() < 0)
        return -1;
    SetHeading(QStringLiteral("CM Config File Parameters"));
    connect(GetTreeCtrl(), &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { OnSelectItemChecked(item); });
    return 0;
}

void CCabCfgMenuview::FillTree()
{
    QTreeWidget *tree = GetTreeCtrl();
    if (!tree)
        return;
    tree->clear();
    // clear() deletes every item, so the old pointer would dangle; it stays null until
    // OnInitialUpdate or a refusal sets it again.
    m_remembered = nullptr;
    for (const QString &text : CCabCfgFrame::SectionTexts())
        AddItem(nullptr, text, m_item);
    tree->setCurrentItem(tree->topLevelItem(0));
}

void CCabCfgMenuview::OnInitialUpdate()
{
    if (QTreeWidget *tree = GetTreeCtrl()) {
        tree->setFocus();
        m_remembered = tree->currentItem();
    }
}

LRESULT CCabCfgMenuview::OnSelectItemChecked(QTreeWidgetItem *item)
{
    // Reset first, so a refusal left over from an earlier selection cannot send this one back.
    m_refused = 0;
    OnSelectItem(item);
    // The tree is only reset when m_remembered is set; with no remembered item a refused change
    // leaves the clicked item current.
    if (m_refused && m_remembered && GetTreeCtrl())
        GetTreeCtrl()->setCurrentItem(m_remembered);
    return 0;
}

void CCabCfgMenuview::SetSelectionRefused(int refused, const QString &currentSection)
{
    m_refused = refused;
    QTreeWidget *tree = GetTreeCtrl();
    if (!refused || !tree)
        return;
    // The match is on exact item text; when nothing matches, the previously remembered item stays
    // the one restored.
    const QList<QTreeWidgetItem *> items = tree->findItems(currentSection, Qt::MatchExactly);
    if (!items.isEmpty())
        m_remembered = items.first();
    if (m_remembered)
        tree->setCurrentItem(m_remembered);
}

bool CCabCfgMenuview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GetTreeCtrl() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnSelectItemChecked(GetTreeCtrl()->currentItem());
            // Returning true keeps the tree from also handling Enter itself.
            return true;
        }
    }
    return CConfigMenuView::eventFilter(watched, event);
}
