/*
 * Paints the top menu's pictures at run time and cuts them into icons. topMenuPicture() draws one
 * glyph twice into a single image, white on the left and grey-blue on the right, by moving the
 * origin and calling drawPicture() for each half. drawPicture() works in a 32 x 32 square and
 * chooses its strokes by index. twoGlyphIcon() splits such an image again, one half for each icon
 * mode.
 */
#include "shell/TopMenuPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tellora {

namespace {

// Strokes and fills take their colour from the painter's current pen, so the caller must set it
// first. Nothing clips to the 32 x 32 square: a stroke past x 32 in the left half would show in
// the right one. Shapes that fill set the brush back to NoBrush, or the closed shapes drawn after
// them would be filled too.
void drawPicture(QPainter& p, int index)
{
    // A copy, so it still holds the caller's pen after the screenshot case has switched the
    // painter to a dashed one.
    const QPen pen(p.pen());
    auto frame = [&](QRectF r) { p.drawRoundedRect(r, 2, 2); };
    auto cross = [&](QPointF c, qreal s) {
        p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
        p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
    };
    // The hills are placed by fractions of the rectangle, so one shape serves several sizes. For
    // (4, 11, 21, 16) the line starts at (6, 25), has its first peak near (12, 18.2) and ends at
    // (23, 25).
    auto picture = [&](QRectF r) {
        frame(r);
        QPainterPath hills;
        hills.moveTo(r.left() + 2, r.bottom() - 2);
        hills.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45);
        hills.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
        hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.55);
        hills.lineTo(r.right() - 2, r.bottom() - 2);
        p.drawPath(hills);
        p.drawEllipse(QPointF(r.right() - r.width() * 0.22, r.top() + r.height() * 0.28), 2, 2);
    };
    auto trash = [&]() {
        p.drawLine(QPointF(8, 9), QPointF(24, 9));
        p.drawRect(QRectF(13, 6, 6, 3));
        QPainterPath can;
        can.moveTo(10, 9);
        can.lineTo(11.5, 27);
        can.lineTo(20.5, 27);
        can.lineTo(22, 9);
        p.drawPath(can);
        p.drawLine(QPointF(14, 13), QPointF(14, 23));
        p.drawLine(QPointF(18, 13), QPointF(18, 23));
    };
    // n is dir turned by a right angle and spreads the two rear corners. Tip (7.5, 12) with dir
    // (-0.3, -1) gives n (1, -0.3) and rear corners (13, 15.8) and (5, 18.2). dir is not
    // normalised, so a longer vector makes a larger head.
    auto arrowHead = [&](QPointF tip, QPointF dir) {
        const QPointF n(-dir.y(), dir.x());
        QPolygonF head { tip, tip - dir * 5 + n * 4, tip - dir * 5 - n * 4 };
        p.setBrush(pen.color());
        p.drawPolygon(head);
        p.setBrush(Qt::NoBrush);
    };
    // x is the left edge for both directions. The triangle is 12 wide and reaches from y 8 to y
    // 24.
    auto triangle = [&](qreal x, bool right) {
        QPolygonF t;
        if (right)
            t << QPointF(x, 8) << QPointF(x + 12, 16) << QPointF(x, 24);
        else
            t << QPointF(x + 12, 8) << QPointF(x, 16) << QPointF(x + 12, 24);
        p.setBrush(pen.color());
        p.drawPolygon(t);
        p.setBrush(Qt::NoBrush);
    };
    // The outline cuts the top right corner from (19, 4) to (24, 9), and the two extra lines draw
    // the fold there.
    auto page = [&]() {
        QPainterPath sheet;
        sheet.moveTo(8, 4);
        sheet.lineTo(19, 4);
        sheet.lineTo(24, 9);
        sheet.lineTo(24, 28);
        sheet.lineTo(8, 28);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.drawLine(QPointF(19, 4), QPointF(19, 9));
        p.drawLine(QPointF(19, 9), QPointF(24, 9));
    };
    switch (index) {
    case 0: // photos: two stacked pictures
        frame(QRectF(9, 5, 19, 14));
        picture(QRectF(4, 11, 21, 16));
        break;
    case 1: { // greeting card with a heart
        frame(QRectF(6, 5, 20, 22));
        QPainterPath heart;
        // Two curves, mirrored about x 16, run from the point at the bottom up to the notch at
        // (16, 13) and back.
        heart.moveTo(16, 22);
        heart.cubicTo(6, 15, 10, 8, 16, 13);
        heart.cubicTo(22, 8, 26, 15, 16, 22);
        p.setBrush(pen.color());
        p.drawPath(heart);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case 2: { // screenshot: a corner-marked frame
        QPen dashed(pen);
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        p.drawRect(QRectF(5, 7, 22, 17));
        // Back to the solid pen, so that the corner marks are not dashed.
        p.setPen(pen);
        p.drawLine(QPointF(3, 7), QPointF(9, 7));
        p.drawLine(QPointF(5, 5), QPointF(5, 11));
        p.drawLine(QPointF(23, 24), QPointF(29, 24));
        p.drawLine(QPointF(27, 20), QPointF(27, 27));
        break;
    }
    case 3: // delete page
        page();
        cross(QPointF(16, 18), 4);
        break;
    case 4: // delete sound: bin
        trash();
        break;
    case 5:
    case 23: // remove image
        picture(QRectF(4, 7, 20, 16));
        cross(QPointF(24, 23), 4);
        break;
    case 6:
    case 7: { // rotate left / right
        const bool left = index == 6;
        // drawArc() counts in sixteenths of a degree, hence the factor 16, and a positive span
        // runs counterclockwise. The left arc goes from 30 to 300 degrees, the right one is its
        // mirror image.
        p.drawArc(QRectF(7, 7, 18, 18), left ? 30 * 16 : 150 * 16, left ? 270 * 16 : -270 * 16);
        arrowHead(left ? QPointF(7.5, 12) : QPointF(24.5, 12), left ? QPointF(-0.3, -1) : QPointF(0.3, -1));
        break;
    }
    case 8: // e-book
        p.drawRect(QRectF(6, 6, 9, 20));
        p.drawRect(QRectF(17, 6, 9, 20));
        p.drawLine(QPointF(8, 11), QPointF(13, 11));
        p.drawLine(QPointF(19, 11), QPointF(24, 11));
        break;
    case 9: { // options: a gear
        p.drawEllipse(QPointF(16, 16), 4, 4);
        p.drawEllipse(QPointF(16, 16), 9, 9);
        for (int i = 0; i < 8; ++i) {
            // Each tooth turns from the upright position. Without save and restore the angles
            // would add up: 0, 45, 135 and so on instead of steps of 45.
            p.save();
            p.translate(16, 16);
            p.rotate(45 * i);
            p.fillRect(QRectF(-2, -13, 4, 4), pen.color());
            p.restore();
        }
        break;
    }
    case 10: // e-mail: envelope
        p.drawRect(QRectF(4, 8, 24, 16));
        p.drawLine(QPointF(4, 8), QPointF(16, 18));
        p.drawLine(QPointF(28, 8), QPointF(16, 18));
        break;
    case 11: { // cloud
        QPainterPath cloud;
        cloud.moveTo(8, 24);
        // arcTo() takes whole degrees, unlike drawArc(), and joins each arc to the end of the
        // previous one with a straight line. This first arc begins at its lowest point, (8, 24),
        // exactly where moveTo() stands.
        cloud.arcTo(QRectF(3, 15, 10, 9), 270, -180);
        cloud.arcTo(QRectF(8, 7, 13, 13), 180, -150);
        cloud.arcTo(QRectF(18, 12, 11, 12), 100, -190);
        cloud.closeSubpath();
        p.drawPath(cloud);
        break;
    }
    case 13:
        triangle(10, false);
        break;
    case 14:
        triangle(10, true);
        break;
    case 15: // photo viewer: picture with a play mark
        picture(QRectF(3, 6, 21, 17));
        triangle(19, true);
        break;
    case 16: // diary: a notebook with rings
        p.drawRect(QRectF(8, 4, 17, 24));
        // Gives four rings, at y 8, 13, 18 and 23.
        for (int y = 8; y <= 24; y += 5)
            p.drawLine(QPointF(6, y), QPointF(10, y));
        p.drawLine(QPointF(13, 10), QPointF(22, 10));
        p.drawLine(QPointF(13, 15), QPointF(22, 15));
        break;
    case 17:
        p.drawLine(QPointF(8, 8), QPointF(8, 24));
        triangle(10, false);
        break;
    case 18:
        triangle(10, true);
        p.drawLine(QPointF(24, 8), QPointF(24, 24));
        break;
    case 19: { // edit: a pencil over a wave
        QPolygonF pencil { QPointF(9, 25), QPointF(10, 20), QPointF(23, 7), QPointF(27, 11),
            QPointF(14, 24) };
        p.drawPolygon(pencil);
        p.drawLine(QPointF(10, 20), QPointF(14, 24));
        break;
    }
    case 20:
    case 25: // save, save as
        p.drawRect(QRectF(6, 6, 20, 20));
        p.drawRect(QRectF(10, 6, 12, 7));
        p.drawRect(QRectF(10, 18, 12, 8));
        if (index == 25)
            p.drawLine(QPointF(24, 27), QPointF(29, 22));
        break;
    case 21:
        page();
        break;
    case 22: // hide: a chevron up
        p.drawLine(QPointF(8, 20), QPointF(16, 12));
        p.drawLine(QPointF(16, 12), QPointF(24, 20));
        break;
    case 24: // play all
        triangle(6, true);
        triangle(15, true);
        break;
    // Index 12 and unknown numbers draw nothing, so their picture stays fully transparent.
    default:
        break;
    }
}

} // namespace

QImage topMenuPicture(int index)
{
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[2] = { QColor(255, 255, 255), QColor(140, 160, 200) };
    for (int half = 0; half < 2; ++half) {
        p.save();
        p.translate(32 * half, 0);
        QPen pen(colours[half]);
        pen.setWidthF(2.0);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        drawPicture(p, index);
        p.restore();
    }
    return image;
}

QIcon twoGlyphIcon(const QImage& picture)
{
    QIcon icon;
    // An odd width loses its last column: 65 gives two halves of 32.
    const int w = picture.width() / 2;
    icon.addPixmap(QPixmap::fromImage(picture.copy(0, 0, w, picture.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(picture.copy(w, 0, w, picture.height())), QIcon::Disabled);
    return icon;
}

} // namespace tellora
