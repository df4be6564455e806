#pragma once

#include "platform/com/HResult.h"

namespace platform::com {

// Whether the failed call read or wrote: an I/O error with no closer Win32 match is a read
// fault or a write fault.
enum class FileAccess { Read, Write };

// The one answer of the whole system for a failed file operation: the Win32 error a Windows
// caller would have seen, as an HRESULT (0x8007xxxx), so a missing file, a refused folder and a
// full disk give the same code whichever path met them.
//   ENOENT                         ERROR_FILE_NOT_FOUND
//   ENOTDIR                        ERROR_PATH_NOT_FOUND
//   EMFILE ENFILE                  ERROR_TOO_MANY_OPEN_FILES
//   EACCES EPERM EISDIR EROFS      ERROR_ACCESS_DENIED (a read-only folder or disk alike)
//   ENOMEM                         ERROR_OUTOFMEMORY
//   EEXIST                         ERROR_FILE_EXISTS
//   ENOSPC EDQUOT EFBIG            ERROR_DISK_FULL (no more room for this file, however it ran out)
//   ENAMETOOLONG                   ERROR_FILENAME_EXCED_RANGE
//   ELOOP                          ERROR_CANT_RESOLVE_FILENAME
//   EIO and anything else          ERROR_READ_FAULT or ERROR_WRITE_FAULT
//   0 (no errno known)             E_FAIL
HRESULT resultFromErrno(int error, FileAccess access);

// True for the results resultFromErrno gives: the file could not be opened, read or written,
// as opposed to a file whose content is refused.
bool isSystemFileResult(HRESULT hr);

} // namespace platform::com
