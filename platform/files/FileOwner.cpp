#include "platform/files/FileOwner.h"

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
    return ::fchmod(fd, of.st_mode & 07777) == 0;
}

} // namespace platform::files
