/*
 * Paints a splitter handle: the background in the splitter's colour, then one small dot image
 * stamped at each point that dotPlaces works out from the handle's rectangle.
 */
#include "shell/controls/OzSplitterExHandle.h"

#include <QPainter>

#include "shell/controls/OzSplitterEx.h"

namespace tellora {

OzSplitterExHandle::OzSplitterExHandle(Qt::Orientation orientation, OzSplitterEx* parent)
    : QSplitterHandle(orientation, parent)
    , fSplitter(parent)
{
}

QList<QPoint> OzSplitterExHandle::dotPlaces(const QRect& client, bool verticalBar)
{
    // The centre of the rectangle with its right and bottom edges excluded.
    const QPoint centre((client.left() + client.left() + client.width()) / 2,
        (client.top() + client.top() + client.height()) / 2);
    const QPoint step = verticalBar ? QPoint(0, kDotStep) : QPoint(kDotStep, 0);
    QList<QPoint> places;
    // The factor runs from -3 to 3, which puts the fourth dot on the centre: a vertical bar 5 wide
    // and 100 high at the origin gives x 2 and y 35, 40 and so on to 65.
    for (int i = 0; i < kDotCount; ++i)
        places.append(centre + step * (i - kDotCount / 2));
    return places;
}

void OzSplitterExHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fSplitter->Color());
    QImage dot(3, 3, QImage::Format_RGB32);
    dot.fill(Qt::white);
    const QRgb shadow = palette().color(QPalette::Dark).rgb();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            dot.setPixel(x, y, shadow);
    // Widgets side by side have a vertical handle between them.
    const bool verticalBar = orientation() == Qt::Horizontal;
    for (const QPoint& place : dotPlaces(rect(), verticalBar))
        painter.drawImage(place, dot);
}

} // namespace tellora
