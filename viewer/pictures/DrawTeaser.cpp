// Draws the picture the photo viewer shows while its show is empty: a stack of photos with a
// speaker beside them, ours, drawn here. Run by the build.
//   viewer_teaser_maker <output .jpg>
#include "viewer/TeaserPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// One photo card: white border, a sky, a sun and two hills.
void photoCard(QPainter& p, const QRectF& r, qreal angle, const QColor& sky, const QColor& hill)
{
    p.save();
    p.translate(r.center());
    p.rotate(angle);
    const QRectF card(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    p.setPen(QPen(QColor(170, 175, 185), 2));
    p.setBrush(Qt::white);
    p.drawRect(card);
    const QRectF inner = card.adjusted(14, 14, -14, -14);
    QLinearGradient g(inner.topLeft(), inner.bottomLeft());
    g.setColorAt(0, sky.lighter(130));
    g.setColorAt(1, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(inner);
    p.setBrush(QColor(250, 215, 80));
    p.drawEllipse(QPointF(inner.right() - inner.width() * 0.22, inner.top() + inner.height() * 0.25),
        inner.height() * 0.1, inner.height() * 0.1);
    QPainterPath hills;
    hills.moveTo(inner.bottomLeft());
    hills.cubicTo(inner.left() + inner.width() * 0.3, inner.top() + inner.height() * 0.35,
        inner.left() + inner.width() * 0.5, inner.top() + inner.height() * 0.9, inner.right(),
        inner.top() + inner.height() * 0.55);
    hills.lineTo(inner.bottomRight());
    hills.closeSubpath();
    p.setBrush(hill);
    p.drawPath(hills);
    p.restore();
}

QImage teaser()
{
    // Square, the drawing in its lower part: the invitation stands over the empty top.
    using namespace tellora::teaser;
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(QColor(238, 243, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kScale, kScale);
    p.translate(kShift);
    photoCard(p, QRectF(110, 150, 330, 240), -9, QColor(120, 170, 220), QColor(70, 140, 80));
    photoCard(p, QRectF(170, 170, 330, 240), 4, QColor(230, 150, 110), QColor(120, 100, 70));
    photoCard(p, QRectF(230, 200, 330, 240), -2, QColor(90, 150, 210), QColor(60, 120, 70));
    // The speaker: a blue disc with a white cone and waves, talking to the photos.
    p.setPen(QPen(QColor(0, 51, 152), kSpeakerPen));
    p.setBrush(QColor(47, 98, 203));
    p.drawEllipse(kSpeakerCentre, kSpeakerRadius, kSpeakerRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath cone;
    cone.moveTo(585, 275);
    cone.lineTo(612, 275);
    cone.lineTo(648, 240);
    cone.lineTo(648, 360);
    cone.lineTo(612, 325);
    cone.lineTo(585, 325);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(630, 262, 44, 76), -55 * 16, 110 * 16);
    p.drawArc(QRectF(626, 236, 76, 128), -55 * 16, 110 * 16);
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .jpg>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString target = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(target).absolutePath());
    return teaser().save(target, "JPG", 90) ? 0 : 1;
}
