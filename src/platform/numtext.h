// Numbers at the start of a text, read the way the console's settings and values always were
// (C's atoi): leading blanks and tabs, an optional sign, then digits up to the first other character.
#pragma once

#include <QStringView>
#include <QtGlobal>

// Saturates at the limits of a 64-bit integer; 0 when there are no digits.
qint64 leadingNumber(QStringView text);
// The same, saturated to the range of an int.
int leadingInt(QStringView text);
// Modulo 2^64 instead of saturating, so the low 32 bits of any written number stay exact.
quint64 leadingNumberWrapped(QStringView text);
