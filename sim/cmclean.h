// The CTV's clean object: setting it to clean(2) removes from the cable-modem status table every
// modem that is not registered (status other than registrationComplete(6)); it then reads none(1).
#pragma once

#include "device.h"

namespace ctvsim {

class CmClean : public Behaviour
{
public:
    static inline const Oid kClean = {1, 3, 6, 1, 4, 1, 32473, 4, 6, 0};
    enum Value : long { None = 1, Clean = 2 };
    static constexpr long kRegistered = 6;

    void afterSet(Device &device, const Oid &name, const Object &value) override;
};

} // namespace ctvsim
