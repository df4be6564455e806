/*
 * Paints the transport buttons' glyphs with QPainter calls, so no picture files are loaded.
 * transportPicture hands drawGlyph to twoStatePicture, which calls it twice on one transparent
 * image, first enabled and then, after moving the origin, disabled.
 */
#include "shell/TransportPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tellora {

namespace {

// Paints one glyph at the painter's origin in a square of s pixels. The round glyphs scale with s,
// while the pencil and the sheet keep fixed pixel margins and pen widths.
void drawGlyph(QPainter& p, TransportGlyph glyph, qreal s, bool enabled)
{
    const QColor grey(175, 180, 190);
    // Only colours passed through here turn grey; white parts stay white, so the symbol remains
    // readable on a grey disc.
    auto colour = [&](QColor c) { return enabled ? c : grey; };
    // The painter may still hold the pen of the previous call, so each call starts without one;
    // the outlined glyphs set their own.
    p.setPen(Qt::NoPen);
    switch (glyph) {
    case TransportGlyph::Play: {
        p.setBrush(colour(QColor(40, 150, 60)));
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
        p.setBrush(Qt::white);
        QPolygonF t { QPointF(s * 0.40, s * 0.28), QPointF(s * 0.74, s * 0.5), QPointF(s * 0.40, s * 0.72) };
        p.drawPolygon(t);
        break;
    }
    case TransportGlyph::Pause:
        p.setBrush(colour(QColor(47, 98, 203)));
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.34, s * 0.28, s * 0.11, s * 0.44));
        p.drawRect(QRectF(s * 0.55, s * 0.28, s * 0.11, s * 0.44));
        break;
    case TransportGlyph::Stop:
        p.setBrush(colour(QColor(60, 70, 90)));
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.32, s * 0.32, s * 0.36, s * 0.36));
        break;
    case TransportGlyph::Record:
        p.setBrush(colour(QColor(90, 20, 20)));
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
        // When disabled, both circles get the same grey and the glyph becomes one plain disc.
        p.setBrush(colour(QColor(225, 30, 30)));
        p.drawEllipse(QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56));
        break;
    case TransportGlyph::Edit: {
        QPen pen(colour(QColor(47, 98, 203)), 1.5);
        p.setPen(pen);
        p.setBrush(colour(QColor(250, 210, 90)));
        QPolygonF pencil { QPointF(1.5, s - 1.5), QPointF(2.5, s - 5), QPointF(s - 4.5, 1.5),
            QPointF(s - 1.5, 4.5), QPointF(5, s - 2.5) };
        p.drawPolygon(pencil);
        break;
    }
    case TransportGlyph::Transcript: {
        p.setPen(QPen(colour(QColor(60, 70, 90)), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 0.5, s - 5, s - 1));
        // Text lines every 3 pixels: with s = 16 they lie at y = 4, 7, 10 and 13, inside the
        // sheet's border.
        for (qreal y = 4; y < s - 2; y += 3)
            p.drawLine(QPointF(5, y), QPointF(s - 5, y));
        break;
    }
    case TransportGlyph::Save: {
        p.setPen(QPen(colour(QColor(47, 98, 203)), 1));
        p.setBrush(colour(QColor(47, 98, 203)));
        p.drawRect(QRectF(1.5, 1.5, s - 3, s - 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, 1.5, s * 0.4, s * 0.3));
        p.drawRect(QRectF(s * 0.25, s * 0.58, s * 0.5, s * 0.35));
        break;
    }
    case TransportGlyph::Cross: {
        QPen pen(colour(QColor(60, 70, 90)), 2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.25, s * 0.75), QPointF(s * 0.75, s * 0.25));
        break;
    }
    }
}

} // namespace

// Nothing clips draw to its half, so it must stay within size x size. Pen, brush and transform
// carry over from the first call to the second; draw has to set what it uses and undo any
// transform of its own.
QImage twoStatePicture(int size, const std::function<void(QPainter& painter, qreal size, bool enabled)>& draw)
{
    QImage image(size * 2, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, size, true);
    p.translate(size, 0);
    draw(p, size, false);
    return image;
}

QImage transportPicture(TransportGlyph glyph, int size)
{
    return twoStatePicture(
        size, [glyph](QPainter& p, qreal s, bool enabled) { drawGlyph(p, glyph, s, enabled); });
}

} // namespace tellora
