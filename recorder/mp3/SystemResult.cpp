/*
 * Turns an errno value into an HRESULT-style code with one switch, so callers can branch on Win32
 * errors. Several errno values share a code, and those not listed become the general failure code.
 */
#include "mp3/SystemResult.h"

#include <cerrno>

namespace zavrec {

namespace {
// The code must fit in the low 16 bits: 2 gives 0x80070002, which is negative as a signed result.
constexpr ResultCode fromWin32(std::uint32_t code)
{
    return static_cast<ResultCode>(0x80070000u | code);
}
} // namespace

ResultCode resultFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return fromWin32(2); // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
        return fromWin32(3); // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE:
        return fromWin32(4); // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return fromWin32(5); // ERROR_ACCESS_DENIED
    case ENOMEM:
        return fromWin32(14); // ERROR_OUTOFMEMORY
    case EIO:
        return fromWin32(30); // ERROR_READ_FAULT
    case ENOSPC:
        return fromWin32(112); // ERROR_DISK_FULL
    case ENAMETOOLONG:
        return fromWin32(206); // ERROR_FILENAME_EXCED_RANGE
    case ELOOP:
        return fromWin32(1921); // ERROR_CANT_RESOLVE_FILENAME
    default:
        return static_cast<ResultCode>(0x80004005u); // E_FAIL
    }
}

} // namespace zavrec
