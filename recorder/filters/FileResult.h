#pragma once

#include "platform/media/MediaResult.h"

namespace zavrec {

// Win32 errors the writer reports, as HRESULTs (0x8007xxxx).
inline constexpr media::HRESULT kResultDiskFull = static_cast<media::HRESULT>(0x80070070u); // ERROR_DISK_FULL
inline constexpr media::HRESULT kResultFileTooLarge
    = static_cast<media::HRESULT>(0x800700DFu); // ERROR_FILE_TOO_LARGE
inline constexpr media::HRESULT kResultFilenameTooLong
    = static_cast<media::HRESULT>(0x800700CEu); // ERROR_FILENAME_EXCED_RANGE
inline constexpr media::HRESULT kResultInvalidName
    = static_cast<media::HRESULT>(0x8007007Bu); // ERROR_INVALID_NAME
inline constexpr media::HRESULT kResultSeek
    = static_cast<media::HRESULT>(0xFFFFFFFFu); // the file cannot be positioned

// The result of a failed file operation, from its errno.
media::HRESULT resultFromFileError(int error);

// True for the failures that mean no more audio fits: the disk, or the space the process may
// fill, is used up.
bool isOutOfSpace(media::HRESULT hr);

} // namespace zavrec
