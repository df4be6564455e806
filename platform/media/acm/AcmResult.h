#pragma once

#include "platform/com/ErrnoResult.h"
#include "platform/media/MediaResult.h"

namespace media::acm {

// Results of the WAV parser and the codec filters, with the numbers DirectShow gives them, so a
// caller can tell a file it cannot open from a file that is not audio we read. Files that cannot
// be opened, read or written give platform::com::resultFromErrno's codes.
inline constexpr HRESULT kInvalidFileFormat = VFW_E_INVALID_FILE_FORMAT;
inline constexpr HRESULT kUnsupportedStream = VFW_E_UNSUPPORTED_STREAM;

// True for results that say the file itself could not be opened or read (missing, no
// permission, an I/O error), as opposed to a file whose content we refuse.
inline bool isFileAccessError(HRESULT hr)
{
    return platform::com::isSystemFileResult(hr);
}

} // namespace media::acm
