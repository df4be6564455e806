#pragma once

#include "shell/controls/ControlsExport.h"

#include <functional>

class QWidget;

namespace tellora {

// Escape pressed anywhere in window runs close, what the window's own Close or Cancel does (by
// default the window's close). A control of the window that claims Escape for itself keeps it.
TELLORA_CONTROLS_EXPORT void closeOnEscape(QWidget* window, std::function<void()> close = nullptr);

} // namespace tellora
