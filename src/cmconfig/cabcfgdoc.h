#pragma once

#include "platform/doctemplate.h"

#include <QWidget>

// The configuration-file editor's window.
class CCabCfgDoc : public Document
{
public:
    using Document::Document;
};

class CCabCfgFrame : public ChildFrame
{
public:
    using ChildFrame::ChildFrame;
};

class CCabCfgMenuview : public QWidget
{
public:
    using QWidget::QWidget;
};
