#include "sounds/takes/TakeLock.h"

#include "platform/files/FileCalls.h"
#include "platform/files/InProgressFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora::TakeLock {

int hold(int dir, const char* name, bool fresh)
{
    const int flags
        = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CREAT | (fresh ? O_EXCL : 0);
    const int fd = platform::files::calls::openAt(dir, name, flags, 0600);
    if (fd < 0)
        return -1;
    struct stat st { };
    const bool stated = ::fstat(fd, &st) == 0;
    bool locked = stated && S_ISREG(st.st_mode);
    if (stated && !locked)
        errno = EINVAL;
    if (locked) {
        // A fresh file is held by nobody but, at most, an asker for a moment: it is waited for.
        int rc = 0;
        while ((rc = ::flock(fd, LOCK_EX | (fresh ? 0 : LOCK_NB))) != 0 && errno == EINTR) { }
        locked = rc == 0;
    }
    if (!locked) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool isHeld(const char* path)
{
    struct stat st { };
    // A lock file that is there and that nobody holds: the asker could take it.
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && !platform::files::isAbandoned(path);
}

} // namespace tellora::TakeLock
