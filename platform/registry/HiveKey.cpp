/*
 * Keeps a registry tree in memory, looking names up by a linear scan that ignores ASCII case. A
 * key owns its sub-keys through unique_ptr, so a reference to a key survives siblings being
 * appended, but not the removal of that key or of one above it. Path walks repeat the one-name
 * lookup. Setting, adding and removing return whether the tree changed, which lets a caller skip
 * rewriting the file.
 */
#include "platform/registry/HiveKey.h"

#include <algorithm>

namespace platform::registry {

namespace {
char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool namesEqual(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return foldAscii(x) == foldAscii(y);
    });
}

const HiveKey* HiveKey::findSubKey(std::string_view name) const
{
    for (const auto& key : fSubKeys)
        if (namesEqual(key->fName, name))
            return key.get();
    return nullptr;
}

HiveKey* HiveKey::findSubKey(std::string_view name)
{
    // The cast is sound because this overload runs on a non-const key, whose sub-keys are
    // non-const too.
    return const_cast<HiveKey*>(std::as_const(*this).findSubKey(name));
}

HiveKey& HiveKey::subKey(std::string_view name)
{
    if (HiveKey* existing = findSubKey(name))
        return *existing;
    fSubKeys.push_back(std::make_unique<HiveKey>(std::string(name)));
    return *fSubKeys.back();
}

bool HiveKey::removeSubKey(std::string_view name)
{
    const auto it = std::find_if(fSubKeys.begin(), fSubKeys.end(),
        [&](const std::unique_ptr<HiveKey>& key) { return namesEqual(key->fName, name); });
    if (it == fSubKeys.end())
        return false;
    // Destroys the whole subtree, so pointers into it dangle; the remaining keys keep their order.
    fSubKeys.erase(it);
    return true;
}

const HiveKey* HiveKey::find(const std::vector<std::string>& path) const
{
    // An empty path yields this key itself.
    const HiveKey* key = this;
    for (const std::string& name : path) {
        key = key->findSubKey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

HiveKey* HiveKey::find(const std::vector<std::string>& path)
{
    return const_cast<HiveKey*>(std::as_const(*this).find(path));
}

HiveKey& HiveKey::create(const std::vector<std::string>& path)
{
    // Checked before the walk, so a refused path leaves no half-made keys behind: 512 names pass,
    // 513 throw.
    if (path.size() > kMaxDepth)
        throw RegistryError("a key path of " + std::to_string(path.size()) + " keys is deeper than the "
            + std::to_string(kMaxDepth) + " a hive may hold");
    HiveKey* key = this;
    for (const std::string& name : path)
        key = &key->subKey(name);
    return *key;
}

const Value* HiveKey::findValue(std::string_view name) const
{
    for (const auto& [valueName, value] : fValues)
        if (namesEqual(valueName, name))
            return &value;
    return nullptr;
}

bool HiveKey::setValue(std::string_view name, const Value& value)
{
    for (auto& [valueName, existing] : fValues) {
        if (namesEqual(valueName, name)) {
            if (existing == value)
                return false;
            // The name keeps its first spelling; just the contents change.
            existing = value;
            return true;
        }
    }
    fValues.emplace_back(std::string(name), value);
    return true;
}

bool HiveKey::addValue(std::string_view name, Value value)
{
    if (findValue(name))
        return false;
    fValues.emplace_back(std::string(name), std::move(value));
    return true;
}

bool HiveKey::removeValue(std::string_view name)
{
    const auto it = std::find_if(
        fValues.begin(), fValues.end(), [&](const auto& entry) { return namesEqual(entry.first, name); });
    if (it == fValues.end())
        return false;
    fValues.erase(it);
    return true;
}

} // namespace platform::registry
