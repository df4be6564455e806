// Draws the faces of the add-in's buttons in the office programs: a microphone in a speech
// bubble, as the icon of the bar buttons (16 by 16 pixels) and the glyph of the large ribbon
// buttons (32 by 32), on a transparent ground. Run by the build:
// DrawButtonPictures <icon.png> <glyph.png>.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// One drawing in a 32-unit square, scaled to the picture's size.
QImage drawFace(int size)
{
    QImage face(size, size, QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    const QColor body(0x2f, 0x4f, 0x8f);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1, 1, 30, 23), 6, 6);
    QPainterPath tail;
    tail.moveTo(7, 22);
    tail.lineTo(6, 31);
    tail.lineTo(15, 22);
    tail.closeSubpath();
    painter.setPen(QPen(body.darker(130), size < 24 ? 0 : 1));
    painter.setBrush(body);
    painter.drawPath(bubble.united(tail));

    // The microphone: its head, the holder around it and the stand.
    const QColor white(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    painter.drawRoundedRect(QRectF(12.5, 4, 7, 11.5), 3.5, 3.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(9.5, 7, 13, 11), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(16, 18), QPointF(16, 20.5));
    painter.end();
    return face;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: DrawButtonPictures <icon.png> <glyph.png>\n");
        return 2;
    }
    const bool icon = drawFace(16).save(QString::fromLocal8Bit(argv[1]), "PNG");
    const bool glyph = drawFace(32).save(QString::fromLocal8Bit(argv[2]), "PNG");
    return icon && glyph ? 0 : 1;
}
