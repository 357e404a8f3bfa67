/*
 * Builds the variables an information page polls from the object dictionary's poll form. Init
 * fills one variable from the name's entry, InitWithControlId adds the control id read from the
 * window section, and the container's Load runs InitWithControlId for each non-empty name in
 * order. The dictionarySection argument reaches Init but is not read there, so every look-up goes
 * to the dictionary's own section. SetPlainValues may be called after Load to make every variable
 * report the agent's plain text.
 */
#include "comm/cinicontents.h"

#include "comm/oiddict.h"
#include "comm/snmpnotice.h"
#include "comm/utility.h"
#include "platform/numtext.h"

CIniContents::CIniContents(const QString &name, const QString &oid, int type, int hasEnumeration,
                           int readWrite)
    : m_name(name), m_oid(oid), m_type(type), m_hasEnumeration(hasEnumeration),
      m_readWrite(readWrite)
{
}

CIniContents &CIniContents::operator=(const CIniContents &other)
{
    // Guards self-assignment; copying a field onto itself would do no harm, but the guard skips
    // the work.
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_oid = other.m_oid;
    m_type = other.m_type;
    m_hasEnumeration = other.m_hasEnumeration;
    m_readWrite = other.m_readWrite;
    m_controlId = other.m_controlId;
    m_getFlag = other.m_getFlag;
    m_instance = other.m_instance;
    return *this;
}

void CIniContents::InitWithControlId(const QString &name, const QString &dictionarySection,
                                     const QString &windowSection, int instance)
{
    Init(name, dictionarySection, instance);
    QString value;
    // The control id is the leading number of the key's text, so "1012,label" gives 1012.
    SnmpReadProfileString(windowSection, name, value);
    m_controlId = leadingInt(value);
}

void CIniContents::Init(const QString &name, const QString &, int instance)
{
    // The dictionary's look-ups read the section Object-Id, the only one callers pass.
    if (name.isEmpty()) {
        SnmpNotices::tell({QStringLiteral("Empty DOCSIS variable")});
        return;
    }
    // The name is kept only for a defined object; otherwise m_name keeps what it held before,
    // which is empty for a fresh element.
    if (CheckPollObjectDefined(name))
        m_name = name;
    m_oid = GetPollObjectOid(name);
    // An undefined object keeps its empty OID: an instance alone would make it a real OID.
    if (instance != -1 && !m_oid.isEmpty()) {
        // Drops the last two characters, taken to be the scalar ".0", before adding the instance:
        // "1.3.6.1.2.1.2.2.1.10.0" with instance 3 becomes "1.3.6.1.2.1.2.2.1.10.3".
        m_oid.chop(2);
        m_oid += QStringLiteral(".%1").arg(instance);
        m_instance = instance;
    }
    m_getFlag = GetPollObjectKind(name);
    m_type = GetPollObjectType(name);
    // Counts as enumerated whenever any text follows the poll type token, not only when that text
    // parses into a list.
    m_hasEnumeration = GetPollObjectEnumText(name).isEmpty() ? 0 : 1;
    m_readWrite = GetPollObjectReadWrite(name);
}

int CIniContentsContainer::Load(const QStringList &names, const QString &dictionarySection,
                                const QString &windowSection, int instance)
{
    // Only a wholly empty array fails; a list of empty or undefined names still returns 1, with
    // fewer or unfilled elements.
    if (names.isEmpty()) {
        SnmpNotices::tell({QStringLiteral("No variables to get data from")});
        return 0;
    }
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        CIniContents element;
        element.InitWithControlId(name, dictionarySection, windowSection, instance);
        // The element is copied into the vector, so later changes go through the container, for
        // example SetPlainValues.
        m_items.push_back(element);
    }
    return 1;
}

CIniContentsContainer &CIniContentsContainer::operator=(const CIniContentsContainer &other)
{
    if (this != &other)
        m_items = other.m_items;
    return *this;
}

void CIniContentsContainer::SetPlainValues()
{
    for (CIniContents &element : m_items)
        element.SetPlainValue();
}
