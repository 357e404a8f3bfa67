// The CTV's configuration files for save and restore: each configuration group's file-name object
// reads "@file://NAME" when the group's file is in the files folder at start, else stays empty.
#pragma once

#include "device.h"

namespace ctvsim {

class ConfigFiles : public Behaviour
{
public:
    // The file of each group, in the order of the group-name objects (.5.2.2.1 to .5.2.2.22).
    static const char *const kGroupFiles[22];
    void start(Device &device) override;
};

} // namespace ctvsim
