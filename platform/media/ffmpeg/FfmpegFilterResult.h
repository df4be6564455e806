#pragma once

#include "platform/media/MediaResult.h"

namespace platform::wmf {
class WmfError;
}

namespace media {

// Results of the file filters that the graph's own family does not hold, with the numbers
// DirectShow gives them, so callers can tell a missing file from one we cannot read.
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = makeResult(0x8004022Fu);
inline constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = makeResult(0x80040240u);
inline constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = makeResult(0x80040256u);
inline constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = makeResult(0x80040265u);

// The result that stands for a failure of the Windows Media stand-in: a missing file, a file
// we do not open, a damaged one, a full disk.
HRESULT resultOf(const platform::wmf::WmfError& error);

} // namespace media
