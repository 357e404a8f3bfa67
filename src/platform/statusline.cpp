/*
 * Keeps long status texts from widening their window and carries menu prompts to a status line.
 * StatusPane lets the layout squeeze it below its text's width, paints only what fits with an
 * ellipsis, and shows the whole text as a tool tip on hover. A status bar can mirror its current
 * message into its own tool tip. A proxy style installed on the whole application lets menus
 * highlight disabled items. An event filter on a popup menu resends that menu's status-tip events
 * to a chosen window.
 */
#include "platform/statusline.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>

namespace {
// Answering 1 to SH_Menu_AllowActiveAndDisabled lets a disabled menu item be highlighted; every
// other hint comes from the wrapped style.
class PromptingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
} // namespace

StatusPane::StatusPane(QWidget *parent) : QLabel(parent)
{
    // With an Ignored horizontal policy the layout may give the pane less than its hint, so a long
    // text never widens the bar; paintEvent then elides it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

bool StatusPane::event(QEvent *event)
{
    // Only a pane with text shows it whole; an empty pane goes to QLabel's own handling, and
    // returning true stops any further tool tip.
    if (event->type() == QEvent::ToolTip && !text().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

QSize StatusPane::sizeHint() const
{
    // As wide as a short text: the layout gives the pane what its bar has to spare.
    const QSize whole = QLabel::sizeHint();
    // For example, with an "M" 10 pixels wide and 1-pixel frame margins, the minimum is 42, so
    // even a longer text asks for at most 168.
    return {qMin(whole.width(), minimumSizeHint().width() * 4), whole.height()};
}

QSize StatusPane::minimumSizeHint() const
{
    const QMargins frame = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + frame.left() + frame.right(),
            QLabel::minimumSizeHint().height()};
}

void StatusPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    // Only the label's margin() is taken off, on the left and right; qMax keeps the elide width at
    // zero or more when the pane is narrower than its margins.
    const QRect room = contentsRect().marginsRemoved(QMargins(margin(), 0, margin(), 0));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, qMax(room.width(), 0));
    // Alignment, palette, enabled state and foreground role match QLabel's own drawing, forced to
    // one line.
    style()->drawItemText(&painter, room, int(alignment()) | Qt::TextSingleLine, palette(),
                          isEnabled(), shown, foregroundRole());
}

void followMessageInToolTip(QStatusBar *bar)
{
    // The bar is the connection's context object, so the connection ends with it; a cleared
    // message also clears the tool tip.
    QObject::connect(bar, &QStatusBar::messageChanged, bar,
                     [bar](const QString &message) { bar->setToolTip(message); });
}

void promptForDisabledMenuItems()
{
    // Over the style the application has, whichever the operator chose.
    QApplication::setStyle(new PromptingStyle(QApplication::style()->name()));
}

namespace {
class PromptForwarder : public QObject
{
public:
    // Parented to the menu, the filter is deleted with it; if the window is destroyed, the
    // QPointer becomes null and the menu handles its own prompts again.
    PromptForwarder(QMenu *menu, QWidget *window) : QObject(menu), m_window(window) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // A status tip is sent to the window at once and reported as handled, so the menu does not
        // also process it; other events pass on.
        if (event->type() == QEvent::StatusTip && m_window) {
            QApplication::sendEvent(m_window, event);
            return true;
        }
        return QObject::eventFilter(object, event);
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

void showMenuPromptsIn(QMenu *menu, QWidget *window)
{
    if (menu && window)
        menu->installEventFilter(new PromptForwarder(menu, window));
}
