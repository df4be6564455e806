#pragma once

#include "platform/riff/LittleEndian.h"

namespace platform::vfw {

// The AVI and bitmap code reads and writes its fields through the system's one little-endian
// reader; `le::` here is platform::riff::le.
namespace le = platform::riff::le;

} // namespace platform::vfw
