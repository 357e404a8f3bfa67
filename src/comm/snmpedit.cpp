#include "comm/snmpedit.h"

#include "comm/oiddict.h"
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
    if (m_access == 'M')
        SetMinLength(1);

    int maxLength = 0;
    switch (m_type) {
    case 2:
    case 65:
    case 66:
    case 67:
    case 70:
    case 71:
        SetParseStyle(PES_NUMBERS);
        if (maximum >= minimum)
            SetRange(minimum, maximum);
        maxLength = size;
        break;
    case 3:
    case 10:
        SetParseStyle(PES_HEX);
        maxLength = 2 * size;
        break;
    case 4:
        SetParseStyle(PES_DOTTED);
        maxLength = size;
        break;
    case 6: SetParseStyle(PES_DOTTED); break;
    case 11: SetParseStyle(PES_DATE); break;
    case 13: SetParseStyle(PES_TIME); break;
    case 14: maxLength = size; break;
    case 17:
        SetParseStyle(PES_MAC);
        if (size != 0)
            maxLength = 2 * size + 5;
        break;
    case 64: SetParseStyle(PES_IPADDR); break;
    case 69: SetParseStyle(PES_NETADDR); break;
    default: break;
    }
    if (size != 0 && maxLength > 0)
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
