/*
 * Tracks the filter action scalar and fills the filter-file table from finished TFTP writes.
 * afterSet turns a "delete" straight back into "normal". afterTransfer acts only while the action
 * reads "add", writing the row for the transferred name.
 */
#include "filterfiles.h"

namespace ctvsim {

void FilterFiles::afterSet(Device &device, const Oid &name, const Object &value)
{
    if (name == kAction && integerOf(value) == Delete)
        device.image.objects[kAction] = integerObject(Normal, true);
}

void FilterFiles::afterTransfer(Device &device, const Transfer &transfer)
{
    const auto action = device.image.objects.find(kAction);
    // Failed transfers, reads and transfers made while the action is not Add leave the table
    // untouched.
    if (!transfer.write || !transfer.ok || action == device.image.objects.end() || integerOf(action->second) != Add)
        return;
    // The row's instance is the name as a length-prefixed string.
    Oid instance = {transfer.name.size()};
    for (unsigned char c : transfer.name)
        instance.push_back(c);
    auto cell = [&](oid column) {
        Oid o = kEntry;
        o.push_back(column);
        o.insert(o.end(), instance.begin(), instance.end());
        return o;
    };
    device.image.objects[cell(1)] = bytesObject(ASN_OCTET_STR, transfer.name);
    device.image.objects[cell(2)] = integerObject(1); // normal
    // An existing RowStatus keeps its value; only a new row starts active.
    if (!device.image.objects.count(cell(3)))
        device.image.objects[cell(3)] = integerObject(1, true); // active
}

} // namespace ctvsim
