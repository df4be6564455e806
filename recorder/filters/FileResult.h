#pragma once

#include "platform/com/ErrnoResult.h"
#include "platform/media/MediaResult.h"

namespace zavrec {

// Win32 errors the writer reports, as HRESULTs (0x8007xxxx).
inline constexpr media::HRESULT kResultDiskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
// A WAV file holds no more: its sizes are 32-bit, so it ends at 4 GiB.
inline constexpr media::HRESULT kResultFileTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
inline constexpr media::HRESULT kResultFilenameTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
inline constexpr media::HRESULT kResultInvalidName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
// The name of the file being written no longer denotes it (another file, a pipe or a link put
// there): it is not opened again.
inline constexpr media::HRESULT kResultFileReplaced = HRESULT_FROM_WIN32(ERROR_FILE_INVALID);
inline constexpr media::HRESULT kResultSeek
    = static_cast<media::HRESULT>(0xFFFFFFFFu); // the file cannot be positioned
// A file to continue that is no WAV file at all (VFW_E_INVALID_FILE_FORMAT).
inline constexpr media::HRESULT kResultNotWavFile = media::VFW_E_INVALID_FILE_FORMAT;

// The result of a failed write, seek or open of a file the writer writes, from its errno: the
// system's one mapping, platform::com::resultFromErrno.
inline media::HRESULT resultFromFileError(int error)
{
    return platform::com::resultFromErrno(error, platform::com::FileAccess::Write);
}

// True for the failures that mean no more audio fits: the disk, or the space the process may
// fill, is used up, or the file has reached the largest size its format holds.
inline bool isOutOfSpace(media::HRESULT hr)
{
    return hr == kResultDiskFull || hr == kResultFileTooLarge;
}

} // namespace zavrec
