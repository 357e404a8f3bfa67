/*
 * An edit bound to one MIB object: Bind takes the object's type, size, range and access letter
 * from the dictionary and sets the parse style, numeric range and maximum length from them; the
 * access letter decides whether get and set requests take a binding, and an answer replaces the
 * text and clears the modified flag.
 */
#include "comm/snmpedit.h"

#include "comm/oiddict.h"
#include "comm/oidtypes.h"
#include "comm/snmpreq.h"
#include "comm/snmputility.h"

void CSnmpEdit::Bind(const QString &value)
{
    m_objectName = value;
    int size = 0;
    int minimum = 0;
    int maximum = -1;
    char access = 'W';
    // An undefined object or an invalid letter has been reported by the look-up; it stays 'W'.
    m_type = ::GetObjectType(m_objectName, &size, &minimum, &maximum, &access);
    m_access = access;
    // Access 'M' demands at least one character.
    if (m_access == 'M')
        SetMinLength(1);

    const OidTypeInfo type = OidTypeInfoOf(m_type);
    if (type.editStyle != 0)
        SetParseStyle(type.editStyle);
    if (type.numeric && maximum >= minimum)
        SetRange(minimum, maximum);
    if (const int maxLength = type.MaxEditLength(size); maxLength > 0)
        SetMaxLength(maxLength);
}

void CSnmpEdit::AddToGetRequest(CSnmpRequest *request)
{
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
    SetWindowText(text);
    SetModify(false);
}
