// Documents and frames of the device windows and of the other MDI windows.
#pragma once

#include "platform/doctemplate.h"

#include <QWidget>

// The document of a device window: the device it was opened for travels with it.
class CTVMDoc : public Document
{
    Q_OBJECT
public:
    explicit CTVMDoc(QObject *parent = nullptr);
    QString GetDeviceAddress() const { return m_address; }
    QString GetCommunity() const { return m_community; }
    void SetDeviceAddress(const QString &address) { m_address = address; }
    void SetCommunity(const QString &community) { m_community = community; }

private:
    QString m_address;
    QString m_community;
};

// The document of the windows that belong to no device (syslog, chassis-view editor).
class CConfigDoc : public Document
{
    Q_OBJECT
public:
    using Document::Document;
};

class CTVMFrame : public ChildFrame
{
    Q_OBJECT
public:
    using ChildFrame::ChildFrame;
};

class CSysLogFrame : public ChildFrame
{
    Q_OBJECT
public:
    using ChildFrame::ChildFrame;
};

class CTVMConfigFrame : public ChildFrame
{
    Q_OBJECT
public:
    using ChildFrame::ChildFrame;
};

class CProEditFrame : public ChildFrame
{
    Q_OBJECT
public:
    using ChildFrame::ChildFrame;
};

class CProEditView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};
