#include "platform/files/NameWithoutReplacing.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

std::error_code errorOf(int error)
{
    return { error, std::generic_category() };
}

// The file system has no rename that refuses an existing name.
bool noNoReplaceRename(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The file system keeps no hard links.
bool noHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The final name made exclusively, then the file renamed over that empty file of ours.
std::error_code nameOverPlaceholder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const int placeholder = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return errorOf(errno);
    struct stat made { };
    const bool known = ::fstat(placeholder, &made) == 0;
    ::close(placeholder);
    struct stat now { };
    // Another program that put a file of its own there meanwhile keeps it.
    if (!known || ::lstat(to.c_str(), &now) != 0 || !sameFile(made, now) || now.st_size != 0)
        return errorOf(EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        if (::lstat(to.c_str(), &now) == 0 && sameFile(made, now))
            ::unlink(to.c_str());
        return errorOf(error);
    }
    return {};
}

} // namespace

std::error_code nameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (!noNoReplaceRename(errno))
        return errorOf(errno);
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return {};
    }
    if (!noHardLinks(errno))
        return errorOf(errno);
    return nameOverPlaceholder(from, to);
}

} // namespace platform::files
