// A byte string written out as its byte values, for tests of file and wire formats.
#pragma once

#include <QByteArray>
#include <initializer_list>

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}
