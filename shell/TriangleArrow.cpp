/*
 * Paints the triangle as a polygon whose corners are fractions of the size, so it scales to any
 * square.
 */
#include "shell/TriangleArrow.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace tellora {

QPixmap triangleArrow(int size, const QColor& colour, bool up)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double s = size;
    // With size 16 the base runs from 3.07 to 12.93 and the tip is at 8; either direction is 0.38
    // * 16 = 6.08 high.
    const double left = 0.19 * s + 0.03, right = s - 0.19 * s - 0.03, middle = s / 2;
    QPolygonF t;
    if (up)
        t << QPointF(left, 0.69 * s) << QPointF(right, 0.69 * s) << QPointF(middle, 0.31 * s);
    else
        t << QPointF(left, 0.35 * s) << QPointF(right, 0.35 * s) << QPointF(middle, 0.73 * s);
    p.drawPolygon(t);
    return QPixmap::fromImage(image);
}

} // namespace tellora
