// Value conversion between the wire form and the display form, by the object's dictionary type, and
// the small checks and arithmetic that go with it.
//
// Wire values are QStrings: an octet value holds one QChar per octet (U+0000..U+00FF, zero octets
// included; QString::toLatin1() gives the octets back); integer, counter, gauge and time-ticks values
// are decimal text.
#pragma once

#include "comm/oiddict.h"

#include <QString>
#include <QStringView>

// Wire form to display form by the object's type, then a value to its label. An object that is not
// defined (or has no type) leaves the value unchanged.
void FormatObjectValue(const QString &name, QString &value);
// A label to its value, then display form to wire form by the object's type.
void ParseObjectValue(const QString &name, QString &value);

// The same two conversions with a definition already looked up.
void FormatValue(const OidDefinition &definition, QString &value);
void ParseValue(const OidDefinition &definition, QString &value);

// out holds exactly count octets.
void SetStringBytes(QString &out, const unsigned char *octets, int count);

// Each octet in decimal, joined by '.'.
void OctetsToDotted(const QString &octets, QString &text);
// One octet per '.'-separated part: its leading decimal number modulo 256 (0 without one).
void DottedToOctets(const QString &text, QString &octets);
// The value of the leading hexadecimal digits.
int HexToInt(const QString &text);
// DateAndTime from its hexadecimal text: "day/month/year , hour:minute:second ".
void FormatDateAndTime(const QString &hex, QString &text);

// 0 when IsDottedQuad accepts the text; otherwise -1.
int CheckIpAddress(const QString &text);
// As CheckIpAddress, but the empty text is valid too.
int CheckOptionalIpAddress(const QString &text);
// The one rule for an IPv4 address in dotted form, shared by the validating edit, the value
// conversion and the SNMP engine: exactly four '.'-separated fields of one to three decimal digits,
// each 0 to 255, nothing else (no blanks, signs or empty fields). Leading zeros are decimal.
bool ParseDottedQuad(QStringView text, quint8 (&octets)[4]);
// 1 when ParseDottedQuad accepts the text, else 0.
int IsDottedQuad(const QString &text);
// 1 when every character is a hexadecimal digit or ':' (the empty text too).
int IsHexText(const QString &text);
// 1 for six non-empty groups of hexadecimal digits separated by ':'.
int IsMacAddressText(const QString &text);
// Exactly four octets as "a.b.c.d"; otherwise empty.
void OctetsToIpText(const QString &octets, QString &text);
// The four octets of a dotted quad; otherwise empty.
void IpTextToOctets(const QString &text, QString &octets);

// Upstream interface index of a headend channel: slots from 1, channels 1 to 4 per slot.
int UpstreamIndexFromSlotChannel(int slot, int channel);
int SlotFromUpstreamIndex(int index);
int ChannelFromUpstreamIndex(int index);
