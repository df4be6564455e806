/*
 * Takes the identity, size and write time of a file in one statx call, so that comparing two
 * stamps shows a change. A hook, guarded by a mutex, runs before it.
 */
#include "common/FileStamp.h"

#include "common/PosixFiles.h"

#include <QMutex>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>

namespace tellora {

namespace {

QMutex gHookMutex;
std::function<void(const QString&)> gHook;
std::atomic_bool gHooked { false };

void callHook(const QString& path)
{
    // Spares the mutex while no hook is set.
    if (!gHooked.load(std::memory_order_acquire))
        return;
    std::function<void(const QString&)> hook;
    {
        // Copied under the lock but called outside it, so a hook that blocks does not hold up
        // setFileStampHook or other threads.
        const QMutexLocker lock(&gHookMutex);
        hook = gHook;
    }
    if (hook)
        hook(path);
}

} // namespace

void setFileStampHook(std::function<void(const QString&)> hook)
{
    const QMutexLocker lock(&gHookMutex);
    gHooked.store(bool(hook), std::memory_order_release);
    gHook = std::move(hook);
}

FileStamp FileStamp::of(const QString& path)
{
    callHook(path);
    struct statx st { };
    if (::statx(AT_FDCWD, posix_files::nativePath(path).constData(), 0,
            STATX_INO | STATX_BTIME | STATX_SIZE | STATX_MTIME, &st)
        != 0)
        return {};
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return { FileIdentity::from(st), qint64(st.stx_size),
        qint64(st.stx_mtime.tv_sec) * 1000000000 + st.stx_mtime.tv_nsec };
}

FileIdentity fileIdentityOf(const QString& path)
{
    return path.isEmpty() ? FileIdentity {}
                          : FileIdentity::of(std::string(posix_files::nativePath(path).constData()));
}

} // namespace tellora
