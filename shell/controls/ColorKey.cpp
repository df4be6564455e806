/*
 * Turns a colour-keyed picture into one with an alpha channel, pixel by pixel on a converted copy.
 */
#include "shell/controls/ColorKey.h"

namespace tellora {

QImage clearColorKey(const QImage& image, const QColor& key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = key.rgb() & 0xffffff;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Only the colour bytes are compared, so any alpha in the source is ignored; a match
        // becomes 0, transparent black.
        for (int x = 0; x < out.width(); ++x)
            line[x] = (line[x] & 0xffffff) == keyRgb ? 0 : (line[x] | 0xff000000u);
    }
    return out;
}

} // namespace tellora
