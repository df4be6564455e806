/*
 * Reads, writes and shifts bytes of a locked WAV file at offsets the class tracks itself. The
 * constructor opens, checks and locks the file in that order, and the descriptor carries the lock
 * until the destructor closes it. Transfers use pread and pwrite, so fPosition is the only
 * position that counts. The reading methods share the loop in readUpTo, while writeU32At and
 * moveBytes set fPosition and go through write. Once the file is open, failures end in fail(),
 * except in readAt, which returns them as error numbers.
 */
#include "sounds/WavFileStream.h"

#include "common/EInOutError.h"
#include "common/PosixFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

WavFileStream::WavFileStream(const QString& path, Access access)
    : fPath(path)
{
    const QByteArray native = posix_files::nativePath(path);
    // Not blocking: a FIFO under a .wav name must not hang the editor.
    const int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    fFile = ::open(native.constData(), flags);
    if (fFile < 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat info { };
    // Checked on the open descriptor, not the path, so it concerns the very file that will be
    // used. A throwing constructor runs no destructor, so each failure from here on closes fFile
    // itself.
    if (::fstat(fFile, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fFile);
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path));
    }
    // flock is advisory and holds off only those who also take one. It belongs to this opening of
    // the file, so a second stream in the same process collides too.
    if (::flock(fFile, (access == Access::Read ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fFile);
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(path,
                                  error == EWOULDBLOCK ? QStringLiteral("The file is in use")
                                                       : QString::fromLocal8Bit(std::strerror(error))));
    }
}

WavFileStream::~WavFileStream()
{
    if (fFile >= 0)
        ::close(fFile);
}

void WavFileStream::fail(const QString& what, int error) const
{
    throw EInOutError(
        QStringLiteral("%1 \"%2\". %3").arg(what, fPath, QString::fromLocal8Bit(std::strerror(error))));
}

namespace {

// Reads up to out.size() bytes at offset: the count, with `error` set when a read failed.
std::size_t readUpTo(int file, std::uint64_t offset, std::span<std::uint8_t> out, int& error)
{
    error = 0;
    std::size_t done = 0;
    // pread may return less than asked before the end of the file, so only a full buffer, a 0 or
    // an error ends the loop.
    while (done < out.size()) {
        const ssize_t n
            = ::pread(file, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

int WavFileStream::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    int error = 0;
    const std::size_t got = readUpTo(fFile, offset, out, error);
    // An error wins over a short count; 5 bytes got of 8 asked without an error gives EIO.
    return error != 0 ? error : (got == out.size() ? 0 : EIO);
}

std::size_t WavFileStream::readSome(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    int error = 0;
    const std::size_t got = readUpTo(fFile, offset, out, error);
    if (error != 0)
        fail(QStringLiteral("Cannot read file"), error);
    return got;
}

std::size_t WavFileStream::read(std::span<std::uint8_t> out)
{
    const std::size_t got = readSome(fPosition, out);
    fPosition += got;
    return got;
}

void WavFileStream::write(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = ::pwrite(fFile, bytes.data() + done, bytes.size() - done, static_cast<off_t>(fPosition + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno, so it is reported as ENOSPC instead of being retried for
        // ever.
        if (n <= 0)
            fail(QStringLiteral("Cannot write file"), n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // Reached only when all bytes are written; after a throw the position is unchanged, though
    // some bytes may be in the file.
    fPosition += done;
}

void WavFileStream::writeU32At(std::uint64_t offset, std::uint32_t value)
{
    // Lowest byte first, as RIFF stores numbers, whatever the host's order: 0x00000124 becomes 24
    // 01 00 00.
    const std::uint8_t bytes[4] = { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24) };
    const std::uint64_t keep = fPosition;
    fPosition = offset;
    write(bytes);
    fPosition = keep;
}

void WavFileStream::moveBytes(std::uint64_t from, std::uint64_t to, std::uint64_t length)
{
    constexpr std::size_t kBlockBytes = 2048;
    std::array<std::uint8_t, kBlockBytes> buffer;
    std::uint64_t done = 0;
    // From the end backwards when moving up, so no byte is overwritten before it moved.
    while (done < length) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, length - done));
        // For 5000 bytes, moving up takes offsets 2952, 904 and 0 (the last block has 904 bytes);
        // moving down takes 0, 2048 and 4096.
        const std::uint64_t offset = to > from ? length - done - n : done;
        if (readSome(from + offset, std::span(buffer.data(), n)) != n)
            fail(QStringLiteral("Cannot read file"), EIO);
        fPosition = to + offset;
        write(std::span(buffer.data(), n));
        done += n;
    }
}

std::uint64_t WavFileStream::size() const
{
    struct stat info { };
    if (::fstat(fFile, &info) != 0)
        fail(QStringLiteral("Cannot read file"), errno);
    return static_cast<std::uint64_t>(info.st_size);
}

void WavFileStream::reserve(std::uint64_t length)
{
    const std::uint64_t old = size();
    if (length <= old)
        return;
    // posix_fallocate returns its error and does not set errno, so fail() gets the returned value.
    const int error = ::posix_fallocate(fFile, static_cast<off_t>(old), static_cast<off_t>(length - old));
    if (error != 0) {
        // An emulated allocation may have written part of the way.
        if (::ftruncate(fFile, static_cast<off_t>(old)) != 0) { }
        fail(QStringLiteral("Cannot write file"), error);
    }
}

void WavFileStream::truncate(std::uint64_t length)
{
    int rc;
    do
        rc = ::ftruncate(fFile, static_cast<off_t>(length));
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        fail(QStringLiteral("Cannot write file"), errno);
}

} // namespace tellora
