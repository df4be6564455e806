#pragma once

#include "platform/media/MediaResult.h"

namespace media {

// What a file-backed capture device answers when its file cannot serve: the numbers DirectShow
// gives a missing file and a file it cannot parse, so callers tell the two apart.
inline constexpr HRESULT FILE_DEVICE_E_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

} // namespace media
