#pragma once

#include <QWidget>

// The first tab of the CTV configuration window.
class CRouteListView : public QWidget
{
public:
    using QWidget::QWidget;
};
