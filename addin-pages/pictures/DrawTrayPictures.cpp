// Draws the pictures of the recorder window's tray that the library reads from its resources: the
// frame pieces, the tray buttons under the head, the tray's title-bar icons, the two-colour icons
// of the head and the menu page and the recording page's lamps; with a second folder also the menu
// page's teaser picture, which the window reads from the installation's images folder. Run by the
// build; the pictures are ours, drawn here.
//   addin_pages_picture_maker <output folder> [<images folder>]
//
// The frame is drawn once whole, as it stands around a tray of the head's size (the rounded
// rectangle from 32, 30 to 362, 404), and cut into the pieces the window places: its straight
// parts have the same cross-section along their length, so the window may stretch them.
#include "addin-pages/SoundDialogShape.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>
#include <vector>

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

// The colour every two-colour icon is drawn in; the window recolours it to its skin.
const QColor kIconColour(0x69, 0x6a, 0x67);

// A two-colour icon: white is its transparent colour, and nothing is smoothed, so that every
// pixel is one of the two.
QImage icon(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kIconColour, 1));
    p.setBrush(Qt::NoBrush);
    draw(p);
    return image;
}

void iconText(QPainter& p, const QRect& place, const QString& text, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.drawText(place, Qt::AlignCenter, text);
}

struct NamedIcon {
    const char* name;
    QImage picture;
};

// The icons of the head's buttons (24 x 19) and of the menu page's entries (23 x 18).
std::vector<NamedIcon> icons()
{
    return {
        { "EMAIL",
            icon(23, 18,
                [](QPainter& p) {
                    p.drawRect(2, 3, 18, 11);
                    p.drawLine(3, 4, 11, 10);
                    p.drawLine(19, 4, 11, 10);
                }) },
        { "FACEBOOK16",
            icon(23, 18,
                [](QPainter& p) {
                    p.setBrush(kIconColour);
                    p.drawRect(4, 0, 15, 17);
                    p.setPen(QPen(Qt::white, 1));
                    p.setBrush(Qt::white);
                    p.drawRect(12, 5, 2, 12);
                    p.drawRect(10, 8, 7, 1);
                    p.drawRect(13, 3, 4, 1);
                }) },
        { "TRANSCRIPT",
            icon(23, 18,
                [](QPainter& p) {
                    p.drawRect(2, 1, 18, 11);
                    p.drawLine(6, 12, 4, 16);
                    p.drawLine(4, 16, 10, 12);
                    for (int y : { 4, 7, 10 })
                        p.drawLine(5, y, y == 10 ? 12 : 17, y);
                }) },
        { "EXPORT",
            icon(23, 18,
                [](QPainter& p) {
                    p.setBrush(kIconColour);
                    p.drawRect(2, 3, 7, 2);
                    p.drawRect(2, 5, 18, 10);
                }) },
        { "OPTIONS",
            icon(23, 18,
                [](QPainter& p) {
                    // Three sliders, each with its knob elsewhere.
                    const int knobs[] = { 14, 6, 11 };
                    for (int i = 0; i < 3; ++i) {
                        const int y = 3 + 5 * i;
                        p.drawLine(2, y, 20, y);
                        p.setBrush(kIconColour);
                        p.drawRect(knobs[i] - 1, y - 2, 3, 4);
                        p.setBrush(Qt::NoBrush);
                    }
                }) },
        { "BTN_HELP",
            icon(23, 18,
                [](QPainter& p) {
                    p.drawEllipse(3, 0, 16, 16);
                    iconText(p, QRect(3, 0, 17, 17), QStringLiteral("?"), 12);
                }) },
        { "CHECK_UPDATE",
            icon(23, 18,
                [](QPainter& p) {
                    // A round arrow.
                    p.setPen(QPen(kIconColour, 2));
                    p.drawArc(QRect(4, 2, 14, 14), 100 * 16, 280 * 16);
                    p.setPen(QPen(kIconColour, 1));
                    p.setBrush(kIconColour);
                    p.drawPolygon(QPolygon({ QPoint(11, 0), QPoint(16, 3), QPoint(11, 6) }));
                }) },
        { "HOME",
            icon(23, 18,
                [](QPainter& p) {
                    p.drawLine(3, 8, 11, 1);
                    p.drawLine(11, 1, 19, 8);
                    p.drawRect(5, 8, 12, 8);
                    p.setBrush(kIconColour);
                    p.drawRect(9, 11, 3, 5);
                }) },
        // The bar left of the head's title.
        { "TEXTMARKER",
            icon(3, 24,
                [](QPainter& p) {
                    p.setBrush(kIconColour);
                    p.drawRect(0, 0, 2, 23);
                }) },
    };
}

// The picture under the menu page's entries: a dark band with the program's name and a promise.
QImage teaser()
{
    QImage image(799, 136, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 799, 0);
    band.setColorAt(0, QColor(0x4a, 0x4e, 0x51));
    band.setColorAt(1, QColor(0x8a, 0x90, 0x94));
    p.fillRect(image.rect(), band);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe9, 0xd3, 0x17));
    p.drawEllipse(QRectF(28, 28, 80, 80));
    p.setBrush(QColor(0x4a, 0x4e, 0x51));
    p.drawRoundedRect(QRectF(58, 42, 20, 36), 10, 10);
    p.drawRect(QRectF(66, 80, 4, 12));
    p.drawRect(QRectF(56, 90, 24, 4));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(136, 20, 640, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tellora"));
    font.setPixelSize(20);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(138, 76, 640, 36), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Say it instead of typing it: record, listen, pass it on."));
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
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: addin_pages_picture_maker <output folder> [<images folder>]\n");
        return 2;
    }
    // Texts need the font database, which needs an application; no screen is involved.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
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
    for (const NamedIcon& named : icons())
        ok = save(named.picture, folder, named.name) && ok;
    if (argc == 3) {
        const QString images = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(images);
        ok = save(teaser(), images, "Teaser-MenuPage") && ok;
    }
    return ok ? 0 : 1;
}
