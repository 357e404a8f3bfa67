// An edit bound to one MIB object: its style, range and lengths follow the object's dictionary type.
#pragma once

#include "comm/parsededit.h"

class CSnmpEdit : public CParsedEdit
{
    Q_OBJECT
public:
    CSnmpEdit() = default;

    // The settings value is the object name.
    void Bind(const QString &value);
    virtual void AddToGetRequest(CSnmpRequest *request);
    virtual void AddToSetRequest(CSnmpRequest *request);

    const QString &GetObjectName() const { return m_objectName; }
    int GetObjectType() const { return m_type; }
    char GetAccess() const { return m_access; }

    int snmpControlKind() const override { return SNMP_KIND_EDIT; }

private:
    QString m_objectName;
    int m_type = 0;
    char m_access = 'W';
};
