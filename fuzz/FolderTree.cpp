/*
 * Walks a folder into a map from path to size and change time, so that two walks can be compared
 * with ==.
 */
#include "fuzz/FolderTree.h"

#include <system_error>

namespace tellora::fuzz {

std::map<std::filesystem::path, TreeEntry> treeOf(
    const std::filesystem::path& root, const std::filesystem::path& skipped)
{
    std::map<std::filesystem::path, TreeEntry> tree;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!skipped.empty() && it->path() == skipped) {
            // continue still runs increment, so the descent has to be called off first.
            it.disable_recursion_pending();
            continue;
        }
        // is_regular_file follows links, hence the second test; links and folders get size 0.
        const bool regular = it->is_regular_file(error) && !it->is_symlink(error);
        tree[it->path()] = { regular ? it->file_size(error) : 0, it->last_write_time(error) };
    }
    return tree;
}

} // namespace tellora::fuzz
