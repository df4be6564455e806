/*
 * Serves registry calls from hive files on disk. A hive maps to a list of layers, a file plus a
 * key prefix in it, for reading, and to at most one layer for writing. Reads visit the layers in
 * priority order and parse the files anew on every call, so no tree is cached between calls.
 * Writes pass a small edit to HiveFile::update, which locks, rereads and saves the file if the
 * edit returns true.
 */
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/registry/HiveFile.h"
#include "platform/registry/HiveKey.h"

namespace platform::registry {

namespace fs = std::filesystem;

namespace {

using KeyPath = std::vector<std::string>;

// Empty names between separators are skipped, so "Software\Classes\" names the same key as
// "Software\Classes".
KeyPath splitKeyPath(const std::string& keyPath)
{
    KeyPath names;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string::npos)
            end = keyPath.size();
        if (end > start)
            names.push_back(keyPath.substr(start, end - start));
        // Steps past the separator; at the end of the path this gives size + 1, which stops the
        // loop.
        start = end + 1;
    }
    return names;
}

const KeyPath& classesPrefix()
{
    static const KeyPath prefix { "Software", "Classes" };
    return prefix;
}

KeyPath joined(const KeyPath& prefix, const KeyPath& path)
{
    KeyPath all = prefix;
    all.insert(all.end(), path.begin(), path.end());
    return all;
}

// XDG base folders must be absolute; a relative value is ignored as the XDG rules say.
std::optional<fs::path> absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

fs::path homeFolder()
{
    // HOME wins over the password database, and the root folder is the last resort.
    if (auto home = absoluteEnv("HOME"))
        return *home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

fs::path userHivePath()
{
    const fs::path configHome = absoluteEnv("XDG_CONFIG_HOME").value_or(homeFolder() / ".config");
    return configHome / "Brellion" / "user.reg";
}

fs::path machineHivePath()
{
    std::vector<fs::path> folders;
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
        // Relative and empty entries are dropped: /a:b:/c gives /a and /c.
        std::string_view rest = dirs;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (!entry.empty() && entry.front() == '/')
                folders.emplace_back(entry);
            rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        }
    }
    // Covers a variable that is unset, empty or holds no absolute folder.
    if (folders.empty())
        folders.emplace_back("/etc/xdg");
    for (const fs::path& folder : folders) {
        std::error_code ec;
        const fs::path candidate = folder / "Brellion" / "machine.reg";
        // With the error code, a folder that cannot be examined counts as not having the file
        // instead of throwing.
        if (fs::exists(candidate, ec))
            return candidate;
    }
    // No file exists yet, so this names where the first folder would hold it; reading it gives an
    // empty tree.
    return folders.front() / "Brellion" / "machine.reg";
}

// Where a hive's keys are read from, in priority order: a file and the key in it that stands
// for the hive's root.
struct Layer {
    fs::path file;
    // Empty when the file's root is the hive's root.
    KeyPath prefix;
};

std::vector<Layer> readLayers(Hive hive)
{
    switch (hive) {
    case Hive::CurrentUser:
        return { { userHivePath(), {} } };
    case Hive::LocalMachine:
        return { { machineHivePath(), {} } };
    case Hive::ClassesRoot:
        // The user's classes come first and so win over the machine's for the same value.
        return { { userHivePath(), classesPrefix() }, { machineHivePath(), classesPrefix() } };
    case Hive::Users:
    case Hive::CurrentConfig:
        break;
    }
    // These hives have no file behind them, so reads find nothing.
    return {};
}

std::optional<Layer> writeLayer(Hive hive)
{
    // Class changes go to the user's file alone, and the machine hive has no write layer.
    switch (hive) {
    case Hive::CurrentUser:
        return Layer { userHivePath(), {} };
    case Hive::ClassesRoot:
        return Layer { userHivePath(), classesPrefix() };
    default:
        return std::nullopt;
    }
}

Layer requireWritable(Hive hive, const char* operation)
{
    if (auto layer = writeLayer(hive))
        return *layer;
    throw RegistryError(std::string(operation) + ": this registry hive is read-only");
}

// Reads every layer's key at `path` (each file afresh) and hands the ones found to `visit` in
// priority order.
template <class Visit> void forEachKey(Hive hive, const std::string& keyPath, Visit&& visit)
{
    const KeyPath path = splitKeyPath(keyPath);
    for (const Layer& layer : readLayers(hive)) {
        // The tree lives for one round of the loop, so visit must copy what it wants to keep. A
        // missing or unreadable file gives an empty root, and a damaged one gives whatever could
        // be parsed.
        const HiveFile::Contents contents = HiveFile::read(layer.file);
        if (const HiveKey* key = contents.root.find(joined(layer.prefix, path)))
            if (!visit(*key))
                return;
    }
}

void appendUnique(std::vector<std::string>& names, const std::string& name)
{
    // Names differing just in ASCII case count as one, and the spelling from the earlier layer
    // stays.
    for (const std::string& existing : names)
        if (namesEqual(existing, name))
            return;
    names.push_back(name);
}

} // namespace

