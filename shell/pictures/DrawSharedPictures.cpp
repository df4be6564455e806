// Draws the shared pictures that the program reads from its resources: the speaker mark of
// photos with a comment and the two arrows. Run by the build; the pictures are ours, drawn here.
//   shell_picture_maker <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A white loudspeaker with two sound waves on a blue rounded square.
QImage speaker38()
{
    QImage image = canvas(38);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 51, 152), 1.5));
    p.setBrush(QColor(47, 98, 203));
    p.drawRoundedRect(QRectF(1, 1, 36, 36), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath cone;
    cone.moveTo(8, 15);
    cone.lineTo(13, 15);
    cone.lineTo(20, 9);
    cone.lineTo(20, 29);
    cone.lineTo(13, 23);
    cone.lineTo(8, 23);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setBrush(Qt::NoBrush);
    QPen wave(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(wave);
    p.drawArc(QRectF(15, 12, 10, 14), -55 * 16, 110 * 16);
    p.drawArc(QRectF(15, 7, 16, 24), -55 * 16, 110 * 16);
    return image;
}

// A white arrow on a blue disc, pointing left or right.
QImage arrow27(bool right)
{
    QImage image = canvas(27);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 51, 152), 1.2));
    p.setBrush(QColor(47, 98, 203));
    p.drawEllipse(QRectF(1, 1, 25, 25));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (right) {
        p.drawLine(QPointF(8, 13.5), QPointF(19, 13.5));
        p.drawPolyline(QPolygonF { QPointF(14, 8.5), QPointF(19, 13.5), QPointF(14, 18.5) });
    } else {
        p.drawLine(QPointF(8, 13.5), QPointF(19, 13.5));
        p.drawPolyline(QPolygonF { QPointF(13, 8.5), QPointF(8, 13.5), QPointF(13, 18.5) });
    }
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const bool ok = speaker38().save(folder + QStringLiteral("/SPEAKER38.png"))
        && arrow27(false).save(folder + QStringLiteral("/ArrowLeft27.png"))
        && arrow27(true).save(folder + QStringLiteral("/ArrowRight27.png"));
    return ok ? 0 : 1;
}
