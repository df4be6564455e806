// Draws the pictures of the recorder window's tray that the library reads from its resources: the
// frame pieces, the tray buttons under the head, the tray's title-bar icons, the recording
// page's lamps and the icon of the social network. Run by the build;
// the pictures are ours, drawn here.
//   addin_pages_picture_maker <output folder>
//
// The frame is drawn once whole, as it stands around a tray of the head's size (the rounded
// rectangle from 32, 30 to 362, 404), and cut into the pieces the window places: its straight
// parts have the same cross-section along their length, so the window may stretch them.
#include "addin-pages/SoundDialogShape.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

using namespace tellora::sound_dialog_shape;

namespace {

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The whole frame: a dark rim 33 pixels wide with a light edge inside, on a transparent inside.
QImage designFrame()
{
    QImage image = canvas(362, 404);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(32.5, 30.5, 329, 373);
    QPainterPath rim;
    rim.addRoundedRect(outer, 60, 60);
    QPainterPath inside;
    inside.addRoundedRect(outer.adjusted(33, 33, -33, -33), 27, 27);
    p.setPen(QPen(QColor(0x2e, 0x31, 0x33), 1));
    p.setBrush(QColor(0x4a, 0x4e, 0x51));
    p.drawPath(rim.subtracted(inside));
    // A lighter band along the middle of the rim gives it some depth.
    QPainterPath band;
    band.addRoundedRect(outer.adjusted(12, 12, -12, -12), 48, 48);
    QPainterPath bandInside;
    bandInside.addRoundedRect(outer.adjusted(21, 21, -21, -21), 39, 39);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5c, 0x61, 0x64));
    p.drawPath(band.subtracted(bandInside));
    p.setPen(QPen(QColor(0xb8, 0xbc, 0xbe), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inside);
    return image;
}

// The tab under the head that opens the tray (up: the tray is open and the tab closes it).
QImage trayButton(bool up)
{
    QImage image = canvas(181, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x4e, 0x51, 200));
    p.drawRoundedRect(QRectF(58, 30, 65, 14), 7, 7);
    p.setBrush(Qt::white);
    QPainterPath arrow;
    if (up) {
        arrow.moveTo(84, 41);
        arrow.lineTo(90.5, 33);
        arrow.lineTo(97, 41);
    } else {
        arrow.moveTo(84, 33);
        arrow.lineTo(90.5, 41);
        arrow.lineTo(97, 33);
    }
    arrow.closeSubpath();
    p.drawPath(arrow);
    return image;
}

enum class Icon { Close, Maximize, Restore };

QImage trayIcon(Icon icon)
{
    QImage image = canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2e, 0x31, 0x33), 1));
    p.setBrush(QColor(0x6b, 0x70, 0x73));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::Close:
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
        break;
    case Icon::Maximize:
        p.drawRect(QRectF(7.5, 7.5, 9, 9));
        break;
    case Icon::Restore:
        p.drawRect(QRectF(6.5, 9.5, 7, 7));
        p.drawPolyline(QPolygonF({ QPointF(9.5, 9.5), QPointF(9.5, 6.5), QPointF(17.5, 6.5),
            QPointF(17.5, 14), QPointF(13.5, 14) }));
        break;
    }
    return image;
}

// The recording page's lamp, 40 x 40: a glass dome in a dark ring, lit red during a take and
// grey otherwise.
QImage recordingLed(bool lit)
{
    QImage image = canvas(40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2e, 0x31, 0x33), 2));
    p.setBrush(QColor(0x4a, 0x4e, 0x51));
    p.drawEllipse(QRectF(5, 5, 30, 30));
    QRadialGradient glass(QPointF(17, 16), 13);
    glass.setColorAt(0, lit ? QColor(0xff, 0x9a, 0x8a) : QColor(0xe0, 0xe2, 0xe3));
    glass.setColorAt(0.45, lit ? QColor(0xe8, 0x10, 0x10) : QColor(0x9a, 0x9e, 0xa1));
    glass.setColorAt(1, lit ? QColor(0x8a, 0x00, 0x00) : QColor(0x5c, 0x61, 0x64));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawEllipse(QRectF(9, 9, 22, 22));
    return image;
}

// The social network's mark for the two-colour icon buttons: a white "f" cut out of a rounded
// square in the button's initial colour, on white (white is the see-through colour).
QImage facebookGlyph()
{
    QImage image(18, 18, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QColor ink(0x69, 0x6a, 0x67);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(1, 1, 16, 16), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 4, 2, 13));
    p.drawRect(QRectF(8, 4, 5, 2));
    p.drawRect(QRectF(6, 8, 7, 2));
    return image;
}

bool save(const QImage& image, const QString& folder, const char* name)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    if (argc != 2) {
        std::fprintf(stderr, "usage: addin_pages_picture_maker <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QImage frame = designFrame();
    bool ok = true;
    for (const TrayPiece& piece : trayPieces(kHeadSize))
        ok = save(frame.copy(piece.place), folder, piece.name) && ok;
    ok = save(trayButton(false), folder, "TRAYBUTTON") && ok;
    ok = save(trayButton(true), folder, "TRAYBUTTONUP") && ok;
    ok = save(trayIcon(Icon::Close), folder, "TRAY_CLOSE") && ok;
    ok = save(trayIcon(Icon::Maximize), folder, "TRAY_MAXIMIZE") && ok;
    ok = save(trayIcon(Icon::Restore), folder, "TRAY_UNMAXIMIZE") && ok;
    ok = save(recordingLed(true), folder, "LED_RECORDING") && ok;
    ok = save(recordingLed(false), folder, "LED_RECORDING_GRAY") && ok;
    ok = save(facebookGlyph(), folder, "FACEBOOK16") && ok;
    return ok ? 0 : 1;
}
