#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/registry/HiveKey.h"

namespace platform::registry {

// One hive file on disk. Reads take no lock: writers replace the file by a rename, so a reader
// sees either the old or the new file whole.
class HiveFile {
public:
    enum class State { Missing, Clean, Damaged, Unreadable };

    struct Contents {
        HiveKey root;
        State state = State::Missing;
        std::string problem; // what damages a Damaged hive, when more is known than a bad line
    };

    static Contents read(const std::filesystem::path& file);

    // Why a hive read as `contents` must not be rewritten ("cannot be read", "has lines that
    // cannot be read", or what damages it), as the rest of a sentence about the file; empty when
    // it may be written.
    static std::string writeRefusal(const Contents& contents);

    // Why `file` cannot be written now, in the system's words; empty when a write may go ahead
    // (Registry::writeProblem).
    static std::string writeProblem(const std::filesystem::path& file);

    // Under the hive's lock: reads the file afresh, lets `change` edit the tree and, when it
    // reports a change, writes the tree to a temporary file beside the hive and renames it over.
    // Refuses with RegistryError when the file cannot be read or parsed whole, so a damaged
    // hive is left as it is instead of being replaced by what could be made of it.
    // Returns what `change` returned.
    static bool update(const std::filesystem::path& file, const std::function<bool(HiveKey&)>& change);
};

} // namespace platform::registry
