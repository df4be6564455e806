#pragma once

#include "platform/media/MediaResult.h"

namespace platform::wmf {
class WmfError;
}

namespace media {

// The result that stands for a failure of the Windows Media stand-in: a missing file, a file
// we do not open, a damaged one, a full disk.
HRESULT resultOf(const platform::wmf::WmfError& error);

} // namespace media
