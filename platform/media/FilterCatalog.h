#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media {

class BaseFilter;

enum class FilterCategory {
    AudioCompressor, // codec filters that encode PCM
    AudioInput, // capture devices
};

// The filters the system offers by category and friendly name, as a device enumerator lists
// them. Codec and device modules register their entries; graphs create filters from here.
class FilterCatalog {
public:
    using Factory = std::function<std::shared_ptr<BaseFilter>()>;

    struct Entry {
        FilterCategory category;
        std::string friendlyName;
        Factory create;
    };

    static FilterCatalog& instance();

    // A second entry of the same category and name replaces the first.
    void add(FilterCategory category, const std::string& friendlyName, Factory factory);
    void remove(FilterCategory category, const std::string& friendlyName);
    // The entries of one category in the order they were added.
    std::vector<Entry> entries(FilterCategory category) const;

private:
    mutable std::mutex fMutex;
    std::vector<Entry> fEntries;
};

} // namespace media
