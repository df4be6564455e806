#pragma once

#include <filesystem>
#include <system_error>

// Giving a file a name that no file holds yet, on every file system the user keeps files on.
//
// A rename that refuses an existing name (renameat2 RENAME_NOREPLACE) is tried first; where the
// file system knows none (FAT and exFAT through FUSE: EINVAL) a hard link that refuses one; where
// it keeps no hard links either (FAT, exFAT: EPERM) the final name is created exclusively
// (O_CREAT|O_EXCL), which fails on an existing name as the link would, and the file is renamed over
// that empty file of our own making, once it is still the one made. Nothing is ever replaced and
// nothing standing under the new name is followed.
//
// No Qt and no state.
namespace platform::files {

// Renames `from` to `to` when `to` names nothing; EEXIST when it does (the file stays under its
// old name), any other error as the system gave it.
std::error_code nameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace platform::files
