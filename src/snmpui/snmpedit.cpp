/*
 * Derives an edit's input rules from the object dictionary and binds CSnmpEdit to one object. Bind
 * stores the name, applies the style, range and lengths that ObjectEditRules returns, and keeps
 * the type and access letter. Those two later decide whether the edit joins a Get or a Set.
 */
#include "snmpui/snmpedit.h"

#include "comm/oiddict.h"
#include "comm/oidtypes.h"
#include "comm/snmpreq.h"
#include "comm/snmputility.h"

ParsedEditRules ObjectEditRules(const QString &name, int *typeOut, char *accessOut)
{
    int size = 0;
    int minimum = 0;
    // A maximum below the minimum means the look-up gave no range, which decides both whether a
    // range applies and whether the style becomes signed.
    int maximum = -1;
    char access = 'W';
    // An undefined object or an invalid letter has been reported by the look-up; it stays 'W'.
    const int type = ::GetObjectType(name, &size, &minimum, &maximum, &access);
    ParsedEditRules rules;
    // Access 'M' requires at least one character.
    if (access == 'M')
        rules.minLength = 1;
    const OidTypeInfo info = OidTypeInfoOf(type);
    if (info.editStyle != 0)
        rules.style = info.editStyle;
    // A range applies only to numeric types, and only when maximum >= minimum; a range of 0 to 100
    // is kept, while -1 and 0 as maximum and minimum apply none.
    if (info.numeric && maximum >= minimum) {
        rules.minimum = minimum;
        rules.maximum = maximum;
    }
    // An INTEGER is signed: without a range, or with one below 0, it may be typed with a '-'.
    if (type == OID_INTEGER && (maximum < minimum || minimum < 0))
        rules.style = PES_SIGNED;
    if (const int maxLength = info.MaxEditLength(size); maxLength > 0)
        rules.maxLength = maxLength;
    if (typeOut)
        *typeOut = type;
    if (accessOut)
        *accessOut = access;
    return rules;
}

void CSnmpEdit::Bind(const QString &value)
{
    m_objectName = value;
    char access = 'W';
    const ParsedEditRules rules = ObjectEditRules(m_objectName, &m_type, &access);
    m_access = access;
    if (rules.minLength > 0)
        SetMinLength(rules.minLength);
    SetParseStyle(rules.style);
    // Equal bounds are taken as no range and are not applied.
    if (rules.minimum != rules.maximum)
        SetRange(rules.minimum, rules.maximum);
    if (rules.maxLength > 0)
        SetMaxLength(rules.maxLength);
}

void CSnmpEdit::AddToGetRequest(CSnmpRequest *request)
{
    // Access 'I' keeps the edit out of Gets, and 'R' keeps it out of Sets below.
    if (request && m_access != 'I')
        request->AddVarbind(m_objectName, this);
}

void CSnmpEdit::AddToSetRequest(CSnmpRequest *request)
{
    if (request && m_access != 'R')
        request->AddVarbind(m_objectName, this, GetWindowText());
}

void CSnmpEdit::FormatAnswer(QString &text) const
{
    FormatObjectValue(m_objectName, text);
}

void CSnmpEdit::TakeAnswer(const QString &text)
{
    // A fetched answer replaces the text and clears the modify flag, so it does not count as an
    // operator change.
    SetWindowText(text);
    SetModify(false);
}
