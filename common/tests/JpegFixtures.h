#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <array>
#include <cmath>
#include <vector>

// JPEG pictures made by the tests themselves, with the EXIF orientation mark and comments that
// cameras and editors leave in them.
namespace jpeg_fixtures {

// jpeg with an EXIF block whose only entry is the orientation mark put right after its start.
inline QByteArray markedWith(const QByteArray& jpeg, quint16 orientation)
{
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

// A smooth picture with some detail, like a photo: gradients and soft discs.
inline QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height));
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv(i * 30, 160, 220));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(
            QPointF(width * (i % 4 + 0.5) / 4, height * (i / 4 + 0.5) / 3), width / 10.0, height / 8.0);
    }
    return image;
}

// How close b is to a: their peak signal-to-noise ratio in dB (99 for equal pictures).
inline double psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q) })
                sum += d * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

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
    return markedWith(jpeg, orientation);
}

// Grey with a green quarter in the top-left corner, so that every turn and mirror shows.
inline QImage markedCorner(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter(&image).fillRect(0, 0, width / 4, height / 4, Qt::green);
    return image;
}

// The picture of the file at path as Qt's own reader shows it: turned by its orientation mark
// (what any viewer shows), or as stored (what a program that ignores the mark shows).
inline QImage readPicture(const QString& path, bool byItsMark = true)
{
    QImageReader reader(path);
    reader.setAutoTransform(byItsMark);
    return reader.read();
}

// Which corners of the picture (top left, top right, bottom right, bottom left) are
// markedCorner's green, looking 5 pixels in from each.
inline std::array<bool, 4> greenCorners(const QImage& image)
{
    const auto green = [&image](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.green() > 180 && c.red() < 90 && c.blue() < 90;
    };
    const int r = image.width() - 6, b = image.height() - 6;
    return { green(5, 5), green(r, 5), green(r, b), green(5, b) };
}

// The picture as Qt writes a JPEG: baseline, or progressive in the ten scans of libjpeg's simple
// progression; the colour at half resolution (4:2:0) either way.
inline QByteArray jpegOf(const QImage& image, bool progressive = false)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return {};
    return jpeg;
}

// Where the first marker of this code starts among the segments before the picture data; -1
// when there is none.
inline qsizetype headerMarker(const QByteArray& jpeg, uchar code)
{
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        if (uchar(jpeg[at]) != 0xFF)
            return -1;
        if (uchar(jpeg[at + 1]) == code)
            return at;
        if (uchar(jpeg[at + 1]) == 0xDA)
            return -1;
        at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
    }
    return -1;
}

// Where the frame header (baseline or progressive) starts; -1 when there is none.
inline qsizetype frameHeader(const QByteArray& jpeg)
{
    const qsizetype baseline = headerMarker(jpeg, 0xC0);
    return baseline >= 0 ? baseline : headerMarker(jpeg, 0xC2);
}

// jpeg with its frame header claiming width x height pixels, its picture data left as it was;
// empty when it has no frame header.
inline QByteArray claimingSize(QByteArray jpeg, int width, int height)
{
    const qsizetype at = frameHeader(jpeg);
    if (at < 0)
        return {};
    // Marker, length, precision, height, width.
    jpeg[at + 5] = char(height >> 8);
    jpeg[at + 6] = char(height & 0xFF);
    jpeg[at + 7] = char(width >> 8);
    jpeg[at + 8] = char(width & 0xFF);
    return jpeg;
}

// A small JPEG whose frame header claims width x height pixels: a few hundred bytes, the picture
// data of 16 x 16 pixels, as a hostile sender makes one. Empty when Qt writes no frame header.
inline QByteArray jpegClaiming(int width, int height, bool progressive = false)
{
    return claimingSize(jpegOf(markedCorner(16, 16), progressive), width, height);
}

// jpeg with its last scan, header and data, repeated until it has scans scans in all (its own
// count given in has).
inline QByteArray withScans(const QByteArray& jpeg, int has, int scans)
{
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (last < 0 || end < last)
        return {};
    const QByteArray scan = jpeg.mid(last, end - last);
    QByteArray more;
    for (int i = has; i < scans; ++i)
        more += scan;
    return jpeg.left(end) + more + jpeg.mid(end);
}

