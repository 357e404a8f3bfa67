/*
 * Shows and sets the CTV's default route on template 519. CDefaultRouteControls builds three
 * edits, a hidden route list (100) and a hidden interface list; CDefaultIPGatewayView forwards its
 * work to it. OnGet empties the edits, each value is then passed to ShowRow, and the edits take
 * the route row whose first cell is 0.0.0.0. Set and Delete first change the route list through
 * StoreRoute or DeleteRoute, and run the base Set only when that returns true. After each
 * completed exchange the interface list is disabled.
 */
#include "headend/defaultgatewayview.h"

#include "comm/snmputility.h"
#include "headend/cfgviews.h"
#include "headend/formbuilder.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "platform/wndclass.h"
#include "snmpui/snmplsb.h"
#include "snmpui/tablelistview.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

constexpr int kInterfaceIndex = 1536;
constexpr int kMetric = 1120;
constexpr int kGateway = 571;
// The destination cell that marks the default route; StoreRoute also writes it as the fourth cell
// of the row it builds.
const QString kDefaultRoute = QStringLiteral("0.0.0.0");

} // namespace

// ---- CDefaultRouteControls ----------------------------------------------------------------------

void CDefaultRouteControls::Build(CFormBuilder &b)
{
    QWidget *host = m_host;
    host->setWindowTitle(QStringLiteral("Default IP Gateway"));
    b.Edit(QStringLiteral("Interface Index"), kInterfaceIndex, CFormBuilder::ReadOnly);
    b.Edit(QStringLiteral("Metric:"), kMetric);
    b.Edit(QStringLiteral("Gateway:"), kGateway);
    // The route table is a hidden QTreeWidget with control id 100. RouteList reaches its
    // CTableListView only through CSnmpControl::FromWindow, not through a stored pointer.
    m_routes = new QTreeWidget(host);
    setControlId(m_routes, 100);
    setWindowClassName(m_routes, "SysListView32");
    m_routes->hide();
    // A hidden list of interface rows, bound to 1298, that GetEthernetIfIndex reads.
    m_interfaces = new CSnmpListBox(host, 1298);
    m_interfaces->hide();
    auto *ruler = new QLabel(QStringLiteral("0000000000000000100000020000000000000003000000000000000000000000004"), host);
    setControlId(ruler, 1270);
    ruler->hide();
}

CTableListView *CDefaultRouteControls::RouteList() const
{
    // The dynamic_cast yields null when no CTableListView is attached to the tree widget;
    // StoreRoute and DeleteRoute both check for that.
    return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(m_routes));
}

QString CDefaultRouteControls::EditText(int id) const
{
    // Returns an empty string when no line edit has this id.
    auto *edit = qobject_cast<QLineEdit *>(childById(m_host, id));
    return edit ? edit->text() : QString();
}

void CDefaultRouteControls::ClearEdits()
{
    for (int id : {kGateway, kMetric, kInterfaceIndex})
        if (auto *edit = qobject_cast<QLineEdit *>(childById(m_host, id)))
            edit->clear();
}

QString CDefaultRouteControls::GetEthernetIfIndex() const
{
    QStringList rows;
    for (int i = 0; i < m_interfaces->GetCount(); ++i)
        rows << m_interfaces->GetText(i);
    // The rows of the interface list are copied into a QStringList, and FindInterfaceIndex looks
    // among them for interface type 6.
    return FindInterfaceIndex(rows, {6});
}

void CDefaultRouteControls::ShowRow(int controlId, const QString &value)
{
    // Only rows of the route list (100) count; values of every other control are ignored here.
    if (controlId != 100)
        return;
    const QStringList cells = value.split(u'\t');
    if (cells.value(0) != kDefaultRoute)
        return;
    if (auto *metric = qobject_cast<QLineEdit *>(childById(m_host, kMetric)))
        metric->setText(cells.value(1));
    if (auto *gateway = qobject_cast<QLineEdit *>(childById(m_host, kGateway)))
        gateway->setText(cells.value(2));
    if (auto *index = qobject_cast<QLineEdit *>(childById(m_host, kInterfaceIndex)))
        index->setText(cells.mid(4).join(u'\t'));
}

bool CDefaultRouteControls::StoreRoute()
{
    const QString ifIndex = GetEthernetIfIndex();
    const QString gateway = EditText(kGateway);
    // The gateway is accepted only when CheckIpAddress returns 0. Any other result shows the
    // loaded message and returns before the route list changes.
    if (CheckIpAddress(gateway) != 0) {
        messageBox(m_host, loadString(32800), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (ifIndex.isEmpty()) {
        messageBox(m_host, QStringLiteral("Ethernet Interface not found!!!"), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (CTableListView *routes = RouteList())
        routes->AddOrUpdateRow(QStringList{kDefaultRoute, EditText(kMetric), gateway, kDefaultRoute, ifIndex}.join(u'\t'));
    return true;
}

bool CDefaultRouteControls::DeleteRoute()
{
    CTableListView *routes = RouteList();
    if (!routes || EditText(kGateway).isEmpty())
        return false;
    ClearEdits();
    for (int row = routes->GetRowCount() - 1; row >= 0; --row)
        if (routes->GetRowText(row).section(u'\t', 0, 0) == kDefaultRoute)
            routes->DeleteRow(row);
    return true;
}

// ---- CDefaultIPGatewayView ----------------------------------------------------------------------

CDefaultIPGatewayView::CDefaultIPGatewayView(QWidget *parent) : CSnmpFormView(519, nullptr, parent), m_route(this)
{
    CFormBuilder b(this);
    // m_route was made with this view as its host, so Build lays its controls onto this form
    // through the same builder.
    m_route.Build(b);
    b.HiddenCommandButtons(1068, CFormBuilder::NoExit);
    // NoExit gives only hidden Get (1068), Set and Help buttons, plus a hidden Delete button
    // (1510).
    b.HiddenButton(QStringLiteral("&Delete"), 1510);
}

void CDefaultIPGatewayView::OnInitialUpdate()
{
    CSnmpFormView::OnInitialUpdate();
    OnGet();
}

void CDefaultIPGatewayView::OnGet()
{
    // The default route's values come back as the walk delivers it.
    m_route.ClearEdits();
    // Because the edits are emptied before the base Get, a walk with no default route row leaves
    // them empty instead of showing old values.
    CSnmpFormView::OnGet();
}

bool CDefaultIPGatewayView::OnSnmpValue(int controlId, QString &value)
{
    // Every value, of any control, goes to ShowRow, and true is returned for each.
    m_route.ShowRow(controlId, value);
    return true;
}

void CDefaultIPGatewayView::OnSet()
{
    // The base Set runs only when StoreRoute accepted the gateway and found the Ethernet index;
    // otherwise its message has already been shown.
    if (m_route.StoreRoute())
        CSnmpFormView::OnSet();
}

void CDefaultIPGatewayView::OnDelete()
{
    // Delete is sent as a Set of the route list once its default route rows are gone; nothing is
    // sent when DeleteRoute returns false.
    if (m_route.DeleteRoute())
        CSnmpFormView::OnSet();
}

void CDefaultIPGatewayView::OnSnmpDone(int pduType)
{
    CSnmpFormView::OnSnmpDone(pduType);
    // The interface table is read with the first Get only: a disabled list is left out of Gets.
    m_route.InterfaceList()->setEnabled(false);
}
