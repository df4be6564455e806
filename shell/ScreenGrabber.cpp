#include "shell/ScreenGrabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <mutex>

namespace tellora {

namespace {

class DesktopGrabber : public ScreenGrabber {
public:
    QImage grabDesktop() override
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return {};
        // Window 0 is the whole desktop; where the system allows no grabs the pixmap is null.
        return screen->grabWindow(0).toImage();
    }
};

std::mutex gMutex;
std::shared_ptr<ScreenGrabber> gInstance;

} // namespace

std::shared_ptr<ScreenGrabber> ScreenGrabber::instance()
{
    std::lock_guard lock(gMutex);
    if (!gInstance)
        gInstance = std::make_shared<DesktopGrabber>();
    return gInstance;
}

void ScreenGrabber::setInstance(std::shared_ptr<ScreenGrabber> grabber)
{
    std::lock_guard lock(gMutex);
    gInstance = std::move(grabber);
}

} // namespace tellora
