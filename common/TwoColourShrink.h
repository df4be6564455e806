#pragma once

#include "common/CommonExport.h"

#include <QImage>
#include <QSize>

namespace tellora {

// Shrinks a picture of two colours (one bit a pixel: QImage::Format_Mono or Format_MonoLSB, as
// scans, faxes and line drawings are stored) to size, so that fine lines and dots become the
// shades they make together: boxes of whole pixels are averaged down to a few times the size,
// then resampled bicubically (resampleBicubic). The bits are read where they lie: a large picture
// never widens to 32 bits a pixel on the way. The result is Format_RGB32, or
// Format_ARGB32_Premultiplied when a colour is transparent; any other picture, or a size larger
// than the picture, is resampled bicubically as it is; a null image when there is no memory.
TELLORA_COMMON_EXPORT QImage shrinkTwoColour(const QImage& image, QSize size);

} // namespace tellora
