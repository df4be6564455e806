#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Copying the bytes of one open file into another, and writing a block whole: the one way every
// writer of the system does either. Each goes through the file-call seam (FileCalls.h), so a test
// may fault any of its steps. No Qt and no state.
namespace platform::files {

// Writes all of size bytes at data to the file open as fd, at its position: a write the system
// takes only in part is written on, one interrupted by a signal made again. False with errno set
// when a write fails, ENOSPC for one that took nothing (which would otherwise be tried for ever).
bool writeAll(int fd, const void* data, std::size_t size);

// Copies what the file open as `in` holds, from where it stands to its end, into the file open as
// `out`, at its position; `in` then stands at its end. The kernel copies where it can
// (copy_file_range: no bytes pass through this process, and a file system that shares blocks
// shares them); where it cannot (another file system, FAT through FUSE, a pipe, an old kernel) the
// bytes are read and written. False with errno set when a read, a copy or a write fails (ENOSPC for
// a write that took nothing). inFailed, when given, says whether it was reading `in` that failed
// (a failed kernel copy counts as the target's).
bool copyAllBytes(int in, int out, bool* inFailed = nullptr);

// The same from byte `from` of `in` to its end, leaving `in`'s position as it was.
bool copyAllBytesFrom(int in, off_t from, int out, bool* inFailed = nullptr);

// The same for the `count` bytes of `in` from byte `from` on (a file that ends before them is a
// failed read: EIO).
bool copyBytes(int in, off_t from, std::uint64_t count, int out, bool* inFailed = nullptr);

} // namespace platform::files
