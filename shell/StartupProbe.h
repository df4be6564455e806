#pragma once

#include "shell/ShellExport.h"

class QWidget;

namespace tellora {

// A measurement aid for the start-up benchmarks and tests: with TELLORA_STARTUP_PROBE set, the
// first paint of the watched window prints to standard output
//   startup-probe ms=<since the process started> peak_kib=<peak resident memory> libraries=<count>
// and then one line for each shared library the process maps,
//   startup-probe-library <path>
// and ends the program as the desktop's end does (SIGTERM); with TELLORA_STARTUP_PROBE=keep the
// program goes on. Without the
// variable nothing is installed.
class TELLORA_SHELL_EXPORT StartupProbe {
public:
    static bool enabled();
    // Watches window's first paint from now on, when enabled.
    static void install(QWidget* window);
};

} // namespace tellora
