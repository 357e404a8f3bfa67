#pragma once

#include <QWidget>

// The syslog list.
class CRowListView : public QWidget
{
public:
    using QWidget::QWidget;
};
