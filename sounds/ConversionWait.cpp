#include "sounds/ConversionWait.h"

#include "sounds/TCoVoiceRecorder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tellora {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(20);
}

ConversionWait::ConversionWait(
    const TCoVoiceRecorder& client, const IFileInfoPtr& source, const IFileInfoPtr& target)
    : fErrors(client.audioErrorCount())
    , fErrorsBefore(fErrors->load())
    , fTarget(target->FullName())
    , fBefore(identityOf(fTarget))
    , fDeadline(std::chrono::steady_clock::now() + timeoutFor(source ? source->Length() : 0))
{
}

std::chrono::milliseconds ConversionWait::timeoutFor(std::int64_t sourceBytes)
{
    return std::chrono::milliseconds(10'000 + sourceBytes / 2);
}

ConversionWait::Identity ConversionWait::identityOf(const QString& path)
{
    struct stat st { };
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return {};
    return { true, st.st_dev, st.st_ino };
}

bool ConversionWait::isLetGo(const QString& path, const Identity& file)
{
    // Not blocking: a pipe put under the name meanwhile must not hold the wait up.
    const int fd
        = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st { };
    bool letGo = false;
    if (::fstat(fd, &st) == 0 && st.st_dev == file.device && st.st_ino == file.inode) {
        int rc = 0;
        while ((rc = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) { }
        // Only the writer's exclusive lock says it still holds the file; a file system that keeps
        // no locks cannot tell, and then the rename is all there is.
        letGo = rc == 0 || errno != EWOULDBLOCK;
    }
    ::close(fd);
    return letGo;
}

bool ConversionWait::wait() const
{
    for (;;) {
        // The working file is renamed over the target, so a finished conversion is another file
        // under the same name (the old one, if any, existed until then: the numbers differ). The
        // component holds it under its exclusive lock until it has let go of it, which may be a
        // while after the rename (the folder's sync, a busy machine); a reader that comes before
        // finds it in use.
        const Identity now = identityOf(fTarget);
        if (now.exists && !(now == fBefore) && isLetGo(fTarget, now))
            return true;
        if (fErrors->load() != fErrorsBefore)
            return false;
        if (std::chrono::steady_clock::now() >= fDeadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace tellora
