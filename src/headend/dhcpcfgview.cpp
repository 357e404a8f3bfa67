/*
 * Lays out the relay settings of template 459 and handles the two gateway address choices. Each
 * choice is a combo box paired with a hidden bound edit. After each completed exchange,
 * FillGiAddrLists offers the cable interface's addresses from the hidden list 1060 and selects the
 * value the edit holds. Before each Set, StoreGiAddrChoices copies the chosen entry back into the
 * edit.
 */
#include "headend/dhcpcfgview.h"

#include "headend/formbuilder.h"
#include "platform/controls.h"
#include "snmpui/snmpedit.h"
#include "snmpui/snmplsb.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Each combo box is paired with the hidden edit that carries its value: 1058 with 1062, and 1059
// with 1061.
constexpr int kCmChoices = 1058;
constexpr int kCpeChoices = 1059;
constexpr int kCmValue = 1062;
constexpr int kCpeValue = 1061;

} // namespace

namespace dhcpcfg {

CSnmpListBox *Build(QWidget *host, CFormBuilder &b)
{
    host->setWindowTitle(QStringLiteral("DHCP Configuration"));
    b.Combo(QStringLiteral("Relay Agent Status:"), 1027, CFormBuilder::Sorted);
    b.Edit(QStringLiteral("Primary DHCP Server:"), 1459);
    b.Edit(QStringLiteral("Alternate DHCP Server:"), 1462);
    // DropDown makes these combo boxes editable, but typed text never reaches the bound edit, as
    // StoreGiAddrChoices shows.
    b.Combo(QStringLiteral("CMGIADDR"), kCmChoices, CFormBuilder::DropDown | CFormBuilder::Sorted);
    b.Combo(QStringLiteral("CPEGIADDR"), kCpeChoices, CFormBuilder::DropDown | CFormBuilder::Sorted);
    b.HiddenEdit(kCmValue);
    b.HiddenEdit(kCpeValue);
    // The address list is created hidden and returned, so the caller keeps the pointer.
    auto *addresses = new CSnmpListBox(host, 1060);
    addresses->hide();
    return addresses;
}

void FillGiAddrLists(QWidget *host, const CSnmpListBox *addresses)
{
    auto *cm = qobject_cast<QComboBox *>(childById(host, kCmChoices));
    auto *cpe = qobject_cast<QComboBox *>(childById(host, kCpeChoices));
    QStringList offered;
    // A row is offered only when it has at least three cells and its second cell is exactly qam:1.
    // For example, "A\tqam:1\tx" offers A, while "A\tQAM:1\tx" and "A\tqam:1" do not.
    for (int i = 0; i < addresses->GetCount(); ++i) {
        const QString line = addresses->GetText(i);
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(u'\t');
        // The interface is the cell between the first and the second TAB; letter case counts.
        if (cells.size() > 2 && cells[1] == QLatin1String("qam:1"))
            offered << cells[0];
    }
    for (auto [combo, valueId] : {std::pair{cm, kCmValue}, std::pair{cpe, kCpeValue}}) {
        // Both combo boxes are rebuilt with the same list and start with no selection.
        combo->clear();
        combo->addItems(offered);
        combo->setCurrentIndex(-1);
        const QString held = qobject_cast<QLineEdit *>(childById(host, valueId))->text();
        if (!held.isEmpty())
            combo->setCurrentIndex(combo->findText(held, Qt::MatchFixedString));
    }
}

void StoreGiAddrChoices(QWidget *host)
{
    // Only an entry chosen from the list counts; text typed into the combo box does not.
    for (auto [choices, valueId] : {std::pair{kCmChoices, kCmValue}, std::pair{kCpeChoices, kCpeValue}}) {
        auto *combo = qobject_cast<QComboBox *>(childById(host, choices));
        // With no selection, the hidden edit keeps its value and is not marked as changed.
        if (combo->currentIndex() < 0)
            continue;
        auto *edit = qobject_cast<QLineEdit *>(childById(host, valueId));
        edit->setText(combo->itemText(combo->currentIndex()));
        // The edit is marked as modified, as if the user had typed the value.
        edit->setModified(true);
    }
}

} // namespace dhcpcfg

CDHCPCfgView::CDHCPCfgView(QWidget *parent) : CSnmpFormView(459, nullptr, parent)
{
    CFormBuilder b(this);
    m_addresses = dhcpcfg::Build(this, b);
    b.HiddenCommandButtons(1068, CFormBuilder::NoExit);
}

void CDHCPCfgView::OnInitialUpdate()
{
    CSnmpFormView::OnInitialUpdate();
    OnGet();
}

void CDHCPCfgView::OnSnmpDone(int pduType)
{
    CSnmpFormView::OnSnmpDone(pduType);
    // The lists are refilled after every completed exchange, Get or Set, once the base has handled
    // it.
    FillGiAddrLists();
}

void CDHCPCfgView::OnSet()
{
    // The choices reach the hidden edits before the base Set reads the form.
    dhcpcfg::StoreGiAddrChoices(this);
    CSnmpFormView::OnSet();
}
