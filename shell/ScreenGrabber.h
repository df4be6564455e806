#pragma once

#include "shell/ShellExport.h"

#include <QImage>
#include <memory>

namespace tellora {

// Takes a picture of the desktop for the screen snip. The program uses the desktop's own; tests
// install one that hands over a picture they made.
class TELLORA_SHELL_EXPORT ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The desktop from the primary screen's origin, as wide and high as the screen the system
    // grabs; a null picture when the desktop refuses (Wayland, no screen).
    virtual QImage grabDesktop() = 0;

    // The process-wide grabber; the desktop's own until one is installed.
    static std::shared_ptr<ScreenGrabber> instance();
    // Null puts the desktop's own back.
    static void setInstance(std::shared_ptr<ScreenGrabber> grabber);
};

} // namespace tellora
