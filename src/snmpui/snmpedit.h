// An edit bound to one MIB object: its style, range and lengths follow the object's dictionary type.
#pragma once

#include "snmpui/parsededit.h"

// What an edit of the dictionary's object lets through: its style, range and lengths; with the
// object's type and access letter when asked for.
ParsedEditRules ObjectEditRules(const QString &name, int *type = nullptr, char *access = nullptr);

class CSnmpEdit : public CParsedEdit, public CSnmpValueControl
{
    Q_OBJECT
public:
    CSnmpEdit() = default;

    // The settings value is the object name.
    void Bind(const QString &value);
    void AddToGetRequest(CSnmpRequest *request) override;
    void AddToSetRequest(CSnmpRequest *request) override;
    bool GetModify() override { return CParsedEdit::GetModify(); }
    void SetModify(bool modified) override { CParsedEdit::SetModify(modified); }
    void FormatAnswer(QString &text) const override;
    void TakeAnswer(const QString &text) override;

    const QString &GetObjectName() const { return m_objectName; }
    int GetObjectType() const { return m_type; }
    char GetAccess() const { return m_access; }

    int snmpControlKind() const override { return SNMP_KIND_EDIT; }

private:
    QString m_objectName;
    int m_type = 0;
    char m_access = 'W';
};
