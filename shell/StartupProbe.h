#pragma once

#include "shell/ShellExport.h"

class QWidget;

namespace tellora {

// A measurement aid for the start-up benchmark: with TELLORA_STARTUP_PROBE set, the first paint
// of the main window prints one line to standard output,
//   startup-probe ms=<since the process started> peak_kib=<peak resident memory>
// and ends the program. Without the variable nothing is installed.
class TELLORA_SHELL_EXPORT StartupProbe {
public:
    static bool enabled();
    // Watches window's first paint when enabled.
    static void install(QWidget* window);
};

} // namespace tellora
