// The parse styles of the validating edit: which characters an edit lets through and which check
// its whole text must pass. The dictionary's types name the style of their edits.
#pragma once

#include <QtGlobal>

constexpr quint16 PES_NUMBERS = 1;
constexpr quint16 PES_LETTERS = 2;
constexpr quint16 PES_HEX = 5;
constexpr quint16 PES_NETADDR = 6;
constexpr quint16 PES_IPADDR = 7;
constexpr quint16 PES_DATETIME = 8;
constexpr quint16 PES_DATE = 9;
constexpr quint16 PES_TIME = 10;
constexpr quint16 PES_DOTTED = 11;
constexpr quint16 PES_ALNUM = 12;
constexpr quint16 PES_MAC = 13;
// Digits after an optional leading '-': a number of a signed object (the range, when set).
constexpr quint16 PES_SIGNED = 14;
constexpr quint16 PES_ALL = 0xFFFF;
