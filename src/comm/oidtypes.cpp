/*
 * Gives each dictionary type code its row of properties from one fixed table, and turns a row and
 * the dictionary's size into an edit's maximum length. OidTypeInfoOf searches the table; a code
 * not in it gets a made-up row with the code as its wire syntax, no edit style and no length
 * limit. MaxEditLength applies the row's length rule to a size.
 */
#include "comm/oidtypes.h"

#include "comm/parsestyle.h"
#include "comm/snmppdu.h"

#include <array>

namespace {

using Length = OidTypeInfo::EditLength;

// One row for each of the 20 OidType codes. The search takes the first match, so a repeated code
// would hide its later row.
const std::array<OidTypeInfo, 20> kTypes = {{
    // type               sized  numeric  wire syntax              edit style    edit length
    {OID_INTEGER, false, true, SNMP_SYNTAX_INT, PES_NUMBERS, Length::Size},
    {OID_BITS, false, false, SNMP_SYNTAX_BITS, PES_HEX, Length::TwiceSize},
    {OID_DOTTED_OCTETS, true, false, SNMP_SYNTAX_OCTETS, PES_DOTTED, Length::Size},
    {OID_OBJECT_ID, false, false, SNMP_SYNTAX_OID, PES_DOTTED, Length::Unlimited},
    {OID_HEX_OCTETS, true, false, SNMP_SYNTAX_OCTETS, PES_HEX, Length::TwiceSize},
    {OID_DATE, true, false, SNMP_SYNTAX_OCTETS, PES_DATE, Length::Unlimited},
    {OID_ADDRESS_MASK, false, false, SNMP_SYNTAX_OCTETS, 0, Length::Unlimited},
    {OID_TIME, true, false, SNMP_SYNTAX_TIMETICKS, PES_TIME, Length::Unlimited},
    {OID_TEXT, true, false, SNMP_SYNTAX_OCTETS, 0, Length::Size},
    {OID_UNSIGNED, false, false, SNMP_SYNTAX_GAUGE32, 0, Length::Unlimited},
    {OID_LABEL_OCTETS, false, false, SNMP_SYNTAX_OCTETS, 0, Length::Unlimited},
    {OID_MAC, true, false, SNMP_SYNTAX_OCTETS, PES_MAC, Length::MacText},
    // DateAndTime is an OCTET STRING on the wire; 25 is no SNMP syntax.
    {OID_DATE_AND_TIME, false, false, SNMP_SYNTAX_OCTETS, 0, Length::Unlimited},
    {OID_IPADDRESS, false, false, SNMP_SYNTAX_IPADDR, PES_IPADDR, Length::Unlimited},
    {OID_COUNTER32, false, true, SNMP_SYNTAX_CNTR32, PES_NUMBERS, Length::Size},
    {OID_GAUGE32, false, true, SNMP_SYNTAX_GAUGE32, PES_NUMBERS, Length::Size},
    {OID_TIMETICKS, false, true, SNMP_SYNTAX_TIMETICKS, PES_NUMBERS, Length::Size},
    {OID_NETADDRESS, false, false, SNMP_SYNTAX_NSAPADDR, PES_NETADDR, Length::Unlimited},
    {OID_COUNTER64, false, true, SNMP_SYNTAX_CNTR64, PES_NUMBERS, Length::Size},
    {OID_UINTEGER32, false, true, SNMP_SYNTAX_UINT32, PES_NUMBERS, Length::Size},
}};

} // namespace

OidTypeInfo OidTypeInfoOf(int type)
{
    // A linear search; the row order does not matter.
    for (const OidTypeInfo &info : kTypes)
        if (info.type == type)
            return info;
    // Unknown codes: any text, sent with the code as syntax (which the PDU refuses unless it is one).
    return {type, false, false, type, 0, Length::Unlimited};
}

int OidTypeInfo::MaxEditLength(int size) const
{
    // A size of 0 gives no limit, whatever the row's rule says.
    if (size == 0)
        return 0;
    switch (editLength) {
    case Length::Size: return size;
    case Length::TwiceSize: return 2 * size;
    // Hex pairs joined by '-': size 6 gives 12 digits plus 5 dashes, so 17.
    case Length::MacText: return 2 * size + 5;
    case Length::Unlimited: break;
    }
    // Unlimited breaks out of the switch to this return, so it also means no limit.
    return 0;
}
