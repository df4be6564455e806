#include "platform/files/ByteCopy.h"

#include "platform/files/FileCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

// A copy of everything up to the end of the file copied from.
constexpr std::uint64_t kToTheEnd = UINT64_MAX;
// The most the kernel is asked to copy at once.
constexpr std::uint64_t kKernelChunk = std::uint64_t(1) << 30;

// Errors by which the kernel says it cannot copy between these two files; the bytes then go
// through this process.
bool kernelCannotCopy(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

// Copies by the kernel from *at, *left bytes (kToTheEnd: up to in's end), for as long as the
// kernel copies; *at and *left tell how far it came. False with errno on a failure.
bool copiedByKernel(int in, off_t* at, std::uint64_t* left, int out)
{
    const int outFlags = ::fcntl(out, F_GETFL);
    // copy_file_range refuses a target opened for appending.
    if (outFlags < 0 || (outFlags & O_APPEND) != 0)
        return true;
    struct stat st { };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    while (*left > 0) {
        // To the end: what the file holds beyond *at (so that a copy of less is a short one); a
        // file grown meanwhile is copied on. At its end the kernel is asked for nothing more: a
        // target at the process's file size limit refuses any copy that could grow it (EFBIG),
        // though nothing is left to copy.
        std::uint64_t want = *left;
        if (want == kToTheEnd) {
            if (st.st_size <= *at)
                break;
            want = static_cast<std::uint64_t>(st.st_size - *at);
        }
        const ssize_t copied
            = calls::copyRange(in, at, out, static_cast<std::size_t>(std::min(want, kKernelChunk)));
        if (copied > 0) {
            if (*left != kToTheEnd)
                *left -= static_cast<std::uint64_t>(copied);
            if (::fstat(in, &st) != 0)
                return false;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && !kernelCannotCopy(errno))
            return false;
        // The end as the kernel sees it, or no kernel copy here: reading finds whether anything is
        // left (some file systems answer 0 for files they cannot copy).
        break;
    }
    return true;
}

// The bytes read from *at (in's own position when at is null) and written on: left of them
// (kToTheEnd: up to in's end). A file that ends before `left` bytes is a failed read (EIO).
bool copiedThrough(int in, off_t* at, std::uint64_t left, int out, bool* inFailed)
{
    char buffer[256 * 1024];
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, left));
        const ssize_t got = at ? ::pread(in, buffer, want, *at) : ::read(in, buffer, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 && (got < 0 || left != kToTheEnd)) {
            if (got == 0)
                errno = EIO;
            *inFailed = true;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(out, buffer, static_cast<std::size_t>(got)))
            return false;
        if (at)
            *at += got;
        if (left != kToTheEnd)
            left -= static_cast<std::uint64_t>(got);
    }
    return true;
}

bool copyFrom(int in, off_t* at, std::uint64_t left, int out, bool* inFailed)
{
    bool readFailed = false;
    const bool copied = calls::copyBegins("") && (!at || copiedByKernel(in, at, &left, out))
        && copiedThrough(in, at, left, out, &readFailed);
    if (inFailed)
        *inFailed = readFailed;
    return copied;
}

} // namespace

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = calls::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool copyAllBytes(int in, int out, bool* inFailed)
{
    // A pipe or a socket has no position: its bytes are read as they come.
    off_t at = ::lseek(in, 0, SEEK_CUR);
    if (at < 0)
        return copyFrom(in, nullptr, kToTheEnd, out, inFailed);
    const bool copied = copyFrom(in, &at, kToTheEnd, out, inFailed);
    const int error = errno;
    ::lseek(in, at, SEEK_SET);
    errno = error;
    return copied;
}

bool copyAllBytesFrom(int in, off_t from, int out, bool* inFailed)
{
    return copyFrom(in, &from, kToTheEnd, out, inFailed);
}

bool copyBytes(int in, off_t from, std::uint64_t count, int out, bool* inFailed)
{
    return count == 0 || copyFrom(in, &from, count, out, inFailed);
}

} // namespace platform::files
