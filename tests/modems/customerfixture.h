// A customer record from its field texts in file order (the missing ones empty).
#pragma once

#include "modems/customerdata.h"

#include <initializer_list>

inline CCustomer customer(std::initializer_list<const char *> fields)
{
    CCustomer c;
    int f = 0;
    for (const char *text : fields)
        c.Set(CCustomer::Field(f++), QString::fromLatin1(text));
    return c;
}
