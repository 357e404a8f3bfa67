// The "Default Gateway" form: the default route of the CTV shown as three edits, found among the
// rows of its route table, and set as a route row through the CTV's Ethernet interface.
#pragma once

#include "snmpui/snmpformview.h"

class CFormBuilder;
class CSnmpListBox;
class CTableListView;
class QTreeWidget;

// The default route on a form or an option page: the template's controls (519 "Default IP
// Gateway") on the host, the edits filled from the default route's row as the route list is walked,
// and the route row set through the Ethernet interface.
class CDefaultRouteControls
{
public:
    explicit CDefaultRouteControls(QWidget *host) : m_host(host) {}
    // Lays the controls out through the host's builder.
    void Build(CFormBuilder &b);

    void ClearEdits();
    // A walked row of the route list (100): the default route's fills the edits.
    void ShowRow(int controlId, const QString &value);
    // The interface index of the CTV's Ethernet interface (type 6) in the interface list; empty
    // when it has none.
    QString GetEthernetIfIndex() const;
    // Puts the default route of the edits into the route list; false, after its message, when the
    // gateway is no address or the Ethernet interface is unknown.
    bool StoreRoute();
    // Empties the edits and marks the default route deleted; false when the gateway is empty.
    bool DeleteRoute();
    CTableListView *RouteList() const;
    CSnmpListBox *InterfaceList() const { return m_interfaces; }

private:
    QString EditText(int id) const;

    QWidget *m_host;
    QTreeWidget *m_routes = nullptr;
    CSnmpListBox *m_interfaces = nullptr;
};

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

    QString GetEthernetIfIndex() const { return m_route.GetEthernetIfIndex(); }
    CTableListView *RouteList() const { return m_route.RouteList(); }
    CSnmpListBox *InterfaceList() const { return m_route.InterfaceList(); }

private:
    CDefaultRouteControls m_route;
};
