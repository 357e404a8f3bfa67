// The "DHCP Configuration" form: relay settings, and the gateway addresses for cable modems and
// their CPEs chosen among the addresses of the CTV's cable interface.
#pragma once

#include "snmpui/snmpformview.h"

class CFormBuilder;
class CSnmpListBox;

// What the form and the option page of the relay settings share (template 459).
namespace dhcpcfg {
// Lays the controls out; the hidden list of the CTV's addresses.
CSnmpListBox *Build(QWidget *host, CFormBuilder &b);
// Offers the cable interface's addresses ("qam:1") in both gateway combo boxes and selects the ones
// the CTV holds.
void FillGiAddrLists(QWidget *host, const CSnmpListBox *addresses);
// The entries chosen in the combo boxes go to the hidden bound edits, marked changed.
void StoreGiAddrChoices(QWidget *host);
} // namespace dhcpcfg

class CDHCPCfgView : public CSnmpFormView
{
    Q_OBJECT
public:
    explicit CDHCPCfgView(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    void OnSet() override;
    void OnSnmpDone(int pduType) override;
    void FillGiAddrLists() { dhcpcfg::FillGiAddrLists(this, m_addresses); }
    CSnmpListBox *AddressList() const { return m_addresses; }

private:
    CSnmpListBox *m_addresses = nullptr;
};
