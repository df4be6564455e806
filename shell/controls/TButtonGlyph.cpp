/*
 * Cuts a glyph strip into one image per button state, on demand. A changed strip, image count or
 * face colour empties the images, and imageFor rebuilds just the one it is asked for.
 */
#include "shell/controls/TButtonGlyph.h"

#include <QPainter>
#include <algorithm>

namespace tellora {

void TButtonGlyph::setGlyph(const QImage& value)
{
    fSource = value;
    if (value.height() > 0) {
        const QRgb lowerLeft = value.pixel(0, value.height() - 1);
        // Red goes into the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives
        // 0x0080FF.
        fTransparentColor
            = TColor(qRed(lowerLeft)) | (TColor(qGreen(lowerLeft)) << 8) | (TColor(qBlue(lowerLeft)) << 16);
        fNumGlyphs = imageCountFor(value.width(), value.height(), fNumGlyphs);
    }
    dropImages();
}

void TButtonGlyph::setNumGlyphs(int value)
{
    value = std::clamp(value, 1, 4);
    if (value == fNumGlyphs)
        return;
    fNumGlyphs = value;
    dropImages();
}

void TButtonGlyph::dropImages()
{
    for (QImage& image : fImages)
        image = QImage();
}

int TButtonGlyph::imageIndexFor(TButtonState state, int imageCount)
{
    if (state == bsDown && imageCount < 3)
        state = bsUp;
    return int(state) < imageCount ? int(state) : 0;
}

int TButtonGlyph::imageCountFor(int stripWidth, int stripHeight, int currentCount)
{
    // A 64 x 16 strip gives 4, an 80 x 16 strip gives 5 and so 1, and a 40 x 16 strip keeps the
    // current count.
    if (stripHeight <= 0 || stripWidth <= 0 || stripWidth % stripHeight != 0)
        return currentCount;
    const int count = stripWidth / stripHeight;
    return count > 4 ? 1 : count;
}

const QImage& TButtonGlyph::imageFor(TButtonState state, const QColor& face)
{
    if (face != fImagesFace) {
        dropImages();
        fImagesFace = face;
    }
    QImage& image = fImages[int(state)];
    if (image.isNull() && !fSource.isNull()) {
        // The division drops a remainder: a strip 50 wide with 3 images gives 16 each, and its
        // last two columns are not drawn.
        const int width = fSource.width() / fNumGlyphs;
        const int index = imageIndexFor(state, fNumGlyphs);
        image = QImage(width, fSource.height(), QImage::Format_RGB32);
        image.fill(face);
        QPainter painter(&image);
        painter.drawImage(0, 0, fSource, index * width, 0, width, fSource.height());
    }
    return image;
}

} // namespace tellora
