/*
 * Turns the kind of a WmfError, and for file failures the errno it carries, into one HRESULT, so
 * that a caller which caught the exception can return a plain result.
 */
#include "platform/media/ffmpeg/FfmpegFilterResult.h"

#include <cerrno>

#include "platform/com/ErrnoResult.h"
#include "platform/wmf/WmfError.h"

namespace media {

namespace {

using platform::com::FileAccess;
using platform::com::resultFromErrno;

} // namespace

HRESULT resultOf(const platform::wmf::WmfError& error)
{
    using Kind = platform::wmf::WmfError::Kind;
    switch (error.kind()) {
    case Kind::CannotOpen:
        return error.osError() ? resultFromErrno(error.osError(), FileAccess::Read)
                               : HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    case Kind::CannotRead:
        // EIO steps in when no errno was recorded, so resultFromErrno is never handed 0.
        return resultFromErrno(error.osError() ? error.osError() : EIO, FileAccess::Read);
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
        return resultFromErrno(error.osError() ? error.osError() : EIO, FileAccess::Write);
    case Kind::LibraryMissing:
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    // Reached only by a kind outside the cases above; without a default label a compiler can warn
    // about a new kind.
    return E_FAIL;
}

} // namespace media
