// Option pages and option views of the configuration subsystem that no window opens: each does on a
// page what a view of the configuration window does as a table or form.
#pragma once

#include "snmpui/snmpopg.h"

class CSnmpListBox;

// The CTV's users on a page: the built-in "default" accounts are not shown (letter case counts:
// "Default" is an operator's account).
class CUsersPage : public CSnmpOptionPage
{
    Q_OBJECT
public:
    CUsersPage(int templateId, CSnmpDialog *rowEditor);
    bool OnSnmpValue(int controlId, QString &value) override;

private:
    CSnmpListBox *m_names = nullptr;
    CSnmpListBox *m_interfaces = nullptr;
};

// Whether a row of the users list is one of the built-in accounts: its first seven characters are
// "default".
bool IsDefaultUserRow(const QString &row);
