// Draws the photo teaser's picture of the three ways to add photos: a folder of photos, a screen
// with a snipped area and a greeting card, one in each third, on a transparent ground. Run by the
// build; the picture is ours, drawn here.
//   addin_pages_teaser_maker <output file>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Drawn at one and a half times the size it is shown at (400 x 64), so that the panel's buttons
// 150 below the heading stay clear of the captions under the picture.
constexpr int kWidth = 600;
constexpr int kHeight = 96;

void drawPhoto(QPainter& p, QRectF frame, const QColor& sky, qreal angle)
{
    p.save();
    p.translate(frame.center());
    p.rotate(angle);
    const QRectF r(-frame.width() / 2, -frame.height() / 2, frame.width(), frame.height());
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    const QRectF inner = r.adjusted(3, 3, -3, -3);
    QLinearGradient ground(inner.topLeft(), inner.bottomLeft());
    ground.setColorAt(0, sky);
    ground.setColorAt(1, sky.lighter(160));
    p.fillRect(inner, ground);
    QPainterPath hills;
    hills.moveTo(inner.left(), inner.bottom());
    hills.lineTo(inner.left() + inner.width() * 0.35, inner.top() + inner.height() * 0.45);
    hills.lineTo(inner.left() + inner.width() * 0.6, inner.top() + inner.height() * 0.7);
    hills.lineTo(inner.left() + inner.width() * 0.8, inner.top() + inner.height() * 0.5);
    hills.lineTo(inner.right(), inner.bottom());
    p.fillPath(hills, QColor(70, 130, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(inner.right() - 7, inner.top() + 7), 4, 4);
    p.restore();
}

// Left third: a folder with photos sticking out.
void drawFolder(QPainter& p, qreal centre)
{
    const QRectF back(centre - 42, 26, 84, 60);
    p.setPen(QPen(QColor(160, 120, 30), 1));
    p.setBrush(QColor(240, 190, 70));
    QPainterPath tab;
    tab.addRoundedRect(QRectF(back.left(), back.top() - 8, 32, 14), 3, 3);
    p.drawPath(tab);
    p.drawRoundedRect(back, 4, 4);
    drawPhoto(p, QRectF(centre - 34, 8, 44, 34), QColor(90, 150, 220), -8);
    drawPhoto(p, QRectF(centre - 6, 10, 44, 34), QColor(220, 120, 80), 7);
    p.setBrush(QColor(250, 205, 90));
    p.drawRoundedRect(QRectF(back.left(), back.top() + 16, back.width(), back.height() - 16), 4, 4);
}

// Middle third: a monitor with a dashed selection over its screen.
void drawScreen(QPainter& p, qreal centre)
{
    const QRectF body(centre - 45, 6, 90, 62);
    p.setPen(QPen(QColor(50, 50, 55), 1));
    p.setBrush(QColor(70, 72, 78));
    p.drawRoundedRect(body, 4, 4);
    const QRectF screen = body.adjusted(5, 5, -5, -5);
    QLinearGradient glow(screen.topLeft(), screen.bottomRight());
    glow.setColorAt(0, QColor(120, 170, 230));
    glow.setColorAt(1, QColor(40, 80, 150));
    p.fillRect(screen, glow);
    p.fillRect(QRectF(screen.left() + 6, screen.top() + 6, 30, 20), QColor(235, 235, 235));
    p.fillRect(QRectF(screen.left() + 42, screen.top() + 18, 30, 24), QColor(250, 250, 250));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 40, 40), 2, Qt::DashLine));
    p.drawRect(QRectF(screen.left() + 38, screen.top() + 14, 38, 32));
    p.setPen(QPen(QColor(50, 50, 55), 1));
    p.setBrush(QColor(90, 92, 98));
    p.drawRect(QRectF(centre - 8, body.bottom(), 16, 12));
    p.drawRoundedRect(QRectF(centre - 26, body.bottom() + 12, 52, 6), 2, 2);
}

// Right third: a folded greeting card with a heart.
void drawCard(QPainter& p, qreal centre)
{
    const QRectF front(centre - 30, 6, 60, 80);
    p.setPen(QPen(QColor(150, 40, 60), 1));
    p.setBrush(QColor(250, 235, 240));
    QPolygonF inside({ QPointF(front.left(), front.top()), QPointF(front.left() - 18, front.top() + 8),
        QPointF(front.left() - 18, front.bottom() + 4), QPointF(front.left(), front.bottom()) });
    p.drawPolygon(inside);
    p.setBrush(QColor(220, 60, 90));
    p.drawRect(front);
    QPainterPath heart;
    const QPointF c(front.center().x(), front.top() + 36);
    heart.moveTo(c.x(), c.y() + 18);
    heart.cubicTo(c.x() - 26, c.y(), c.x() - 14, c.y() - 20, c.x(), c.y() - 8);
    heart.cubicTo(c.x() + 14, c.y() - 20, c.x() + 26, c.y(), c.x(), c.y() + 18);
    p.fillPath(heart, QColor(255, 240, 245));
    p.setPen(QPen(QColor(255, 240, 245), 2));
    p.drawLine(
        QPointF(front.left() + 12, front.bottom() - 14), QPointF(front.right() - 12, front.bottom() - 14));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: addin_pages_teaser_maker <output file>\n");
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Shown, the three drawings stand above the captions the teaser puts at 0, 150 and 300.
        drawFolder(p, 75);
        drawScreen(p, 300);
        drawCard(p, 525);
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QImage shown = image.scaled(400, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!shown.save(target, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
