/*
 * A horizontal header that draws a section itself once a sort image has been set on it.
 * SetSortImage records the sorted column and its direction and marks that column owner-drawn.
 * paintSection then draws such columns through DrawItem, which fills the button background, draws
 * the elided label and, on the sorted column only, a two-tone arrow. The mouse handlers track the
 * section under a left press so its label is drawn shifted while pressed.
 */
#include "snmpui/sortheaderctrl.h"

#include <QMouseEvent>
#include <QPainter>

CSortHeaderCtrl::CSortHeaderCtrl(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
}

void CSortHeaderCtrl::SetSortImage(int column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    // A column stays owner-drawn once marked, even after another column becomes the sorted one.
    m_ownerDrawn.insert(column);
    viewport()->update();
}

QRect CSortHeaderCtrl::LabelRect(const QRect &item, int o, bool pressed, bool sorted)
{
    QRect label = item;
    if (pressed)
        label.adjust(1, 2, 1, 0);
    // A sorted column gives up 3*o on the right for the arrow. For example, item 0..99 with o = 8
    // has its right edge set to 75, and the o inset on each side then leaves 8..67.
    if (sorted)
        label.setRight(label.right() - 3 * o);
    return label.adjusted(o, 0, -o, 0);
}

CSortHeaderCtrl::Arrow CSortHeaderCtrl::ArrowLines(const QRect &item, int o, bool ascending)
{
    // Right and bottom as the item rectangle's edges (one past its last pixel).
    const int r = item.left() + item.width();
    const int b = item.top() + item.height();
    Arrow arrow;
    if (ascending) {
        // For example, with right edge 100 and o = 8, the ascending lit lines run from (84,7) to
        // (88,b-8) and then across to (78,b-8).
        arrow.lit = {QLine(r - 2 * o, o - 1, r - 3 * o / 2, b - o),
                     QLine(r - 3 * o / 2, b - o, r - 5 * o / 2 - 2, b - o)};
        arrow.dark = {QLine(r - 5 * o / 2 - 1, b - o - 1, r - 2 * o, o - 2)};
    } else {
        arrow.lit = {QLine(r - 3 * o / 2, o - 1, r - 2 * o - 1, b - o + 1)};
        arrow.dark = {QLine(r - 2 * o - 1, b - o, r - 5 * o / 2 - 1, o - 1),
                      QLine(r - 5 * o / 2 - 1, o - 1, r - 3 * o / 2, o - 1)};
    }
    return arrow;
}

void CSortHeaderCtrl::mousePressEvent(QMouseEvent *event)
{
    m_pressed =
        event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    QHeaderView::mousePressEvent(event);
}

void CSortHeaderCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
    viewport()->update();
}

void CSortHeaderCtrl::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!IsOwnerDrawn(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    DrawItem(painter, rect, logicalIndex);
}

void CSortHeaderCtrl::DrawItem(QPainter *painter, const QRect &rect, int column) const
{
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, palette().button());
    // The inset unit o is twice the width of a space in the painter's font.
    const int o = 2 * painter->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const bool sorted = column == m_sortColumn;
    const bool pressed = column == m_pressed;
    const QRect label = LabelRect(rect, o, pressed, sorted);
    if (label.width() > 0 && model()) {
        QString text =
            model()->headerData(column, orientation(), Qt::DisplayRole).toString().left(255);
        const int align = model()->headerData(column, orientation(), Qt::TextAlignmentRole).toInt();
        const Qt::Alignment h = (align & Qt::AlignHCenter) ? Qt::AlignHCenter
                                : (align & Qt::AlignRight) ? Qt::AlignRight
                                                           : Qt::AlignLeft;
        text = painter->fontMetrics().elidedText(text, Qt::ElideRight, label.width());
        painter->setPen(palette().buttonText().color());
        painter->drawText(label, int(h | Qt::AlignVCenter | Qt::TextSingleLine), text);
    }
    if (sorted) {
        const Arrow arrow = ArrowLines(rect, o, m_ascending);
        painter->setPen(QPen(palette().light().color(), 1));
        painter->drawLines(arrow.lit);
        painter->setPen(QPen(palette().dark().color(), 1));
        painter->drawLines(arrow.dark);
    }
    painter->restore();
}
