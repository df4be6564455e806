/*
 * Keeps a picture whose pixels are either opaque foreground or fully clear, and paints it over
 * whatever lies behind the widget. A mask is reduced to those two values once, in the current
 * foreground; later colour changes rewrite the stored pixels in place, so the source picture isn't
 * needed again. Both steps tell pixels apart by the blue byte alone.
 */
#include "addin-pages/controls/OzSkinnedImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace tellora {

OzSkinnedImage::OzSkinnedImage(QWidget* parent, const QColor& foreground)
    : QWidget(parent)
    , fForegroundColor(foreground)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QImage OzSkinnedImage::copyChangeForeground(
    const QImage& source, const QColor& transparent, const QColor& foreground)
{
    // One 32-bit word per pixel, as the QRgb cast below needs, with an alpha byte for the clear
    // ones.
    QImage result = source.convertToFormat(QImage::Format_ARGB32);
    const int clearBlue = transparent.blue();
    const QRgb ink = foreground.rgb() | 0xff000000u;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = qBlue(line[x]) == clearBlue ? 0u : ink;
    }
    return result;
}

QImage OzSkinnedImage::replaceZavGrayWithBlack(const QImage& picture)
{
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if (qBlue(line[x]) != 255)
                line[x] = qRgb(0, 0, 0);
        }
    }
    return result;
}

void OzSkinnedImage::setMaskPicture(const QImage& source, const QColor& transparent)
{
    fPicture = copyChangeForeground(source, transparent, fForegroundColor);
    update();
}

void OzSkinnedImage::changeForegroundColor(const QColor& value)
{
    if (value.rgb() == fForegroundColor.rgb())
        return;
    const int oldBlue = fForegroundColor.blue();
    const QRgb ink = value.rgb() | 0xff000000u;
    for (int y = 0; y < fPicture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(fPicture.scanLine(y));
        // Clear pixels are 0, so their blue is 0 too: with an old foreground of (255, 0, 0), only
        // the alpha test keeps them from turning into ink.
        for (int x = 0; x < fPicture.width(); ++x)
            line[x] = qAlpha(line[x]) != 0 && qBlue(line[x]) == oldBlue ? ink : 0u;
    }
    fForegroundColor = value;
    update();
}

void OzSkinnedImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, fPicture);
}

void OzSkinnedImage::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the widget drops the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

} // namespace tellora
