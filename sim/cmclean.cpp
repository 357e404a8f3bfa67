/*
 * Removes unregistered modems once the clean object is set to clean: one pass gathers the row
 * indexes whose status is not registered, a second erases each column's cell at those indexes,
 * then the object reads none.
 */
#include "cmclean.h"

#include <set>

namespace ctvsim {

void CmClean::afterSet(Device &device, const Oid &name, const Object &value)
{
    if (name != kClean || integerOf(value) != Clean)
        return;
    ObjectMap &objects = device.image.objects;
    // The rows whose status column (.9) says anything but registered.
    Oid status = kCmStatusEntry;
    status.push_back(9);
    std::set<Oid, OidLess> inactive;
    for (auto it = objects.lower_bound(status); it != objects.end() && startsWith(it->first, status); ++it)
        if (integerOf(it->second) != kRegistered)
            inactive.insert(Oid(it->first.begin() + long(status.size()), it->first.end()));
    // Lower columns sort before .9, so the indexes must be known before this pass; a status cell
    // at .9.5 reading 3 erases .1.5 through .9.5.
    for (auto it = objects.lower_bound(kCmStatusEntry); it != objects.end() && startsWith(it->first, kCmStatusEntry);) {
        const std::size_t at = kCmStatusEntry.size() + 1; // past the column
        if (it->first.size() > at && inactive.count(Oid(it->first.begin() + long(at), it->first.end())))
            it = objects.erase(it);
        else
            ++it;
    }
    objects[kClean] = integerObject(None, true);
}

} // namespace ctvsim
