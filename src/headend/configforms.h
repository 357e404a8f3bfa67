// The configuration forms of a CTV that need no computing of their own: global settings, NTP,
// telco-return attributes and termination system information. Their bindings are the settings
// sections named by their captions.
#pragma once

#include "snmpui/snmpformview.h"

// "System Information": template 101, fetched when its session is made (it has a Get button).
class CGlobalsView : public CSnmpFormView
{
    Q_OBJECT
public:
    explicit CGlobalsView(QWidget *parent = nullptr);
};

// The three forms below fetch every time their tab is shown.
class CRefetchingFormView : public CSnmpFormView
{
    Q_OBJECT
public:
    using CSnmpFormView::CSnmpFormView;
    void OnInitialUpdate() override;
};

class CNTPView : public CRefetchingFormView
{
    Q_OBJECT
public:
    explicit CNTPView(QWidget *parent = nullptr);
};

class CTelcoAttributesView : public CRefetchingFormView
{
    Q_OBJECT
public:
    explicit CTelcoAttributesView(QWidget *parent = nullptr);
};

class CTSIView : public CRefetchingFormView
{
    Q_OBJECT
public:
    explicit CTSIView(QWidget *parent = nullptr);
};

// The configuration window opens these forms for their nodes.
void RegisterConfigForms();
