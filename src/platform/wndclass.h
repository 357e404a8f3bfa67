// Window kinds that the console tells apart by more than their Qt class.
#pragma once

#include <QString>

class QWidget;

// The window class name ("SysListView32" for a report-style list control, say).
void setWindowClassName(QWidget *w, const char *name);
QString windowClassName(const QWidget *w);

// A window bound to an SNMP object reports its kind: 1 edit, 2 button group, 3 list box, 4 combo box.
class SnmpControlKindSource
{
public:
    virtual ~SnmpControlKindSource() = default;
    virtual int snmpControlKind() const = 0;
};

// A view shown as a tab names its settings section by the tab's label.
class TabLabelSource
{
public:
    virtual ~TabLabelSource() = default;
    virtual QString tabLabel() const = 0;
};
