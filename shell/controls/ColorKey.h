#pragma once

#include "shell/controls/ControlsExport.h"

#include <QColor>
#include <QImage>

namespace tellora {

// A copy of image in which every pixel of the key colour is fully transparent and every other
// pixel opaque: how pictures with a transparent colour are drawn.
TELLORA_CONTROLS_EXPORT QImage clearColorKey(const QImage& image, const QColor& key);

} // namespace tellora