// jpeg with one more scan before its end: the header of its last scan and bytes of coded data
// (zeros), as much as a claimed size needs to be believed.
inline QByteArray withCodedData(const QByteArray& jpeg, qsizetype bytes)
{
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (last < 0 || end < last)
        return {};
    const int length = (uchar(jpeg[last + 2]) << 8) | uchar(jpeg[last + 3]);
    return jpeg.left(end) + jpeg.mid(last, 2 + length) + QByteArray(bytes, '\0') + jpeg.mid(end);
}

// jpeg with its frame marked as arithmetic-coded, its picture data left as it was: libjpeg-turbo
// reads the bytes as arithmetic-coded data and finds no fault in them.
inline QByteArray arithmeticCoded(QByteArray jpeg)
{
    const qsizetype at = frameHeader(jpeg);
    if (at < 0)
        return {};
    jpeg[at + 1] = uchar(jpeg[at + 1]) == 0xC2 ? char(0xCA) : char(0xC9);
    return jpeg;
}

// jpeg with its first component sampled at horizontal x vertical, its picture data left as it was.
inline QByteArray withSampling(QByteArray jpeg, int horizontal, int vertical)
{
    const qsizetype at = frameHeader(jpeg);
    if (at < 0)
        return {};
    // Marker, length, precision, height, width, count, then the first component's id and sampling.
    jpeg[at + 11] = char((horizontal << 4) | vertical);
    return jpeg;
}

// A baseline JPEG whose first scan carries only its first component: a sequential picture coded
// in several scans, which a decoder holds whole as it holds a progressive one.
inline QByteArray firstScanOfOneComponent(const QByteArray& baseline)
{
    const qsizetype at = headerMarker(baseline, 0xDA);
    if (at < 0)
        return {};
    const int count = uchar(baseline[at + 4]);
    const qsizetype rest = at + 5 + 2 * count; // spectral selection and approximation follow
    QByteArray header = baseline.mid(at, 2);
    header += char(0);
    header += char(8);
    header += char(1);
    header += baseline.mid(at + 5, 2);
    header += baseline.mid(rest, 3);
    return baseline.left(at) + header + baseline.mid(rest + 3);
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

// JPEGs whose reading would cost more than any photo, though their headers claim fewer pixels
// than photos have, by file name, with a word of what the user is told.
struct CostlyPicture {
    const char* name;
    QByteArray bytes;
    const char* says;
};
inline std::vector<CostlyPicture> jpegsCostingMoreThanPhotos()
{
    const QByteArray progressive = jpegOf(markedCorner(16, 16), true);
    return {
        // A few hundred bytes claiming 10,950 x 10,950 pixels: every coefficient of the picture,
        // 360 MB, would be held at any scale it is shown at.
        { "progressive-claims-10950.jpg", claimingSize(progressive, 10950, 10950), "too large" },
        // Coefficients within the bound, but a few hundred bytes cannot code 375,000 blocks.
        { "progressive-claims-4000.jpg", claimingSize(progressive, 4000, 4000), "too short" },
        // Data enough for a bit a block, and the coefficients of 10,000 x 10,000 pixels: 300 MB.
        { "progressive-coded-10000.jpg", withCodedData(claimingSize(progressive, 10000, 10000), 300 << 10),
            "too large" },
        // A sampling (3 x 1) libjpeg-turbo's own reader takes but cannot name: read by Qt's.
        { "progressive-3x1-claims-10950.jpg", withSampling(claimingSize(progressive, 10950, 10950), 3, 1),
            "too large" },
        // 600 scans, each walking the whole picture.
        { "scans-600.jpg", withScans(progressive, 10, 600), "scans" },
        { "sequential-scans-4000.jpg",
            claimingSize(firstScanOfOneComponent(jpegOf(markedCorner(16, 16))), 4000, 4000), "too short" },
    };
}

} // namespace jpeg_fixtures
