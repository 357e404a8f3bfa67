// The "DHCP Configuration" form: relay settings, and the gateway addresses for cable modems and
// their CPEs chosen among the addresses of the CTV's cable interface.
#pragma once

#include "snmpui/snmpformview.h"

class CSnmpListBox;

class CDHCPCfgView : public CSnmpFormView
{
    Q_OBJECT
public:
    explicit CDHCPCfgView(QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    void OnSet() override;
    void OnSnmpDone(int pduType) override;
    // Offers the cable interface's addresses ("qam:1") in both gateway combo boxes and selects the
    // ones the CTV holds.
    void FillGiAddrLists();
    CSnmpListBox *AddressList() const { return m_addresses; }

private:
    CSnmpListBox *m_addresses = nullptr;
};
