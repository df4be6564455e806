#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry/Registry.h"

namespace platform::registry {

// ASCII case folding is what the registry's name matching needs; non-ASCII bytes compare as they are.
bool namesEqual(std::string_view a, std::string_view b);

// One key of a hive held in memory: its values and sub-keys in the order they were created, each
// under the spelling it was first given.
class HiveKey {
public:
    // The most keys a path below the root may name: far beyond any real key, and what keeps a
    // hive's text within reason (each section line repeats its whole path) and its walks and
    // destruction, which recurse, shallow.
    static constexpr std::size_t kMaxDepth = 512;

    explicit HiveKey(std::string name = {})
        : fName(std::move(name))
    {
    }

    const std::string& name() const { return fName; }
    const std::vector<std::pair<std::string, Value>>& values() const { return fValues; }
    const std::vector<std::unique_ptr<HiveKey>>& subKeys() const { return fSubKeys; }

    const HiveKey* findSubKey(std::string_view name) const;
    HiveKey* findSubKey(std::string_view name);
    // The sub-key with that name, appended when missing.
    HiveKey& subKey(std::string_view name);
    bool removeSubKey(std::string_view name);

    // Walks a path of key names; null when a key on the way is missing.
    const HiveKey* find(const std::vector<std::string>& path) const;
    HiveKey* find(const std::vector<std::string>& path);
    // Throws RegistryError for a path deeper than kMaxDepth.
    HiveKey& create(const std::vector<std::string>& path);

    const Value* findValue(std::string_view name) const;
    // False when the value was already there with the same type and contents.
    bool setValue(std::string_view name, const Value& value);
    // Adds a value read from a file; false when the name is taken (the first one stays).
    bool addValue(std::string_view name, Value value);
    bool removeValue(std::string_view name);

private:
    std::string fName;
    std::vector<std::pair<std::string, Value>> fValues;
    std::vector<std::unique_ptr<HiveKey>> fSubKeys;
};

} // namespace platform::registry
