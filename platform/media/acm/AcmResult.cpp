/*
 * Turns errno values into HRESULTs that carry a Win32 error number in their low 16 bits, and
 * recognises such results by the upper 16.
 */
#include "platform/media/acm/AcmResult.h"

#include <cerrno>
#include <cstdint>

namespace media::acm {

HRESULT resultFromErrno(int error)
{
    std::uint32_t win32 = 0;
    switch (error) {
    case ENOENT:
        win32 = 2; // ERROR_FILE_NOT_FOUND
        break;
    case ENOTDIR:
        win32 = 3; // ERROR_PATH_NOT_FOUND
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
        win32 = 5; // ERROR_ACCESS_DENIED
        break;
    case EMFILE:
    case ENFILE:
        win32 = 4; // ERROR_TOO_MANY_OPEN_FILES
        break;
    case ENOSPC:
        win32 = 112; // ERROR_DISK_FULL
        break;
    case ENAMETOOLONG:
        win32 = 206; // ERROR_FILENAME_EXCED_RANGE
        break;
    // Every errno not listed above ends here, so the result is a failure code even for 0.
    default:
        win32 = 30; // ERROR_READ_FAULT
        break;
    }
    // ENOSPC, for example, gives 112, which is 0x70, and so 0x80070070.
    return makeResult(0x80070000u | win32);
}

bool isFileAccessError(HRESULT hr)
{
    return (static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u;
}

} // namespace media::acm
