// The dictionary's type codes and, in one table, what each one is: whether the field after it is a
// size, whether it is a number typed with a range, the syntax a set of it travels with, and how
// its edit is styled and limited. Codes 2 to 6 and 64 to 71 are the BER tags of the SNMP
// syntaxes; 10 to 25 are the console's own display types.
#pragma once

#include <QtGlobal>

enum OidType : int {
    OID_INTEGER = 2,
    OID_BITS = 3,
    OID_DOTTED_OCTETS = 4, // OCTET STRING shown as decimal octets joined by '.'
    OID_OBJECT_ID = 6,
    OID_HEX_OCTETS = 10,   // OCTET STRING shown in hexadecimal
    OID_DATE = 11,         // year/month/day octets
    OID_ADDRESS_MASK = 12, // address and mask, eight octets
    OID_TIME = 13,         // TimeTicks shown as hours:minutes:seconds
    OID_TEXT = 14,         // the type of a definition without one
    OID_UNSIGNED = 15,     // unsigned decimal, set as Gauge32
    OID_LABEL_OCTETS = 16, // octets that each stand for a label
    OID_MAC = 17,          // MAC address, hexadecimal pairs joined by '-'
    OID_DATE_AND_TIME = 25,
    OID_IPADDRESS = 64,
    OID_COUNTER32 = 65,
    OID_GAUGE32 = 66,
    OID_TIMETICKS = 67,
    OID_NETADDRESS = 69,
    OID_COUNTER64 = 70,
    OID_UINTEGER32 = 71,
};

struct OidTypeInfo
{
    // How many characters an edit of the object takes, from the dictionary's size.
    enum class EditLength { Unlimited, Size, TwiceSize, MacText };

    int type;
    bool sized;        // the number after the type's comma is a size (else labels follow at once)
    bool numeric;      // typed as digits, within the dictionary's range when it has one
    int wireSyntax;    // the syntax a set travels with
    quint16 editStyle; // the validating edit's parse style; 0 leaves the edit's own
    EditLength editLength;

    // The edit's maximum length for this size; 0 for none.
    int MaxEditLength(int size) const;
};

// The row of a type code; a code not in the table is any text, set with the code as its syntax.
OidTypeInfo OidTypeInfoOf(int type);
