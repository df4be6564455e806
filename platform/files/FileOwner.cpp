#include "platform/files/FileOwner.h"

#include <cerrno>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

namespace platform::files {

bool takeOwnerAndMode(int fd, const struct stat& of)
{
    struct stat now { };
    if (::fstat(fd, &now) == 0 && (now.st_uid != of.st_uid || now.st_gid != of.st_gid)) {
        if (::fchown(fd, of.st_uid, of.st_gid) != 0)
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), of.st_gid));
    }
    if (::fchmod(fd, of.st_mode & 07777) == 0)
        return true;
    // A file system that keeps no modes (FAT, exFAT) refuses any change to a file of our own.
    return errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM;
}

mode_t modeOfNewFiles()
{
    // umask() can only be read by changing it, which would race with other threads creating
    // files; Linux shows it in /proc instead.
    unsigned mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace platform::files
