// Status lines that never widen their window: a device's answer or a report can be longer than
// any window is wide.
#pragma once

#include <QLabel>

class QMenu;
class QStatusBar;

// A pane of a status bar: shows what fits of its text, cut with "…", and the whole text as its
// tool tip.
class StatusPane : public QLabel
{
    Q_OBJECT
public:
    explicit StatusPane(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The bar's message (fly-by help, a report) is also its tool tip, whole, while it shows.
void followMessageInToolTip(QStatusBar *bar);

// Menus of the application let the pointer and the keys rest on a disabled item, as the class
// library's menus do, so that its prompt shows in the status line too.
void promptForDisabledMenuItems();

// A popup menu's prompts show in the status line of `window`: a popup is a window of its own, and
// the prompt of its highlighted item would otherwise go no further than the popup.
void showMenuPromptsIn(QMenu *menu, QWidget *window);
