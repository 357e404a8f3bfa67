#include "headend/defaultgatewayview.h"

#include "comm/snmputility.h"
#include "headend/formbuilder.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"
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
const QString kDefaultRoute = QStringLiteral("0.0.0.0");

} // namespace

CDefaultIPGatewayView::CDefaultIPGatewayView(QWidget *parent) : CSnmpFormView(519, nullptr, parent)
{
    setWindowTitle(QStringLiteral("Default IP Gateway"));
    CFormBuilder b(this);
    b.Edit(QStringLiteral("Interface Index"), kInterfaceIndex, CFormBuilder::ReadOnly);
    b.Edit(QStringLiteral("Metric:"), kMetric);
    b.Edit(QStringLiteral("Gateway:"), kGateway);
    m_routes = new QTreeWidget(this);
    setControlId(m_routes, 100);
    setWindowClassName(m_routes, "SysListView32");
    m_routes->hide();
    m_interfaces = new CSnmpListBox(this, 1298);
    m_interfaces->hide();
    auto *ruler = new QLabel(QStringLiteral("0000000000000000100000020000000000000003000000000000000000000000004"), this);
    setControlId(ruler, 1270);
    ruler->hide();
    b.HiddenCommandButtons(1068, CFormBuilder::NoExit);
    b.HiddenButton(QStringLiteral("&Delete"), 1510);
}

CTableListView *CDefaultIPGatewayView::RouteList() const
{
    return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(m_routes));
}

void CDefaultIPGatewayView::OnInitialUpdate()
{
    CSnmpFormView::OnInitialUpdate();
    OnGet();
}

void CDefaultIPGatewayView::ClearEdits()
{
    for (int id : {kGateway, kMetric, kInterfaceIndex})
        if (auto *edit = qobject_cast<QLineEdit *>(childById(this, id)))
            edit->clear();
}

void CDefaultIPGatewayView::OnGet()
{
    // The default route's values come back as the walk delivers it.
    ClearEdits();
    CSnmpFormView::OnGet();
}

QString CDefaultIPGatewayView::GetEthernetIfIndex() const
{
    // Every line counts: the list holds no heading line.
    for (int i = 0; i < m_interfaces->GetCount(); ++i) {
        const QString line = m_interfaces->GetText(i);
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        const QString cell = tab < 0 ? line : line.left(tab);
        const QStringView rest = tab < 0 ? QStringView() : QStringView(line).mid(tab + 1);
        if (leadingInt(rest) == 6)
            return cell;
    }
    return QString();
}

bool CDefaultIPGatewayView::OnSnmpValue(int controlId, QString &value)
{
    if (controlId != 100)
        return true;
    const QStringList cells = value.split(u'\t');
    if (cells.value(0) != kDefaultRoute)
        return true;
    if (auto *metric = qobject_cast<QLineEdit *>(childById(this, kMetric)))
        metric->setText(cells.value(1));
    if (auto *gateway = qobject_cast<QLineEdit *>(childById(this, kGateway)))
        gateway->setText(cells.value(2));
    if (auto *index = qobject_cast<QLineEdit *>(childById(this, kInterfaceIndex)))
        index->setText(cells.mid(4).join(u'\t'));
    return true;
}

void CDefaultIPGatewayView::OnSet()
{
    const QString ifIndex = GetEthernetIfIndex();
    const QString gateway = qobject_cast<QLineEdit *>(childById(this, kGateway))->text();
    if (CheckIpAddress(gateway) != 0) {
        messageBox(this, loadString(32800), QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const QString metric = qobject_cast<QLineEdit *>(childById(this, kMetric))->text();
    if (ifIndex.isEmpty()) {
        messageBox(this, QStringLiteral("Ethernet Interface not found!!!"), QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (CTableListView *routes = RouteList())
        routes->AddOrUpdateRow(QStringList{kDefaultRoute, metric, gateway, kDefaultRoute, ifIndex}.join(u'\t'));
    CSnmpFormView::OnSet();
}

void CDefaultIPGatewayView::OnDelete()
{
    CTableListView *routes = RouteList();
    if (!routes || qobject_cast<QLineEdit *>(childById(this, kGateway))->text().isEmpty())
        return;
    ClearEdits();
    const int count = routes->GetRowCount();
    for (int row = count - 1; row >= 0; --row)
        if (routes->GetRowText(row).section(u'\t', 0, 0) == kDefaultRoute)
            routes->DeleteRow(row);
    CSnmpFormView::OnSet();
}

void CDefaultIPGatewayView::OnSnmpDone(int pduType)
{
    CSnmpFormView::OnSnmpDone(pduType);
    // The interface table is read with the first Get only: a disabled list is left out of Gets.
    m_interfaces->setEnabled(false);
}
