/*
 * Owns the descriptor of one take file and copies its bytes out whatever has become of its name.
 * hold() opens by name and passes the descriptor to adopt(), where both ways in meet and the path,
 * device and inode are recorded. A descriptor of -1 means nothing is held, and the reading methods
 * test for that first. copyTo() opens and syncs the target around copyInto(), which moves the
 * bytes. release() ends the hold but leaves fHeldOnce set, so the object cannot take another file.
 */
#include "sounds/takes/HeldCapture.h"

#include "common/PosixFiles.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/FileCalls.h"
#include "platform/files/HandedFiles.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace tellora {

HeldCapture::~HeldCapture()
{
    release();
}

HeldCapture::HeldCapture(HeldCapture&& other) noexcept
{
    *this = std::move(other);
}

HeldCapture& HeldCapture::operator=(HeldCapture&& other) noexcept
{
    if (this != &other) {
        release();
        fFd = std::exchange(other.fFd, -1);
        fPath = std::move(other.fPath);
        // The source gives up its descriptor and its handed flag, so its destructor neither closes
        // the file nor withdraws the name now in this object's care.
        fHanded = std::exchange(other.fHanded, false);
        fDevice = other.fDevice;
        fInode = other.fInode;
        fHeldOnce = std::exchange(other.fHeldOnce, false);
    }
    return *this;
}

bool HeldCapture::hold(const QString& path)
{
    if (fHeldOnce || path.isEmpty())
        return false;
    // Never waiting: a pipe or a device under the name would hold the window's thread up.
    const int fd = platform::files::calls::open(
        posix_files::nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened { };
    struct stat named { };
    // Opened and named are the same file: a name swapped between the two is not taken for it.
    if (::fstat(fd, &opened) != 0 || ::lstat(posix_files::nativePath(path).constData(), &named) != 0
        || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        ::close(fd);
        return false;
    }
    return adopt(fd, path);
}

bool HeldCapture::adopt(int fd, const QString& path)
{
    struct stat opened { };
    // adopt() owns fd even when it refuses, so a valid one is closed here and the caller must not
    // use it again.
    if (fHeldOnce || fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    release();
    fFd = fd;
    fPath = path;
    fDevice = opened.st_dev;
    fInode = opened.st_ino;
    fHeldOnce = true;
    return true;
}

void HeldCapture::handToWriter()
{
    if (!isHeld())
        return;
    platform::files::handed::give(posix_files::nativePath(fPath).toStdString(), fFd);
    fHanded = true;
}

FileIdentity HeldCapture::identity() const
{
    return isHeld() ? FileIdentity::ofOpen(fFd) : FileIdentity {};
}

QString HeldCapture::throughHold() const
{
    return isHeld() ? QStringLiteral("/proc/self/fd/") + QString::number(fFd) : QString();
}

bool HeldCapture::isNamedBy(const QString& path) const
{
    struct stat named { };
    // Device and inode suffice, because an inode number is not given to another file while this
    // one is held open.
    return isHeld() && !path.isEmpty() && ::lstat(posix_files::nativePath(path).constData(), &named) == 0
        && named.st_dev == fDevice && named.st_ino == fInode;
}

bool HeldCapture::copyInto(int out, const QString& outName, QString* error) const
{
    bool readFailed = false;
    if (isHeld() && platform::files::copyAllBytesFrom(fFd, 0, out, &readFailed))
        return true;
    // Taken before the message is built, which may change errno, and put back below so that the
    // caller can still read it.
    const int why = isHeld() ? errno : EBADF;
    if (error)
        *error = (readFailed || !isHeld() ? fPath : outName) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(why));
    errno = why;
    return false;
}

bool HeldCapture::copyTo(const QString& target, QString* error) const
{
    const auto fail = [error](const QString& file, int why) {
        if (error)
            *error = file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(why));
        return false;
    };
    if (!isHeld())
        return fail(fPath, EBADF);
    // Without O_CREAT a missing target is an error, and O_TRUNC empties an existing one before the
    // first byte is copied.
    const int out = platform::files::calls::open(
        posix_files::nativePath(target).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0)
        return fail(target, errno);
    // The first failure, of the file it happened to; the target is closed either way.
    bool copied = copyInto(out, target, error);
    if (copied && platform::files::calls::fsync(out) != 0)
        copied = fail(target, errno);
    // close can report a write error too, but it must not replace the reason of an earlier
    // failure.
    if (::close(out) != 0 && copied)
        copied = fail(target, errno);
    return copied;
}

void HeldCapture::release()
{
    // Withdrawn while fPath is still set and the descriptor still open; once closed, its number
    // could come to mean another file.
    if (fHanded)
        platform::files::handed::withdraw(posix_files::nativePath(fPath).toStdString());
    fHanded = false;
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
    fPath.clear();
}

} // namespace tellora
