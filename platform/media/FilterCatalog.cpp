/*
 * Keeps one process-wide list of filter factories, keyed by category and friendly name, with every
 * access to the list under fMutex.
 */
#include "platform/media/FilterCatalog.h"

#include <algorithm>

namespace media {

FilterCatalog& FilterCatalog::instance()
{
    static FilterCatalog catalog;
    return catalog;
}

void FilterCatalog::add(FilterCategory category, const std::string& friendlyName, Factory factory)
{
    std::lock_guard lock(fMutex);
    for (Entry& e : fEntries)
        if (e.category == category && e.friendlyName == friendlyName) {
            // Just the factory changes, so a replaced entry keeps its place in the order.
            e.create = std::move(factory);
            return;
        }
    fEntries.push_back({ category, friendlyName, std::move(factory) });
}

void FilterCatalog::remove(FilterCategory category, const std::string& friendlyName)
{
    std::lock_guard lock(fMutex);
    std::erase_if(
        fEntries, [&](const Entry& e) { return e.category == category && e.friendlyName == friendlyName; });
}

// Returns copies, so a caller can run create without holding fMutex, and later adds or removes
// leave its list alone.
std::vector<FilterCatalog::Entry> FilterCatalog::entries(FilterCategory category) const
{
    std::lock_guard lock(fMutex);
    std::vector<Entry> result;
    std::copy_if(fEntries.begin(), fEntries.end(), std::back_inserter(result),
        [&](const Entry& e) { return e.category == category; });
    return result;
}

} // namespace media
