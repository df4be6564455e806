#include "platform/files/ByteCopy.h"

#include "platform/files/FileCalls.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace platform::files {

bool copyAllBytes(int in, int out)
{
    if (!calls::copyBegins(""))
        return false;
    char buffer[256 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = calls::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = ENOSPC;
                return false;
            }
            done += put;
        }
    }
}

} // namespace platform::files
