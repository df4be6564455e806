/*
 * Arms three triggers for one registration: a picture loaded, a picture failed, and a timer that
 * also covers a picture that arrived before the call. The window is the context of each, so none
 * runs once it is destroyed.
 */
#include "viewer/RecorderRegistrationOnceShown.h"

#include "sounds/RecorderRegistration.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/TfoFotoShow2.h"

#include <QTimer>
#include <memory>
#include <utility>

namespace tellora {

namespace {

constexpr int kLatestMs = 2000;

} // namespace

void registerRecorderOnceShown(TfoFotoShow2& window)
{
    // Copies of the lambda share this flag: after a load at 300 ms, the timer at 2000 ms does
    // nothing.
    auto done = std::make_shared<bool>(false);
    const auto registerOnce = [done] {
        if (std::exchange(*done, true))
            return;
        registerRecorderIfMissing();
    };
    // Queued behind the paint that the picture's arrival asked for.
    const auto afterPaint = [&window, registerOnce] { QTimer::singleShot(0, &window, registerOnce); };
    QObject::connect(
        window.fotoView, &FotoImageView::pictureLoaded, &window, afterPaint, Qt::SingleShotConnection);
    QObject::connect(
        window.fotoView, &FotoImageView::pictureFailed, &window, afterPaint, Qt::SingleShotConnection);
    QTimer::singleShot(kLatestMs, &window, registerOnce);
}

} // namespace tellora
