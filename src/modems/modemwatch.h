#pragma once

#include "platform/doctemplate.h"

#include <QWidget>

// The "Connected CMs Status" window.
class CModemWatchFrm : public ChildFrame
{
public:
    using ChildFrame::ChildFrame;
};

class CModemWatchView : public QWidget
{
public:
    using QWidget::QWidget;
};
