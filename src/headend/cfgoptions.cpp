#include "headend/cfgoptions.h"

#include "snmpui/snmplsb.h"

bool IsDefaultUserRow(const QString &row)
{
    return row.startsWith(QLatin1String("default"));
}

CUsersPage::CUsersPage(int templateId, CSnmpDialog *rowEditor) : CSnmpOptionPage(templateId, rowEditor)
{
    m_names = new CSnmpListBox(this, 1377);
    m_names->hide();
    m_interfaces = new CSnmpListBox(this, 1298);
    m_interfaces->hide();
}

bool CUsersPage::OnSnmpValue(int controlId, QString &value)
{
    if (controlId == 100)
        return !IsDefaultUserRow(value);
    return CSnmpOptionPage::OnSnmpValue(controlId, value);
}
