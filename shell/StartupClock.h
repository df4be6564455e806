#pragma once

#include "shell/ShellExport.h"

#include <QDateTime>

#include <functional>

namespace tellora {

// The time as the start-up's dated steps see it (the update check's day, the clean-up's cutoff).
// Tests put a clock of their own in place of the real one; an empty function restores it.
TELLORA_SHELL_EXPORT QDateTime startupNow();
TELLORA_SHELL_EXPORT void setStartupClock(std::function<QDateTime()> clock);

} // namespace tellora
