/*
 * Maps errno values of failed file calls to HRESULTs in the Win32 range and recognises that range
 * again.
 */
#include "platform/com/ErrnoResult.h"

#include <cerrno>

namespace platform::com {

HRESULT resultFromErrno(int error, FileAccess access)
{
    switch (error) {
    case 0:
        // HRESULT_FROM_WIN32(0) would be S_OK and turn a failure into a success, so 0 gets a code
        // of its own.
        return E_FAIL;
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EMFILE:
    case ENFILE:
        return HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENOMEM:
        return HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY);
    case EEXIST:
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENAMETOOLONG:
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    case ELOOP:
        return HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME);
    default:
        return HRESULT_FROM_WIN32(access == FileAccess::Write ? ERROR_WRITE_FAULT : ERROR_READ_FAULT);
    }
}

bool isSystemFileResult(HRESULT hr)
{
    // The mask drops the low 16 bits, which hold the Win32 code, and compares the rest:
    // ERROR_FILE_NOT_FOUND is 2, giving 0x80070002, which masks to 0x80070000 and matches.
    return (static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u;
}

} // namespace platform::com
