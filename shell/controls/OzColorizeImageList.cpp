/*
 * Keeps icon masks below three rows of solid colour in a single strip and paints a mask in one of
 * these colours with raster operations. A colour setter refills just its own row, so the next draw
 * uses the new colour without touching the masks. The number of masks follows from the strip's
 * height, so no separate counter has to be kept in step.
 */
#include "shell/controls/OzColorizeImageList.h"

#include <QPainter>

#include "common/Exception.h"

namespace tellora {

OzColorizeImageList::OzColorizeImageList(int width, int height)
    : fBitmap(width, stripHeight(0, height), QImage::Format_RGB32)
    , fWidth(width)
    , fHeight(height)
{
    // Until a setter runs, all three colour rows are white.
    fBitmap.fill(Qt::white);
}

void OzColorizeImageList::fillRow(int row, TColor value)
{
    QPainter painter(&fBitmap);
    painter.fillRect(QRect(0, row * fHeight, fWidth, fHeight), colorToQColor(value));
}

void OzColorizeImageList::setForegroundColor(TColor value)
{
    fillRow(0, value);
}
void OzColorizeImageList::setSelectedColor(TColor value)
{
    fillRow(1, value);
}
void OzColorizeImageList::setDisabledColor(TColor value)
{
    fillRow(2, value);
}

int OzColorizeImageList::colorRow(int state)
{
    // The state's own number serves as the row, so ssSelected and ssDisabled must match rows 1 and
    // 2, which the setters fill.
    return state == ssSelected || state == ssDisabled ? state : 0;
}

int OzColorizeImageList::add(const QImage& bm, QImage* temp)
{
    if (bm.width() != fWidth || bm.height() != fHeight)
        throw Exception("Height or width mismatch in OzMaskList");
    // The new image starts with undefined pixels; the two drawings below cover it completely.
    QImage work(fWidth, fBitmap.height() + fHeight, QImage::Format_RGB32);
    {
        QPainter painter(&work);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, fBitmap);
        // Without alpha: a transparent mask pixel is black, as in a 24-bit copy.
        painter.drawImage(0, fBitmap.height(), bm.convertToFormat(QImage::Format_RGB32));
    }
    fBitmap = work;
    if (temp)
        *temp = work;
    // With icons 16 high, the first mask makes the strip 64 high: 64 / 16 - 3 is 1 mask, so index
    // 0.
    return count() - 1;
}

void OzColorizeImageList::draw(QPainter& canvas, int x, int y, int index, TSelectionState state) const
{
    const QRect colorSource(0, colorRow(state) * fHeight, fWidth, fHeight);
    const QRect maskSource(0, (index + 3) * fHeight, fWidth, fHeight);
    const QRect target(x, y, fWidth, fHeight);
    const QPainter::CompositionMode before = canvas.compositionMode();
    // For a canvas byte 0x0F and colour 0x33 the first xor gives 0x3C. A black mask turns that to
    // 0 and the last xor yields 0x33; a white mask keeps 0x3C and the last xor brings back 0x0F.
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.drawImage(target, fBitmap, colorSource);
    canvas.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    canvas.drawImage(target, fBitmap, maskSource);
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.drawImage(target, fBitmap, colorSource);
    canvas.setCompositionMode(before);
}

} // namespace tellora
