#pragma once

#include <cstdint>
#include <filesystem>

struct statx;

namespace platform::files {

// Which file a name stood for when it was written down: its device, inode and, where the file
// system keeps one, its birth time (so that an inode used again for a later file is not taken for
// the first). A name alone proves nothing a later look can rely on: another file may have been
// put there since, and a copy of a file (cp -a, rsync -X) is another file with another identity.
// No Qt: any layer may ask.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Nanoseconds since the epoch; 0 where the file system keeps none.
    std::uint64_t birth = 0;

    bool operator==(const FileIdentity&) const = default;

    bool isKnown() const { return inode != 0; }
    // The same file: device, inode and birth time; never where either side knows no birth time
    // (nothing is then deleted or taken as in place on its word).
    bool sameFileAs(const FileIdentity& other) const;

    // What statx says of path (never following a link); unknown when there is nothing there.
    static FileIdentity of(const std::filesystem::path& path);
    // The same of an open file.
    static FileIdentity ofOpen(int fd);
    // What a statx answer asked for STATX_INO and STATX_BTIME says.
    static FileIdentity from(const struct statx& st);
};

} // namespace platform::files
