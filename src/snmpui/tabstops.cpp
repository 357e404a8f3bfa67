/*
 * Draws TAB-separated item text as aligned columns at tab stops. Stops come from the widget's
 * "tabStops" property in dialog units and become pixels through a base unit measured from the
 * font. TabCellPositions gives each cell's left edge. paint lets the style draw the item without
 * text and then draws each cell clipped to the text area; sizeHint widens the item to the end of
 * its last cell.
 */
#include "snmpui/tabstops.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kDefaultStopDialogUnits = 32;

// Returns the first stop strictly right of x. Past the last stop, stops repeat at the last gap, or
// at the last stop itself when there is only one. For stops {32, 64} and x 100 the step is 32,
// giving 64 + (36/32 + 1) * 32 = 128.
int nextStop(int x, const QList<int> &stops)
{
    for (int stop : stops)
        if (stop > x)
            return stop;
    const int last = stops.last();
    const int step = std::max(1, stops.size() > 1 ? last - stops.at(stops.size() - 2) : last);
    return last + ((x - last) / step + 1) * step;
}

} // namespace

int DialogBaseUnitX(const QFontMetrics &metrics)
{
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The width of 52 letters divided by 26 is twice the average letter width, so adding 1 and
    // halving rounds that average. For example, 364 px gives 14, then 7.
    return std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
}

QList<int> TabCellPositions(const QString &text, const QList<int> &stops,
                            const QFontMetrics &metrics)
{
    // Each TAB adds one position, so there is one entry per cell. Without stops, each cell starts
    // where the previous one ends.
    QList<int> positions{0};
    int x = 0;
    const QStringList cells = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
        x += metrics.horizontalAdvance(cells.at(i));
        x = stops.isEmpty() ? x : nextStop(x, stops);
        positions << x;
    }
    return positions;
}

QList<int> CTabStopDelegate::PixelStops(const QWidget *list, const QFontMetrics &metrics)
{
    // A missing or empty property gives one stop of 32 units, which nextStop repeats. With base 7
    // that is 32 * 7 / 4 = 56 px. Stops that are zero or not increasing are dropped, so the list
    // stays strictly increasing.
    QList<int> units = list ? list->property("tabStops").value<QList<int>>() : QList<int>();
    if (units.isEmpty())
        units = {kDefaultStopDialogUnits};
    const int base = DialogBaseUnitX(metrics);
    QList<int> stops;
    for (int unit : std::as_const(units))
        if (const int px = unit * base / 4; px > 0 && (stops.isEmpty() || px > stops.last()))
            stops << px;
    return stops;
}

void CTabStopDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus as any item; the cells after.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const QFontMetrics metrics(opt.font);
    const QList<int> positions = TabCellPositions(text, PixelStops(widget, metrics), metrics);
    const QStringList cells = text.split(QLatin1Char('\t'));
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setClipRect(area);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Each cell is one pixel wider than its text so nothing is cut inside it; the clip
        // rectangle cuts only what runs past the item.
        const QRect cell(area.left() + positions.at(i), area.top(),
                         metrics.horizontalAdvance(cells.at(i)) + 1, area.height());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cells.at(i));
    }
    painter->restore();
}

QSize CTabStopDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QFontMetrics metrics(opt.font);
    const QList<int> positions =
        TabCellPositions(opt.text, PixelStops(opt.widget, metrics), metrics);
    // The width runs to the end of the text after the last TAB, plus the focus margin and one
    // pixel on each side.
    const int width = positions.last()
                      + metrics.horizontalAdvance(opt.text.section(QLatin1Char('\t'), -1))
                      + 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    size.setWidth(width);
    return size;
}
