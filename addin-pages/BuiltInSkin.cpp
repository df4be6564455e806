/*
 * Draws a complete skin in memory and hands it back as named files: pictures encoded as JPEG or
 * PNG, and a properties text. The larger background pieces are cut from a single painted head, so
 * they share its colours and meet at the places SoundDialogShape gives. The round buttons are
 * drawn one by one on the same face colour. Nothing is read from or written to disk here, and no
 * state is kept between calls.
 */
#include "addin-pages/BuiltInSkin.h"

#include "addin-pages/SoundDialogShape.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace tellora::built_in_skin {

using namespace sound_dialog_shape;

namespace {

// The head's face colour, and the colours the properties give.
const QColor kFace(0xd8, 0xd9, 0xda);

// The first letter of the format picks the quality: "JPEG" is saved at 92, while "PNG" gets -1,
// Qt's default setting. The buffer writes straight into bytes, so bytes has to be declared before
// it and outlive it.
QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format[0] == 'J' ? 92 : -1);
    return bytes;
}

QImage head()
{
    QImage image(kHeadSize, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so the fill must come before painting; white
    // remains wherever paintHead draws nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintHead(painter, kFace);
    return image;
}

// The square around the disc is filled with the head's face colour, because RGB32 and JPEG carry
// no transparency. The mark is centred, since 0.35 + 0.3 + 0.35 makes the whole width: at size 44
// it runs from 15.4 to 28.6.
QImage disc(int size, QColor fill, QColor mark)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(140), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QRectF(size * 0.35, size * 0.35, size * 0.3, size * 0.3));
    return image;
}

// The button face the tray pages cut their buttons from: up and down side by side.
QImage skinnedButton()
{
    // The corners outside the rounded face stay transparent, which needs an alpha channel here and
    // PNG when the picture is encoded.
    QImage image(60, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int pressed = 0; pressed < 2; ++pressed) {
        // Each state keeps to its own 30 pixel half: x runs from 0.5 to 29.5 for up and from 30.5
        // to 59.5 for down. The half pixel puts the one pixel outline exactly on a pixel column.
        const QRectF r(30 * pressed + 0.5, 0.5, 29, 23);
        p.setPen(QColor(0x4a, 0x4e, 0x51));
        p.setBrush(pressed ? QColor(0xb8, 0xbc, 0xbe) : QColor(0xf0, 0xf1, 0xf2));
        p.drawRoundedRect(r, 5, 5);
    }
    return image;
}

QImage preview()
{
    // The aspect ratio is kept, so 120 by 134 is a limit and one side may come out smaller.
    QImage image = head().scaled(120, 134, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

std::vector<Entry> entries(bool largeFonts)
{
    const QImage whole = head();
    const QColor green(0x2e, 0x9a, 0x44), red(0xe0, 0x20, 0x20), slate(0x3b, 0x45, 0x55),
        blue(0x2f, 0x62, 0xcb);
    // The tray button's up and down pictures are the same cut, so pressing it does not change the
    // picture. The names are string literals and stay valid after the vector is gone.
    return {
        { "imgShort.jpg", encode(whole.copy(kShortPlace), "JPEG") },
        { "imgLongUpper.jpg", encode(whole.copy(kLongUpperPlace), "JPEG") },
        { "imgLongMedium.png", encode(whole.copy(kLongMediumPlace), "PNG") },
        { "imgLongLower.jpg", encode(whole.copy(kLongLowerPlace), "JPEG") },
        { "TrayButtonUp.jpg", encode(whole.copy(kTrayButtonPlace), "JPEG") },
        { "TrayButtonDown.jpg", encode(whole.copy(kTrayButtonPlace), "JPEG") },
        { "btnPlay.jpg", encode(disc(44, green, Qt::white), "JPEG") },
        { "btnPausePlay.jpg", encode(disc(44, blue, Qt::white), "JPEG") },
        { "btnRecord.jpg", encode(disc(44, red.darker(200), red), "JPEG") },
        { "btnPauseRec.jpg", encode(disc(44, blue, red), "JPEG") },
        { "btnDelete.jpg", encode(disc(35, kFace, slate), "JPEG") },
        { "btnNext.jpg", encode(disc(35, green, Qt::white), "JPEG") },
        { "btnPrevious.jpg", encode(disc(35, green, Qt::white), "JPEG") },
        { "btnStop.jpg", encode(disc(35, slate, Qt::white), "JPEG") },
        { "btnClose.jpg", encode(disc(35, kFace, slate), "JPEG") },
        { "SkinnedButton.png", encode(skinnedButton(), "PNG") },
        { "Preview.png", encode(preview(), "PNG") },
        { "skin.properties",
            QByteArray(largeFonts ? "title=Tellora large fonts\r\n" : "title=Tellora\r\n")
                + QByteArray("author=Tellora\r\n"
                             "version=2.0\r\n"
                             "color.display.background=D8D9DA\r\n"
                             "color.display.foreground=000000\r\n"
                             "color.tray.background=F4F5F6\r\n"
                             "color.tray.foreground=3B4555\r\n")
                + (largeFonts ? "font.size=" + QByteArray::number(kLargeFontSize) + "\r\n" : QByteArray()) },
    };
}

} // namespace tellora::built_in_skin
