#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform::registry {

// The registry roots. Hives are typed text files:
//   CurrentUser   $XDG_CONFIG_HOME/Brellion/user.reg (read and written)
//   LocalMachine  the first Brellion/machine.reg in $XDG_CONFIG_DIRS (read-only)
//   ClassesRoot   merged view of both hives' Software\Classes; writes go to the user hive
//   Users, CurrentConfig  empty and read-only (nothing of ours lives there)
enum class Hive { CurrentUser, LocalMachine, ClassesRoot, Users, CurrentConfig };

enum class ValueType { String, Int32, Binary };

// A typed value: a string (UTF-8), a 32-bit integer or bytes. An integer 1 and a string "1"
// stay different values.
using Value = std::variant<std::string, std::int32_t, std::vector<std::uint8_t>>;

ValueType typeOf(const Value& value);

// A write that cannot be done (read-only hive, the file cannot be written, a bad key path), or a
// write to a hive file that has lines that cannot be read: such a file is left untouched rather
// than replaced by the part of it that could be read.
// cause() says why in a few words for a person: the system's text for a file that cannot be
// written ("Permission denied", "No space left on device"), or what keeps a hive file from being
// rewritten; empty when the call itself was wrong (a read-only hive, a bad key path).
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& what, std::string cause = {})
        : std::runtime_error(what)
        , fCause(std::move(cause))
    {
    }
    const std::string& cause() const noexcept { return fCause; }

private:
    std::string fCause;
};

// Every call reads the hive file afresh, so a value written by one process is seen by another at
// its next read. Writes take a file lock, re-read, change, write a temporary file and rename it,
// so two processes writing at once lose nothing. Key paths use '\' as separator
// ("Software\Brellion\Tellora"); key and value names match ignoring case. The empty value name
// is the key's default value.
class Registry {
public:
    static bool keyExists(Hive hive, const std::string& keyPath);
    // Creates the key and its parents; false when the hive is read-only.
    static bool createKey(Hive hive, const std::string& keyPath);
    static std::optional<Value> getValue(Hive hive, const std::string& keyPath, const std::string& name);
    // Creates the key when missing. Throws RegistryError when the write fails.
    static void setValue(Hive hive, const std::string& keyPath, const std::string& name, const Value& value);
    // True when a value was removed. Throws RegistryError on a read-only hive; in ClassesRoot only
    // the user hive's entries can be removed.
    static bool deleteValue(Hive hive, const std::string& keyPath, const std::string& name);
    // Removes the key with everything below it; true when something was removed. Throws
    // RegistryError on a read-only hive and for an empty path (the whole hive).
    static bool deleteKeyTree(Hive hive, const std::string& keyPath);
    // Names as stored (first spelling wins), in the order they were created.
    static std::vector<std::string> subKeyNames(Hive hive, const std::string& keyPath);
    static std::vector<std::string> valueNames(Hive hive, const std::string& keyPath);

    // Why writes to the hive are refused, as the rest of a sentence about its file ("holds a key
    // path deeper than 512 keys"): its file cannot be read, or a rewrite would lose some of it.
    // Empty when writes may go ahead, and for the read-only hives, which are never written.
    // Reads of a refused hive give what could be read.
    static std::string writeRefusal(Hive hive);
    // Why a write to the hive's file cannot be done now, in the system's words ("Permission
    // denied", "Read-only file system"): its folder cannot be made, or nothing can be created in
    // it to take the file's place. Empty when a write may go ahead (a full disk shows only when a
    // write fails), and for the read-only hives. Leaves nothing behind but what every write
    // makes (the folder and the lock beside the file).
    static std::string writeProblem(Hive hive);

    // The file behind a hive (empty for the views that have none). For LocalMachine, the first
    // machine.reg that exists in $XDG_CONFIG_DIRS, else where it would go in the first folder.
    static std::filesystem::path hiveFile(Hive hive);
};

} // namespace platform::registry
