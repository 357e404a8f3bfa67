#pragma once

#include "platform/doctemplate.h"

#include <QWidget>

// The Ping Periodic window.
class CRemotePingFrame : public ChildFrame
{
public:
    using ChildFrame::ChildFrame;
};

class CRPingView : public QWidget
{
public:
    using QWidget::QWidget;
};
