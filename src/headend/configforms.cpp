/*
 * Builds four settings forms on the SNMP form view. Each constructor passes its template number to
 * CSnmpFormView, then lays out labelled edits, check boxes and combo boxes through a CFormBuilder,
 * binding each control by a numeric id. CRefetchingFormView issues a Get right after the base
 * view's initial update; the NTP, attributes and termination-system forms derive from it, while
 * CGlobalsView derives from CSnmpFormView directly. RegisterConfigForms gives CTVMConfigFrame one
 * maker per view class name, including the DHCP and default gateway forms from their own files.
 */
#include "headend/configforms.h"

#include "headend/defaultgatewayview.h"
#include "headend/dhcpcfgview.h"
#include "headend/formbuilder.h"
#include "shell/tvmconfigfrm.h"

#include <QLabel>
#include <QLineEdit>

CGlobalsView::CGlobalsView(QWidget *parent) : CSnmpFormView(101, nullptr, parent)
{
    setWindowTitle(QStringLiteral("Global System"));
    // The builder adds each control as a row of one QFormLayout, so the calls below set the order
    // of the rows on screen.
    CFormBuilder b(this);
    b.Edit(QStringLiteral("Name:"), 594);
    b.Edit(QStringLiteral("Location:"), 571);
    b.Edit(QStringLiteral("Contact:"), 992);
    b.Check(QStringLiteral("SNMP Traps  "), 959);
    b.Edit(QStringLiteral("Command Prompt:"), 1029);
    b.Edit(QStringLiteral("Message Prompt:"), 1032);
    b.Edit(QStringLiteral("Service Prompt:"), 1033);
    b.Edit(QStringLiteral("Authorization String:"), 1034, CFormBuilder::Password);
    // Sorted without DropDown gives a combo box that cannot be typed into, with its entries kept
    // in order by keepSorted.
    b.Combo(QStringLiteral("Operational Clock Mode:"), 1309, CFormBuilder::Sorted);
    b.Combo(QStringLiteral("MIC Check Algorithm:"), 1310, CFormBuilder::Sorted);
    b.Combo(QStringLiteral("CPE ARPing:"), 1312, CFormBuilder::Sorted);
    b.Combo(QStringLiteral("Concatenation:"), 1313, CFormBuilder::Sorted);
    // The Get button (1068) and the Set, Help and Exit buttons all exist but stay hidden, so the
    // form shows no command buttons of its own.
    b.HiddenCommandButtons(1068, CFormBuilder::WithExit);
}

void CRefetchingFormView::OnInitialUpdate()
{
    // The base update runs before OnGet, so each refetching form starts a fetch as soon as it is
    // first updated.
    CSnmpFormView::OnInitialUpdate();
    OnGet();
}

CNTPView::CNTPView(QWidget *parent) : CRefetchingFormView(551, nullptr, parent)
{
    setWindowTitle(QStringLiteral("NTP Configuration"));
    CFormBuilder b(this);
    b.Edit(QStringLiteral("Primary Server"), 1459);
    b.Edit(QStringLiteral("Secondary Server"), 1575);
    b.Edit(QStringLiteral("Polling Interval"), 1576);
    b.Edit(QStringLiteral("Max Retransmits"), 1577);
    b.Edit(QStringLiteral("Timeout"), 1520);
    // DropDown makes the combo box editable, but the builder's NoInsert policy keeps typed text
    // out of its list.
    b.Combo(QStringLiteral("Status"), 1579, CFormBuilder::DropDown | CFormBuilder::Sorted);
    b.Combo(QStringLiteral("Protocol Version"), 1580, CFormBuilder::DropDown | CFormBuilder::Sorted);
}

CTelcoAttributesView::CTelcoAttributesView(QWidget *parent) : CRefetchingFormView(454, nullptr, parent)
{
    setWindowTitle(QStringLiteral("Attributes"));
    CFormBuilder b(this);
    b.Edit(QStringLiteral("Frequency of TCD Msg (m sec.):"), 1418);
    b.Edit(QStringLiteral("Frequency of TSI Msg (m sec.):"), 1419);
    b.Check(QStringLiteral("Enable TCD"), 960);
    b.Check(QStringLiteral("Enable TSI"), 961);
    b.Edit(QStringLiteral("Registration UDP Port Num:"), 1422);
    b.Combo(QStringLiteral("MAC Management Style"), 1527, CFormBuilder::DropDown);
    // The authorization string of this template is hidden and disabled, label and all.
    auto *label = new QLabel(QStringLiteral("Authorization String:"), this);
    label->hide();
    label->setEnabled(false);
    // HiddenEdit adds no form row, so the label above is not tied to this edit by the layout. The
    // edit with id 1034 is still created; it is hidden, disabled and shows its value as password
    // dots.
    QLineEdit *auth = b.HiddenEdit(1034);
    auth->setEchoMode(QLineEdit::Password);
    auth->setEnabled(false);
    // Unlike CGlobalsView, this form's hidden Get button has id 1511.
    b.HiddenCommandButtons(1511, CFormBuilder::WithExit);
}

CTSIView::CTSIView(QWidget *parent) : CRefetchingFormView(462, nullptr, parent)
{
    setWindowTitle(QStringLiteral("Termination System Info."));
    CFormBuilder b(this);
    // ReadOnly edits show the fetched values but cannot be typed into.
    b.Edit(QStringLiteral("Down Chan IP Address:"), 1471, CFormBuilder::ReadOnly);
    b.Edit(QStringLiteral("Epoch Value:"), 1420, CFormBuilder::ReadOnly);
    b.Edit(QStringLiteral("Boot Time:"), 1421, CFormBuilder::ReadOnly);
    b.Edit(QStringLiteral("Registration IP Address:"), 1469);
    b.Edit(QStringLiteral("Down Chan ID:"), 1470);
    // Edit 1478 is hidden and gets no label or row.
    b.HiddenEdit(1478);
    b.HiddenCommandButtons(1511, CFormBuilder::WithExit);
}

namespace {
template <class Form>
void registerForm(const char *viewClass)
{
    // The stored lambda captures nothing and creates a new Form under whatever parent it is given.
    // The class name goes through fromLatin1.
    CTVMConfigFrame::SetViewMaker(QString::fromLatin1(viewClass), [](QWidget *parent) { return new Form(parent); });
}
} // namespace

void RegisterConfigForms()
{
    // In each call the string matches the class name. CDHCPCfgView and CDefaultIPGatewayView come
    // from their own headers.
    registerForm<CGlobalsView>("CGlobalsView");
    registerForm<CNTPView>("CNTPView");
    registerForm<CTelcoAttributesView>("CTelcoAttributesView");
    registerForm<CTSIView>("CTSIView");
    registerForm<CDHCPCfgView>("CDHCPCfgView");
    registerForm<CDefaultIPGatewayView>("CDefaultIPGatewayView");
}
