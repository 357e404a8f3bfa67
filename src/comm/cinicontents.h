// The variables an information page polls: for each object name, its OID, type and poll kind from
// the dictionary's poll form, and the id of the control that shows it from a settings section.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class CIniContents
{
public:
    CIniContents() = default;
    CIniContents(const CIniContents &) = default;
    // A get variable with these fields and no control.
    CIniContents(const QString &name, const QString &oid, int type, int hasEnumeration,
                 int readWrite);
    virtual ~CIniContents() = default;

    CIniContents &operator=(const CIniContents &other);
    // Init, then the control id: the leading number of the name's key in the window section.
    virtual void InitWithControlId(const QString &name, const QString &dictionarySection,
                                   const QString &windowSection, int instance);
    // The dictionary's poll form of the name; instance -1 for a scalar, else it replaces the ".0".
    virtual void Init(const QString &name, const QString &dictionarySection, int instance);

    const QString &GetName() const { return m_name; }
    const QString &GetOid() const { return m_oid; }
    int GetType() const { return m_type; }
    int HasEnumeration() const { return m_hasEnumeration; }
    int GetReadWrite() const { return m_readWrite; }
    int GetControlId() const { return m_controlId; }
    // 1 fetched by get, 0 by get-next.
    int GetPollKind() const { return m_getFlag; }
    // The instance that replaced the ".0", -1 for none.
    int GetInstance() const { return m_instance; }
    // The value as the agent's plain text, whatever the dictionary's display type: for a window that
    // reads the number itself.
    void SetPlainValue()
    {
        m_type = 2;
        m_hasEnumeration = 0;
    }

private:
    QString m_name;
    QString m_oid;
    int m_type = 0;
    int m_hasEnumeration = 0;
    int m_readWrite = 0;
    int m_controlId = 0;
    int m_getFlag = 1;
    int m_instance = -1;
};

class CIniContentsContainer
{
public:
    CIniContentsContainer() = default;
    CIniContentsContainer(const CIniContentsContainer &) = default;
    virtual ~CIniContentsContainer() = default;

    // One element per non-empty name, in order; FALSE with a message for an empty name array.
    virtual int Load(const QStringList &names, const QString &dictionarySection,
                     const QString &windowSection, int instance);
    virtual CIniContentsContainer &operator=(const CIniContentsContainer &other);

    // Every element's value as the agent's plain text (see CIniContents::SetPlainValue).
    void SetPlainValues();

    int GetSize() const { return int(m_items.size()); }
    CIniContents GetAt(int i) const { return m_items.at(std::size_t(i)); }
    const std::vector<CIniContents> &Items() const { return m_items; }

private:
    std::vector<CIniContents> m_items;
};
