#pragma once

#include <functional>

namespace tellora {

// A host window's tray callback: with trayOpen it opens the tray at the given size (0 means the
// window's default), without it closes the tray (the sizes are 0 then).
using TTrayPageAdjustEvent = std::function<void(bool trayOpen, int newWidth, int newHeight)>;

} // namespace tellora
