#include "platform/files/NameWithoutReplacing.h"

#include "platform/files/FileCalls.h"

#include "platform/files/ByteCopy.h"
#include "platform/files/NamingSteps.h"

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

// Closes on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The final name made exclusively and filled from `from` through the open file, which nobody else
// is handed: no rename ever lands on the name.
std::error_code fillExclusiveName(const std::filesystem::path& from, const std::filesystem::path& to)
{
    Fd in { calls::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat source { };
    if (in.fd < 0 || ::fstat(in.fd, &source) != 0)
        return errorOf(errno);
    if (!S_ISREG(source.st_mode))
        return errorOf(EINVAL);
    Fd out { calls::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
        source.st_mode & 07777) };
    if (out.fd < 0)
        return errorOf(errno);
    reachedNamingStep(NamingStep::NameMade);
    // What is not named yet goes again, once it is still ours to remove.
    const auto dropped = [&](int error) {
        if (namesOpenFile(to, out.fd))
            calls::unlink(to.c_str());
        return errorOf(error);
    };
    if (!copyAllBytes(in.fd, out.fd) || calls::fsync(out.fd) != 0)
        return dropped(errno);
    const struct timespec times[2] = { source.st_atim, source.st_mtim };
    ::futimens(out.fd, times);
    // Another writer's file under the name meanwhile keeps it.
    if (!namesOpenFile(to, out.fd))
        return errorOf(EEXIST);
    if (calls::unlink(from.c_str()) != 0 && errno != ENOENT)
        return dropped(errno);
    return {};
}

} // namespace

bool namesOpenFile(const std::filesystem::path& name, int fd)
{
    struct stat held { };
    struct stat named { };
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(name.c_str(), &named) == 0
        && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::error_code nameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (calls::renameNoReplace(from.c_str(), to.c_str()) == 0)
        return {};
    if (!noNoReplaceRename(errno))
        return errorOf(errno);
    if (calls::link(from.c_str(), to.c_str()) == 0) {
        // Two names of one file: the new one goes again when the old cannot.
        if (calls::unlink(from.c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            struct stat old { };
            struct stat now { };
            if (::lstat(from.c_str(), &old) == 0 && ::lstat(to.c_str(), &now) == 0 && old.st_dev == now.st_dev
                && old.st_ino == now.st_ino)
                calls::unlink(to.c_str());
            return errorOf(error);
        }
        return {};
    }
    if (!noHardLinks(errno))
        return errorOf(errno);
    return fillExclusiveName(from, to);
}

} // namespace platform::files
