// Draws the built-in skin archive that every installation carries: every picture the skin
// loader reads, its properties (version 2) and the preview the skin gallery shows. Run by the
// build; the pictures are ours, drawn here.
//   addin_pages_skin_maker <archive path>
#include "addin-pages/SoundDialogShape.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <memory>
#include <zip.h>

using namespace tellora::sound_dialog_shape;

namespace {

// The head's face colour, and the colours the properties give.
const QColor kFace(0xd8, 0xd9, 0xda);

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format[0] == 'J' ? 92 : -1);
    return bytes;
}

QImage head(int height)
{
    QImage image(362, 404, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintHead(painter, kFace);
    painter.end();
    return image.copy(0, 0, 362, height);
}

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
    QImage image(60, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int pressed = 0; pressed < 2; ++pressed) {
        const QRectF r(30 * pressed + 0.5, 0.5, 29, 23);
        p.setPen(QColor(0x4a, 0x4e, 0x51));
        p.setBrush(pressed ? QColor(0xb8, 0xbc, 0xbe) : QColor(0xf0, 0xf1, 0xf2));
        p.drawRoundedRect(r, 5, 5);
    }
    return image;
}

QImage preview()
{
    QImage image = head(404).scaled(120, 134, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool add(zip_t* archive, const char* name, const QByteArray& data)
{
    // libzip reads the data when the archive is closed: it keeps its own copy.
    void* copy = std::malloc(size_t(data.size()));
    if (!copy)
        return false;
    std::memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
    if (!source)
        return false;
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: addin_pages_skin_maker <archive path>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QImage whole = head(404);
    const QColor green(0x2e, 0x9a, 0x44), red(0xe0, 0x20, 0x20), slate(0x3b, 0x45, 0x55),
        blue(0x2f, 0x62, 0xcb);
    const struct {
        const char* name;
        QByteArray data;
    } entries[] = {
        { "imgShort.jpg", encode(head(354), "JPEG") },
        { "imgLongUpper.jpg", encode(whole.copy(0, 166, 362, 190), "JPEG") },
        { "imgLongMedium.png", encode(whole.copy(0, 356, 362, 1), "PNG") },
        { "imgLongLower.jpg", encode(whole.copy(0, 174, 362, 230), "JPEG") },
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
            QByteArray("title=Tellora\r\n"
                       "author=Tellora\r\n"
                       "version=2.0\r\n"
                       "color.display.background=D8D9DA\r\n"
                       "color.display.foreground=000000\r\n"
                       "color.tray.background=F4F5F6\r\n"
                       "color.tray.foreground=3B4555\r\n") },
    };
    bool ok = true;
    for (const auto& entry : entries)
        ok = !entry.data.isEmpty() && add(archive, entry.name, entry.data) && ok;
    if (!ok || zip_close(archive) != 0) {
        if (ok)
            zip_discard(archive);
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        QFile::remove(path);
        return 1;
    }
    return 0;
}
