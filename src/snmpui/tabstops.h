// Rows whose cells are joined by TABs, drawn as a list box with tab stops draws them: each TAB moves
// the text to the next tab stop to the right of where the text before it ends.
#pragma once

#include <QList>
#include <QStyledItemDelegate>

class QFontMetrics;

// Horizontal dialog base unit of a font: half the average width of the alphabet's letters, rounded.
int DialogBaseUnitX(const QFontMetrics &metrics);

// Where each TAB-separated cell of text starts, in pixels from the text's left edge. stops are
// pixel positions in increasing order; past the last one each further TAB moves on by the last
// interval (by the one stop when there is only one).
QList<int> TabCellPositions(const QString &text, const QList<int> &stops,
                            const QFontMetrics &metrics);

// The delegate of a list box: reads the tab stops (dialog units) from the list's "tabStops"
// property; without them a stop every 32 dialog units, as a list box has by default.
class CTabStopDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tab stops of the list in pixels for its font.
    static QList<int> PixelStops(const QWidget *list, const QFontMetrics &metrics);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
