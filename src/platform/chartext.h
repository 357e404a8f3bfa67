// The character classes that the console's readers of settings, dictionary entries, typed text and
// wire values share. ASCII only: a digit is '0'..'9', never another script's digit.
#pragma once

#include <QChar>

namespace chartext {

// Blank or tab: what the settings and dictionary readers skip.
constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool isLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The value of a hexadecimal digit, -1 for any other character.
constexpr int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

constexpr bool isHexDigit(char16_t c)
{
    return hexValue(c) >= 0;
}

// The same for QChar and for the octets of a QByteArray (a negative char is no digit).
constexpr bool isBlank(QChar c)
{
    return isBlank(c.unicode());
}
constexpr bool isDigit(QChar c)
{
    return isDigit(c.unicode());
}
constexpr bool isLetter(QChar c)
{
    return isLetter(c.unicode());
}
constexpr int hexValue(QChar c)
{
    return hexValue(c.unicode());
}
constexpr bool isHexDigit(QChar c)
{
    return isHexDigit(c.unicode());
}
constexpr bool isBlank(char c)
{
    return isBlank(char16_t(static_cast<unsigned char>(c)));
}
constexpr bool isDigit(char c)
{
    return isDigit(char16_t(static_cast<unsigned char>(c)));
}
constexpr bool isHexDigit(char c)
{
    return isHexDigit(char16_t(static_cast<unsigned char>(c)));
}

} // namespace chartext
