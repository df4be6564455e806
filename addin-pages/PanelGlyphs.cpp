/*
 * Paints small black-on-white glyphs in code and loads the other tray icons from the resources by
 * name. Each glyph gets a canvas of the size its kind needs, filled white before drawing because a
 * new QImage holds undefined pixels.
 */
#include "addin-pages/PanelGlyphs.h"

#include <QPainter>
#include <QPolygon>

namespace tellora {

namespace {

QSize sizeOf(PanelGlyph kind)
{
    switch (kind) {
    case PanelGlyph::Play:
    case PanelGlyph::Stop:
        return { 24, 19 };
    case PanelGlyph::Stopwatch:
    case PanelGlyph::Calendar:
        break;
    }
    return { 23, 18 };
}

} // namespace

QImage panelGlyph(PanelGlyph kind)
{
    QImage glyph(sizeOf(kind), QImage::Format_RGB32);
    glyph.fill(Qt::white);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    switch (kind) {
    case PanelGlyph::Play:
        p.drawPolygon(QPolygon({ QPoint(8, 4), QPoint(17, 9), QPoint(8, 14) }));
        break;
    case PanelGlyph::Stop:
        p.drawRect(8, 5, 8, 8);
        // A one-pixel outline adds a pixel each way, so this square covers 9 by 9.
        break;
    case PanelGlyph::Stopwatch:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(6, 4, 11, 11);
        p.drawLine(11, 1, 12, 1);
        p.drawLine(11, 2, 11, 3);
        p.drawLine(11, 9, 11, 6);
        p.drawLine(11, 9, 14, 9);
        break;
    case PanelGlyph::Calendar:
        p.setBrush(Qt::NoBrush);
        p.drawRect(3, 2, 16, 14);
        // 17 wide, not 16, to reach the outline's right edge at x 19.
        p.fillRect(3, 2, 17, 4, Qt::black);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col)
                p.fillRect(5 + col * 4, 8 + row * 4, 2, 2, Qt::black);
        break;
    }
    return glyph;
}

QImage trayIcon(const char* name)
{
    // An unknown name gives a null image.
    return QImage(QStringLiteral(":/addin-pages/%1.png").arg(QLatin1String(name)));
}

} // namespace tellora
