// The CTV's filter files: the filter action opens them to a TFTP transfer ("add") and closes them
// again ("delete", after which the action reads "normal"); a file stored while they are open is a
// filter file, and its row of the filter-file table is made or brought back to "normal".
#pragma once

#include "device.h"

namespace ctvsim {

class FilterFiles : public Behaviour
{
public:
    // The action scalar and the filter-file table's entry (name .1, state .2, RowStatus .3).
    static inline const Oid kAction = {1, 3, 6, 1, 4, 1, 32473, 3, 6, 2, 0};
    static inline const Oid kEntry = {1, 3, 6, 1, 4, 1, 32473, 3, 6, 1};
    enum Action : long { Normal = 1, Add = 2, Delete = 3 };

    void afterSet(Device &device, const Oid &name, const Object &value) override;
    void afterTransfer(Device &device, const Transfer &transfer) override;
};

} // namespace ctvsim
