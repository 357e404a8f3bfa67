#pragma once

#include "platform/doctemplate.h"

#include <QWidget>

// Customer management.
class CCustomerDoc : public Document
{
public:
    using Document::Document;
};

class CCustomerDetailsFrm : public ChildFrame
{
public:
    using ChildFrame::ChildFrame;
};

class CCustomerDetailsView : public QWidget
{
public:
    using QWidget::QWidget;
};
