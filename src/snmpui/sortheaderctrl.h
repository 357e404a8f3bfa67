// A list header that marks the sorted column with a raised arrow. The owner sorts its list itself
// and calls SetSortImage after each sort; only the sorted column's item is drawn by this class.
#pragma once

#include <QHeaderView>
#include <QLine>
#include <QList>
#include <QSet>

class CSortHeaderCtrl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CSortHeaderCtrl(QWidget *parent = nullptr);

    void SetSortImage(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }
    // The item is drawn by DrawItem (the column was given a sort image once).
    bool IsOwnerDrawn(int column) const { return m_ownerDrawn.contains(column); }

    // The arrow in an item of that rectangle, o being twice the width of a blank: the lines in the
    // highlight colour, then the one in the shadow colour.
    struct Arrow
    {
        QList<QLine> lit;
        QList<QLine> dark;
    };
    static Arrow ArrowLines(const QRect &item, int o, bool ascending);
    // Where the label goes: pressed items move, the sorted one leaves room for the arrow.
    static QRect LabelRect(const QRect &item, int o, bool pressed, bool sorted);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void DrawItem(QPainter *painter, const QRect &rect, int column) const;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_sortColumn = -1;
    bool m_ascending = true;
    QSet<int> m_ownerDrawn;
    int m_pressed = -1;
};
