#pragma once

#include <cstdint>
#include <filesystem>
#include <map>

namespace tellora::fuzz {

// A file or folder as a target compares it before and after an input: its size and change time.
struct TreeEntry {
    std::uintmax_t size;
    std::filesystem::file_time_type changed;
    bool operator==(const TreeEntry&) const = default;
};

// Every file and folder below root (links not followed) with its size and change time, but those
// below skipped.
std::map<std::filesystem::path, TreeEntry> treeOf(
    const std::filesystem::path& root, const std::filesystem::path& skipped = {});

} // namespace tellora::fuzz
