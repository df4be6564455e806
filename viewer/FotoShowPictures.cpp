/*
 * Paints the viewer's button pictures and small black-and-white masks in code. fotoShowPicture
 * hands drawGlyph to twoStatePicture, which calls it with a painter, a side length and the enabled
 * state; glyph shapes are mostly fractions of that side, so they scale with the size. fotoShowMask
 * draws on a fixed 16 by 16 grid and shares only the triangle helper.
 */
#include "viewer/FotoShowPictures.h"

#include "shell/TransportPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tellora {

namespace {

const QColor kBlue(47, 98, 203);
const QColor kDark(60, 70, 90);
const QColor kRed(200, 30, 30);
const QColor kGrey(175, 180, 190);

// A filled triangle pointing left or right inside the box.
QPolygonF triangle(QRectF box, bool right)
{
    // The point sits halfway down the side it faces, and the opposite side of the box is the
    // upright edge.
    if (right)
        return { box.topLeft(), QPointF(box.right(), box.center().y()), box.bottomLeft() };
    return { box.topRight(), QPointF(box.left(), box.center().y()), box.bottomRight() };
}

void rotateArrow(QPainter& p, qreal s, bool clockwise, const QColor& c)
{
    QPen pen(c, s * 0.09, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from 3 o'clock. The clockwise
    // arc starts at 180 and sweeps -270 to -90, the other starts at 0 and sweeps to 270, which is
    // the same point at the bottom.
    const QRectF arc(s * 0.2, s * 0.2, s * 0.6, s * 0.6);
    // Three quarters of a circle, the arrow head at its open end.
    p.drawArc(arc, clockwise ? 180 * 16 : 0, clockwise ? -270 * 16 : 270 * 16);
    // Both arcs end at 6 o'clock: the clockwise one moving left, the other moving right.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPointF tip(arc.center().x(), arc.bottom());
    // For a side of 100 the tip is at (50, 80) and h is 14, so the clockwise head has its corners
    // at (64, 66), (64, 94) and (41.6, 80).
    const qreal h = s * 0.14;
    QPolygonF head;
    if (clockwise)
        head << QPointF(tip.x() + h, tip.y() - h) << QPointF(tip.x() + h, tip.y() + h)
             << QPointF(tip.x() - h * 0.6, tip.y());
    else
        head << QPointF(tip.x() - h, tip.y() - h) << QPointF(tip.x() - h, tip.y() + h)
             << QPointF(tip.x() + h * 0.6, tip.y());
    p.drawPolygon(head);
}

void drawGlyph(QPainter& p, FotoShowGlyph glyph, qreal s, bool enabled)
{
    // Colours passed through here turn grey when disabled; the white marks on the discs do not, so
    // they stay readable on grey.
    auto colour = [&](const QColor& c) { return enabled ? c : kGrey; };
    p.setPen(Qt::NoPen);
    const QRectF disc(1, 1, s - 2, s - 2);
    switch (glyph) {
    case FotoShowGlyph::First:
    case FotoShowGlyph::Previous:
    case FotoShowGlyph::Next:
    case FotoShowGlyph::Last: {
        const bool right = glyph == FotoShowGlyph::Next || glyph == FotoShowGlyph::Last;
        const bool end = glyph == FotoShowGlyph::First || glyph == FotoShowGlyph::Last;
        p.setBrush(colour(kBlue));
        p.drawEllipse(disc);
        p.setBrush(Qt::white);
        // For a side of 100 the right-hand triangle spans 36 to 70 and the bar of Last starts at
        // 68; the left-hand one starts at 30 and the bar of First ends at 32. The overlap of 2
        // joins point and bar without a gap.
        const QRectF box(s * (right ? 0.36 : 0.30), s * 0.30, s * 0.34, s * 0.40);
        p.drawPolygon(triangle(box, right));
        if (end)
            p.drawRect(QRectF(right ? s * 0.68 : s * 0.24, s * 0.30, s * 0.08, s * 0.40));
        break;
    }
    case FotoShowGlyph::ShowMenu: {
        p.setBrush(colour(kBlue));
        p.drawEllipse(disc);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF {
            QPointF(s * 0.28, s * 0.60), QPointF(s * 0.72, s * 0.60), QPointF(s * 0.5, s * 0.32) });
        break;
    }
    case FotoShowGlyph::RotateLeft:
    case FotoShowGlyph::RotateRight: {
        const bool clockwise = glyph == FotoShowGlyph::RotateRight;
        // A photo card with a turning arrow over it.
        p.setPen(QPen(colour(kDark), 1));
        // Disabled, the card takes a paler grey than its outline, which would otherwise vanish
        // into it.
        p.setBrush(enabled ? QColor(255, 255, 255) : QColor(240, 240, 240));
        p.drawRect(QRectF(s * 0.28, s * 0.34, s * 0.44, s * 0.34));
        // Drawn after the card so that it lies on top; it leaves the painter with its own pen and
        // brush.
        rotateArrow(p, s, clockwise, colour(kBlue));
        break;
    }
    case FotoShowGlyph::DeleteImage:
    case FotoShowGlyph::DeleteSound: {
        // A bin, with a photo card or a speaker over it.
        p.setPen(QPen(colour(kDark), 1.5));
        p.setBrush(colour(QColor(210, 215, 225)));
        p.drawRect(QRectF(s * 0.3, s * 0.4, s * 0.4, s * 0.5));
        // The lid reaches past the bin by 0.06 of the side at each end.
        p.drawLine(QPointF(s * 0.24, s * 0.4), QPointF(s * 0.76, s * 0.4));
        p.setPen(Qt::NoPen);
        p.setBrush(colour(glyph == FotoShowGlyph::DeleteImage ? kBlue : kRed));
        if (glyph == FotoShowGlyph::DeleteImage)
            p.drawRect(QRectF(s * 0.34, s * 0.1, s * 0.32, s * 0.24));
        else
            p.drawEllipse(QRectF(s * 0.38, s * 0.1, s * 0.24, s * 0.24));
        break;
    }
    }
}

} // namespace

QImage fotoShowPicture(FotoShowGlyph glyph, int size)
{
    return twoStatePicture(
        size, [glyph](QPainter& p, qreal s, bool enabled) { drawGlyph(p, glyph, s, enabled); });
}

QImage fotoShowMask(FotoShowMask mask)
{
    QImage image(16, 16, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white ground has to be filled in before the black
    // shape.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    switch (mask) {
    case FotoShowMask::AutoPlay:
        // The first triangle's point at x = 8 touches the second one's upright edge, giving a
        // double arrow from 2 to 14.
        p.drawPolygon(triangle(QRectF(2, 3, 6, 10), true));
        p.drawPolygon(triangle(QRectF(8, 3, 6, 10), true));
        break;
    case FotoShowMask::Stop:
        p.drawRect(QRectF(3, 3, 10, 10));
        break;
    case FotoShowMask::Previous:
        p.drawPolygon(triangle(QRectF(4, 3, 8, 10), false));
        break;
    case FotoShowMask::Next:
        p.drawPolygon(triangle(QRectF(4, 3, 8, 10), true));
        break;
    case FotoShowMask::Record:
        // Only the round mark is smoothed, so its rim has greys between black and white.
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    case FotoShowMask::Play:
        p.drawPolygon(triangle(QRectF(4, 2, 9, 12), true));
        break;
    }
    return image;
}

} // namespace tellora
