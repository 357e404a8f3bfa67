// The telephony return page: the first service provider descriptor (TLV 15) behind a check box.
#pragma once

#include "cmconfig/cabcfgpage.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CCabCfgTCDView : public CCabCfgFormView
{
    Q_OBJECT
public:
    CCabCfgTCDView(CCabCfgFrame *frame, QWidget *parent);

    void EnableFields();
    void DisableFields();
    void ClearFields();

protected:
    LRESULT OnLoad() override;
    LRESULT OnStore() override;

private:
    void OnEnableClicked();
    QStringList Values() const;
    bool IsChanged() const;

    QCheckBox *m_enable;
    QLineEdit *m_factory, *m_isp, *m_phone1, *m_phone2, *m_phone3, *m_connection, *m_user, *m_password, *m_dhcp,
        *m_realm, *m_dhcpAddress, *m_hops, *m_demandDial;
    QComboBox *m_ppp;
    // Values() as last loaded or stored; OnStore reads it by the positions Values() uses.
    QStringList m_saved;
    // Set by unchecking the box so that the next store counts as changed; OnLoad and OnStore reset
    // it.
    bool m_clearedByBox = false;
};
