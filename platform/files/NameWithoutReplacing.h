#pragma once

#include <filesystem>
#include <system_error>

// Giving a file a name that no file holds yet, on every file system the user keeps files on.
//
// A rename that refuses an existing name (renameat2 RENAME_NOREPLACE) is tried first; where the
// file system knows none (FAT and exFAT through FUSE: EINVAL) a hard link that refuses one; where
// it keeps no hard links either (FAT, exFAT: EPERM) the final name is created exclusively
// (O_CREAT|O_EXCL), which fails on an existing name as the link would, and filled through the open
// file from the file to be named, which then goes. Nothing is ever renamed onto the final name on
// that road: a file another writer puts under the name meanwhile (a sync tool renaming its own
// copy into place) is never replaced; the name then stays the other writer's, the filled file is
// dropped and EEXIST answered. A kill while the name is filled leaves the file to be named whole
// under its old name, and under the new one its first bytes (a caller that wrote down where the
// file was going can tell them by those bytes). Nothing standing under the new name is followed.
//
// No Qt and no state.
namespace platform::files {

// Renames `from` to `to` when `to` names nothing; EEXIST when it does (the file stays under its
// old name), any other error as the system gave it (the file then stays under its old name too,
// and nothing of it under the new one).
std::error_code nameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `name` still denotes the file open as fd: held open, its inode cannot be given to another
// file, so device and inode say it even where no birth time is kept. Never follows a link.
bool namesOpenFile(const std::filesystem::path& name, int fd);

} // namespace platform::files
