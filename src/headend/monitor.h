#pragma once

#include <QWidget>

// The Monitor window's view.
class CMonitor : public QWidget
{
public:
    using QWidget::QWidget;
};