ValueType typeOf(const Value& value)
{
    // Relies on the order of the alternatives in Value; reordering them means changing these cases
    // too.
    switch (value.index()) {
    case 0:
        return ValueType::String;
    case 1:
        return ValueType::Int32;
    default:
        return ValueType::Binary;
    }
}

bool Registry::keyExists(Hive hive, const std::string& keyPath)
{
    bool found = false;
    forEachKey(hive, keyPath, [&](const HiveKey&) {
        found = true;
        return false;
    });
    // A hive's root exists even when no layer supplied a key for it.
    return found || splitKeyPath(keyPath).empty();
}

bool Registry::createKey(Hive hive, const std::string& keyPath)
{
    // False means the hive has no write layer. A key that already exists gives true, and a failed
    // write throws.
    const std::optional<Layer> layer = writeLayer(hive);
    if (!layer)
        return false;
    const KeyPath path = joined(layer->prefix, splitKeyPath(keyPath));
    HiveFile::update(layer->file, [&](HiveKey& root) {
        // Returning false here spares the file a rewrite.
        if (root.find(path))
            return false;
        root.create(path);
        return true;
    });
    return true;
}

std::optional<Value> Registry::getValue(Hive hive, const std::string& keyPath, const std::string& name)
{
    std::optional<Value> result;
    forEachKey(hive, keyPath, [&](const HiveKey& key) {
        if (const Value* value = key.findValue(name))
            result = *value;
        // Goes on to the next layer until a value is found, so a user key lacking this value does
        // not hide the machine's.
        return !result;
    });
    return result;
}

void Registry::setValue(Hive hive, const std::string& keyPath, const std::string& name, const Value& value)
{
    const Layer layer = requireWritable(hive, "setValue");
    const KeyPath path = joined(layer.prefix, splitKeyPath(keyPath));
    HiveFile::update(layer.file, [&](HiveKey& root) {
        const bool created = !root.find(path);
        // Storing an equal value in an existing key yields false, and the file is left alone.
        return root.create(path).setValue(name, value) || created;
    });
}

bool Registry::deleteValue(Hive hive, const std::string& keyPath, const std::string& name)
{
    const Layer layer = requireWritable(hive, "deleteValue");
    const KeyPath path = joined(layer.prefix, splitKeyPath(keyPath));
    return HiveFile::update(layer.file, [&](HiveKey& root) {
        // Uses find, not create, so deleting from a missing key adds nothing. For ClassesRoot the
        // machine's value of that name stays and is still read afterwards.
        HiveKey* key = root.find(path);
        return key && key->removeValue(name);
    });
}

bool Registry::deleteKeyTree(Hive hive, const std::string& keyPath)
{
    const Layer layer = requireWritable(hive, "deleteKeyTree");
    const KeyPath relative = splitKeyPath(keyPath);
    // Must be tested before the prefix is joined: for ClassesRoot the joined path would be
    // Software\Classes, and the delete would take every class of the user.
    if (relative.empty())
        throw RegistryError("deleteKeyTree: refusing to delete the whole hive");
    const KeyPath path = joined(layer.prefix, relative);
    // The path has at least one name here, so end() - 1 is valid.
    const KeyPath parentPath(path.begin(), path.end() - 1);
    return HiveFile::update(layer.file, [&](HiveKey& root) {
        HiveKey* parent = root.find(parentPath);
        return parent && parent->removeSubKey(path.back());
    });
}

std::vector<std::string> Registry::subKeyNames(Hive hive, const std::string& keyPath)
{
    std::vector<std::string> names;
    forEachKey(hive, keyPath, [&](const HiveKey& key) {
        for (const auto& sub : key.subKeys())
            appendUnique(names, sub->name());
        // Carries on through the remaining layers, so the result merges their names, higher
        // priority first.
        return true;
    });
    return names;
}

std::vector<std::string> Registry::valueNames(Hive hive, const std::string& keyPath)
{
    std::vector<std::string> names;
    forEachKey(hive, keyPath, [&](const HiveKey& key) {
        for (const auto& [name, value] : key.values())
            appendUnique(names, name);
        return true;
    });
    return names;
}

std::string Registry::writeRefusal(Hive hive)
{
    const std::optional<Layer> layer = writeLayer(hive);
    // Empty also for a hive without a write layer, so an empty answer alone does not mean that
    // setValue will work.
    return layer ? HiveFile::writeRefusal(HiveFile::read(layer->file)) : std::string();
}

std::string Registry::writeProblem(Hive hive)
{
    const std::optional<Layer> layer = writeLayer(hive);
    // Not a pure query: it creates the hive's folder and lock file when they are missing.
    return layer ? HiveFile::writeProblem(layer->file) : std::string();
}

fs::path Registry::hiveFile(Hive hive)
{
    switch (hive) {
    case Hive::CurrentUser:
        return userHivePath();
    case Hive::LocalMachine:
        return machineHivePath();
    // ClassesRoot is merged from two files, so there is no single path to give.
    default:
        return {};
    }
}

} // namespace platform::registry
