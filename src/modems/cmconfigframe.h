#pragma once

#include "shell/tvmconfigfrm.h"

#include <QWidget>

// The CM window.
class CCmConfigFrame : public CTVMConfigFrame
{
public:
    using CTVMConfigFrame::CTVMConfigFrame;
};

class CCmTabListViewEx : public QWidget
{
public:
    using QWidget::QWidget;
};
