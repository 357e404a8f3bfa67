// The "Default Gateway" form: the default route of the CTV shown as three edits, found among the
// rows of its route table, and set as a route row through the CTV's Ethernet interface.
#pragma once

#include "snmpui/snmpformview.h"

class CSnmpListBox;
class CTableListView;
class QTreeWidget;

class CDefaultIPGatewayView : public CSnmpFormView
{
    Q_OBJECT
public:
    explicit CDefaultIPGatewayView(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    void OnGet() override;
    void OnSet() override;
    void OnDelete() override;
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpDone(int pduType) override;

    // The interface index of the CTV's Ethernet interface (type 6) in the interface list; empty
    // when it has none.
    QString GetEthernetIfIndex() const;
    CTableListView *RouteList() const;
    CSnmpListBox *InterfaceList() const { return m_interfaces; }

private:
    void ClearEdits();

    QTreeWidget *m_routes = nullptr;
    CSnmpListBox *m_interfaces = nullptr;
};
