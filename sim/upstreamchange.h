// The CTV's upstream channel change: a table with a row per registered modem (its MAC, its
// upstream interface now, and the channel number it is to move to, interface index - 5), and an
// enable object; setting the enable to 1 moves every modem whose row names another channel to it
// (its upstream interface in docsIfCmtsCmStatusTable changes), then the enable reads 2 again.
#pragma once

#include "device.h"

namespace ctvsim {

class UpstreamChange : public Behaviour
{
public:
    // ctvUccTable's entry: MAC .2, upstream interface .3, channel .4 (.1, the index, is not served).
    static inline const Oid kEntry = {1, 3, 6, 1, 4, 1, 32473, 3, 50, 1};
    static inline const Oid kEnable = {1, 3, 6, 1, 4, 1, 32473, 4, 9, 0};
    // Interface index = channel number + this.
    static constexpr long kIndexOffset = 5;

    void start(Device &device) override;
    void afterSet(Device &device, const Oid &name, const Object &value) override;
};

} // namespace ctvsim
