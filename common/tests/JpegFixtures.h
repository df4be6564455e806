#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <vector>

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

// A small JPEG whose frame header claims width x height pixels: a few hundred bytes, the picture
// data of 16 x 16 pixels, as a hostile sender makes one. Empty when Qt writes no frame header.
inline QByteArray jpegClaiming(int width, int height)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "jpeg").write(markedCorner(16, 16)))
        return {};
    // The frame header (baseline or progressive): marker, length, precision, height, width.
    for (qsizetype at = 2; at + 9 <= jpeg.size(); ++at) {
        if (uchar(jpeg[at]) == 0xFF && (uchar(jpeg[at + 1]) == 0xC0 || uchar(jpeg[at + 1]) == 0xC2)) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    return {};
}

// A small PNG whose header claims width x height pixels (its checksum made to match).
inline QByteArray pngClaiming(int width, int height)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(markedCorner(16, 16)) || png.size() < 33)
        return {};
    // Signature (8), then the IHDR chunk: length (4), type (4), width and height (4 each), ...
    const auto put32 = [&png](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(value >> (24 - 8 * i));
    };
    put32(16, quint32(width));
    put32(20, quint32(height));
    // The chunk's CRC-32 covers its type and data (17 bytes from offset 12).
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 12; i < 29; ++i) {
        crc ^= uchar(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    return png;
}

// Pictures whose headers claim more pixels than photos have, by file name: 65,500 x 65,500 as a
// JPEG and as a PNG, and a JPEG just past the limit (11,000 x 11,000).
struct ClaimedPicture {
    const char* name;
    QByteArray bytes;
};
inline std::vector<ClaimedPicture> picturesLargerThanPhotos()
{
    return {
        { "claims.jpg", jpegClaiming(65500, 65500) },
        { "just-over.jpg", jpegClaiming(11000, 11000) },
        { "claims.png", pngClaiming(65500, 65500) },
    };
}

} // namespace jpeg_fixtures
