/*
 * Turns a statx answer into an identity to compare later; lookups by name and by descriptor share
 * one conversion, and a failed lookup gives the unknown, all-zero identity.
 */
#include "platform/files/FileIdentity.h"

#include "platform/files/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform::files {

FileIdentity FileIdentity::from(const struct statx& st)
{
    FileIdentity identity;
    // Widened before the shift, since the major number has only 32 bits: device 8:1 becomes
    // 0x800000001.
    identity.device = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    // Without this bit birth stays 0, which sameFileAs never matches.
    if (st.stx_mask & STATX_BTIME)
        identity.birth
            = static_cast<std::uint64_t>(st.stx_btime.tv_sec) * 1'000'000'000u + st.stx_btime.tv_nsec;
    return identity;
}

bool FileIdentity::sameFileAs(const FileIdentity& other) const
{
    // An unknown birth matches nothing: an inode used again for a later file would pass.
    return isKnown() && device == other.device && inode == other.inode && birth != 0 && birth == other.birth;
}

FileIdentity FileIdentity::of(const std::filesystem::path& path)
{
    struct statx st { };
    if (path.empty()
        || calls::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    return from(st);
}

FileIdentity FileIdentity::ofOpen(int fd)
{
    struct statx st { };
    // The empty path with AT_EMPTY_PATH asks about fd itself, whatever its name now leads to.
    if (calls::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    return from(st);
}

} // namespace platform::files
