#pragma once

#include "common/RecorderMessages.h"

namespace tellora {

// The download progress tick (WM_USER + 27), both parameters 0. It carries no data: the
// receiver reads what the download already stored. The progress window posts it to itself, a
// WebLoader to its listener window.
inline constexpr int WM_DOWNLOAD_PROGRESS = WM_USER + 27;

} // namespace tellora
