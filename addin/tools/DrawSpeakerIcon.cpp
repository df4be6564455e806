// Draws the speaker icon audio comments carry: 32 by 30 pixels, a loudspeaker with two sound
// waves on a transparent ground. Run by the build: DrawSpeakerIcon <output.png>.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: DrawSpeakerIcon <output.png>\n");
        return 2;
    }
    QImage icon(32, 30, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor body(0x2f, 0x4f, 0x8f);
    painter.setPen(QPen(body.darker(130), 1));
    painter.setBrush(body);
    const QPointF speaker[] = { { 3, 11 }, { 9, 11 }, { 16, 4 }, { 16, 26 }, { 9, 19 }, { 3, 19 } };
    painter.drawPolygon(speaker, 6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(body, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(14, 9, 8, 12), -50 * 16, 100 * 16);
    painter.drawArc(QRectF(14, 4, 15, 22), -50 * 16, 100 * 16);
    painter.end();
    return icon.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
