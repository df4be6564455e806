#include "wma/WmaResults.h"

#include "platform/wmf/WmfError.h"

#include <cerrno>
#include <cstdio>

namespace zavrec::wma {

ResultCode resultFromErrno(int error)
{
    std::uint32_t win32 = 0;
    switch (error) {
    case 0:
        return kFail;
    case ENOENT:
        win32 = 2;
        break; // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
        win32 = 3;
        break; // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE:
        win32 = 4;
        break; // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR:
        win32 = 5;
        break; // ERROR_ACCESS_DENIED
    case ENOMEM:
        win32 = 14;
        break; // ERROR_OUTOFMEMORY
    case EROFS:
        win32 = 19;
        break; // ERROR_WRITE_PROTECT
    case EIO:
        win32 = 29;
        break; // ERROR_WRITE_FAULT
    case EEXIST:
        win32 = 80;
        break; // ERROR_FILE_EXISTS
    case ENOSPC:
    case EDQUOT:
        win32 = 112;
        break; // ERROR_DISK_FULL
    case ENAMETOOLONG:
        win32 = 206;
        break; // ERROR_FILENAME_EXCED_RANGE
    default:
        win32 = 31;
        break; // ERROR_GEN_FAILURE
    }
    return static_cast<ResultCode>(0x80070000u | win32);
}

ResultCode resultFromWmfError(const platform::wmf::WmfError& error)
{
    using Kind = platform::wmf::WmfError::Kind;
    switch (error.kind()) {
    case Kind::CannotOpen:
    case Kind::CannotRead:
    case Kind::WriteFailed:
        return error.osError() ? resultFromErrno(error.osError()) : kFail;
    case Kind::NotSupported:
        return kUnsupportedStream;
    default:
        return kFail;
    }
}

void trace(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace zavrec::wma
