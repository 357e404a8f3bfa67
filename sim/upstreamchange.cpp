/*
 * Keeps a per-modem upstream channel change table in a device's object image. start fills one row
 * per modem from the CMTS status table's MAC and upstream interface columns, writing each channel
 * as interface minus kIndexOffset. afterSet moves each modem whose channel no longer matches its
 * interface and resets the enable. The ObjectMap is the only shared state, so afterSet acts only
 * on rows that start created.
 */
#include "upstreamchange.h"

namespace ctvsim {

namespace {

// Appends column then row to an entry OID to name a single-index cell; for example, entry, 4, 3
// names row 3's channel.
Oid cell(const Oid &entry, oid column, oid row)
{
    Oid o = entry;
    o.push_back(column);
    o.push_back(row);
    return o;
}

const Oid kDeviceArc = {1, 3, 6, 1, 4, 1, 32473, 4};

} // namespace

void UpstreamChange::start(Device &device)
{
    ObjectMap &objects = device.image.objects;
    // A modem's image has no device arc: it has no upstream channels to change.
    const auto device4 = objects.lower_bound(kDeviceArc);
    // lower_bound finds the first key at or after the arc, and the image serves the arc only if
    // that key lies under it.
    if (device4 == objects.end() || !startsWith(device4->first, kDeviceArc))
        return;
    if (!objects.count(kEnable))
        objects[kEnable] = integerObject(2, true);
    Oid macColumn = kCmStatusEntry;
    macColumn.push_back(2);
    std::vector<std::pair<oid, std::string>> macs;
    // Only keys one arc longer than the column are taken, so each row index is a single number.
    for (auto it = objects.upper_bound(macColumn); it != objects.end() && startsWith(it->first, macColumn); ++it)
        if (it->first.size() == macColumn.size() + 1)
            macs.emplace_back(it->first.back(), it->second.raw);
    for (const auto &[row, mac] : macs) {
        const auto up = objects.find(cell(kCmStatusEntry, 5, row));
        // A modem with no upstream interface cell gets index 0, and so channel -5.
        const long index = up == objects.end() ? 0 : integerOf(up->second);
        objects[cell(kEntry, 2, row)] = bytesObject(ASN_OCTET_STR, mac);
        objects[cell(kEntry, 3, row)] = integerObject(index);
        objects[cell(kEntry, 4, row)] = integerObject(index - kIndexOffset, true);
    }
}

void UpstreamChange::afterSet(Device &device, const Oid &name, const Object &value)
{
    if (name != kEnable || integerOf(value) != 1)
        return;
    ObjectMap &objects = device.image.objects;
    Oid channelColumn = kEntry;
    channelColumn.push_back(4);
    for (auto it = objects.upper_bound(channelColumn); it != objects.end() && startsWith(it->first, channelColumn); ++it) {
        const oid row = it->first.back();
        // Channel 3 gives interface 8, and a row whose .3 already reads 8 is skipped.
        const long index = integerOf(it->second) + kIndexOffset;
        const auto now = objects.find(cell(kEntry, 3, row));
        if (now == objects.end() || integerOf(now->second) == index)
            continue;
        now->second = integerObject(index);
        const auto up = objects.find(cell(kCmStatusEntry, 5, row));
        if (up != objects.end())
            up->second = integerObject(index, up->second.writable);
    }
    // Set back to 2 after the moves, so a later set of 1 runs them again.
    objects[kEnable] = integerObject(2, true);
}

} // namespace ctvsim
