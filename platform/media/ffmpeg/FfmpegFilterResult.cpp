#include "platform/media/ffmpeg/FfmpegFilterResult.h"

#include <cerrno>

#include "platform/wmf/WmfError.h"

namespace media {

namespace {

constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_WRITE_FAULT = 29;
constexpr std::uint32_t ERROR_READ_FAULT = 30;
constexpr std::uint32_t ERROR_OPEN_FAILED = 110;
constexpr std::uint32_t ERROR_DISK_FULL = 112;

HRESULT fromErrno(int error, std::uint32_t fallback)
{
    switch (error) {
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
        return E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    default:
        return HRESULT_FROM_WIN32(fallback);
    }
}

} // namespace

HRESULT resultOf(const platform::wmf::WmfError& error)
{
    using Kind = platform::wmf::WmfError::Kind;
    switch (error.kind()) {
    case Kind::CannotOpen:
        return fromErrno(error.osError(), ERROR_OPEN_FAILED);
    case Kind::CannotRead:
        return fromErrno(error.osError(), ERROR_READ_FAULT);
    case Kind::NotSupported:
        return VFW_E_UNKNOWN_FILE_TYPE;
    case Kind::Truncated:
    case Kind::DecodeFailed:
        return VFW_E_INVALID_FILE_FORMAT;
    case Kind::BadProfile:
        return E_INVALIDARG;
    case Kind::EncodeFailed:
        return E_FAIL;
    case Kind::WriteFailed:
        return fromErrno(error.osError(), ERROR_WRITE_FAULT);
    }
    return E_FAIL;
}

} // namespace media
