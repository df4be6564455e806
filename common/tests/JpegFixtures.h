#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

// JPEG pictures made by the tests themselves, with the EXIF orientation mark and comments that
// cameras and editors leave in them.
namespace jpeg_fixtures {

// A JPEG of image (stored as it stands) carrying an EXIF block whose only entry is the
// orientation mark, and with a comment marker holding comment when one is given.
inline QByteArray jpegWithOrientation(
    const QImage& image, quint16 orientation, const QByteArray& comment = {})
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    if (!comment.isEmpty())
        writer.setText(QStringLiteral("Comment"), QString::fromLatin1(comment));
    if (!writer.write(image))
        return {};
    // TIFF header (little endian), one IFD with one SHORT entry 0x0112, no next IFD.
    const char tiff[] = { 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
        static_cast<char>(orientation), 0, 0, 0, 0, 0, 0, 0 };
    const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    const int length = exif.size() + 2;
    QByteArray app1;
    app1 += char(0xFF);
    app1 += char(0xE1);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += exif;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Grey with a green quarter in the top-left corner, so that every turn and mirror shows.
inline QImage markedCorner(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter(&image).fillRect(0, 0, width / 4, height / 4, Qt::green);
    return image;
}

} // namespace jpeg_fixtures
