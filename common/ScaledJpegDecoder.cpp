#include "common/ScaledJpegDecoder.h"

#include "common/Exception.h"
#include "common/JpegDecompression.h"
#include "common/PictureSizeLimit.h"

#include <QTransform>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tellora::scaled_jpeg {

namespace {

quint16 read16(const uchar* p, bool little)
{
    return little ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
}

quint32 read32(const uchar* p, bool little)
{
    return little ? quint32(p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24))
                  : quint32((quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// The offset of the orientation entry's value within a TIFF block (first IFD), -1 when there is
// none.
qsizetype orientationInTiff(const uchar* tiff, qsizetype length, bool& little)
{
    if (length < 8)
        return -1;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return -1;
    if (read16(tiff + 2, little) != 42)
        return -1;
    const quint32 ifd = read32(tiff + 4, little);
    if (ifd > quint32(length) - 2 || ifd < 8)
        return -1;
    const int entries = read16(tiff + ifd, little);
    for (int i = 0; i < entries; ++i) {
        const quint64 at = quint64(ifd) + 2 + quint64(i) * 12;
        if (at + 12 > quint64(length))
            return -1;
        const uchar* entry = tiff + at;
        if (read16(entry, little) == 0x0112 && read16(entry + 2, little) == 3)
            return qsizetype(at + 8);
    }
    return -1;
}

bool isExif(const uchar* segment, qsizetype length)
{
    return length > 6 && std::memcmp(segment, "Exif\0\0", 6) == 0;
}

} // namespace

bool isJpeg(const QByteArray& data)
{
    return data.size() > 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF;
}

qsizetype exifOrientationOffset(const QByteArray& data, bool* littleEndian)
{
    if (!isJpeg(data))
        return -1;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype at = 2;
    // Walk the markers before the picture data; EXIF lives in an APP1 segment.
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF)
            return -1;
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // picture data or end: no more headers
            return -1;
        const int length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (length < 2 || at + 2 + length > size)
            return -1;
        const uchar* segment = bytes + at + 4;
        const int segmentLength = length - 2;
        if (marker == 0xE1 && isExif(segment, segmentLength)) {
            const qsizetype inSegment = exifOrientationOffsetInSegment(segment, segmentLength, littleEndian);
            return inSegment < 0 ? -1 : at + 4 + inSegment;
        }
        at += 2 + length;
    }
    return -1;
}

qsizetype exifOrientationOffsetInSegment(const uchar* segment, qsizetype length, bool* littleEndian)
{
    if (!isExif(segment, length))
        return -1;
    bool little = false;
    const qsizetype inTiff = orientationInTiff(segment + 6, length - 6, little);
    if (inTiff < 0)
        return -1;
    if (littleEndian)
        *littleEndian = little;
    return 6 + inTiff;
}

int exifOrientation(const QByteArray& data)
{
    bool little = false;
    const qsizetype at = exifOrientationOffset(data, &little);
    if (at < 0)
        return 1;
    const int value = read16(reinterpret_cast<const uchar*>(data.constData()) + at, little);
    return value >= 1 && value <= 8 ? value : 1;
}

QImage orient(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5: // transposed: flipped top to bottom, then turned a quarter clockwise
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7: // transversed: mirrored left to right, then turned a quarter clockwise
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

namespace {

// What the header of a JPEG tells.
struct JpegHeader {
    QSize size; // in its stored axes
    bool cmyk = false;
};

// Plain C state only here: libjpeg leaves by longjmp.
bool readHeader(decompression::Read* read, const QByteArray& data, JpegHeader* header)
{
    decompression::prepare(read);
    if (setjmp(read->jump)) {
        jpeg_destroy_decompress(&read->source);
        return false;
    }
    decompression::open(read, data);
    header->size = QSize(int(read->source.image_width), int(read->source.image_height));
    header->cmyk = read->source.jpeg_color_space == JCS_CMYK || read->source.jpeg_color_space == JCS_YCCK;
    jpeg_destroy_decompress(&read->source);
    return true;
}

std::optional<JpegHeader> headerOf(const QByteArray& data)
{
    auto read = std::make_unique<decompression::Read>();
    JpegHeader header;
    if (!readHeader(read.get(), data, &header))
        return std::nullopt;
    return header;
}

// What the whole read makes, held by the caller: libjpeg leaves readWhole by longjmp, past no
// destructor.
struct WholeResult {
    QImage image;
    std::vector<JSAMPROW> rows;
};

// The picture at the reduced scale that covers cover (the full size when cover is empty), each
// pixel B, G, R, 0xFF as Format_RGB32 holds it on little-endian machines. Plain C state only
// here: libjpeg leaves by longjmp.
bool readWhole(decompression::Read* read, const QByteArray& data, QSize cover, WholeResult* made)
{
    decompression::prepare(read);
    if (setjmp(read->jump)) {
        jpeg_destroy_decompress(&read->source);
        return false;
    }
    decompression::open(read, data);
    read->source.out_color_space = JCS_EXT_BGRA;
    if (cover.isEmpty())
        jpeg_calc_output_dimensions(&read->source);
    else
        decompression::chooseScale(read->source, cover);
    const int width = int(read->source.output_width);
    const int height = int(read->source.output_height);
    made->image = QImage(width, height, QImage::Format_RGB32);
    if (made->image.isNull()) {
        jpeg_destroy_decompress(&read->source);
        throw std::bad_alloc();
    }
    made->rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        made->rows[size_t(y)] = made->image.scanLine(y);
    jpeg_start_decompress(&read->source);
    while (read->source.output_scanline < read->source.output_height) {
        const JDIMENSION line = read->source.output_scanline;
        if (jpeg_read_scanlines(&read->source, made->rows.data() + line, read->source.output_height - line)
            == 0)
            break;
    }
    jpeg_abort_decompress(&read->source);
    jpeg_destroy_decompress(&read->source);
    return true;
}

} // namespace

std::optional<QSize> size(const QByteArray& data, bool autoRotate)
{
    const auto header = headerOf(data);
    if (!header)
        return std::nullopt;
    QSize size = header->size;
    if (autoRotate && turnsSideways(exifOrientation(data)))
        size.transpose();
    return size;
}

std::optional<QImage> decode(
    const QByteArray& data, QSize cover, bool autoRotate, const jpeg_layout::Layout* layout)
{
    const auto header = headerOf(data);
    if (!header)
        return std::nullopt;
    picture_size::check(header->size);
    if (layout)
        picture_size::checkJpeg(*layout, data.size(), picture_size::JpegRead::Decode);
    else
        picture_size::checkJpeg(data, picture_size::JpegRead::Decode);
    if (header->cmyk)
        return std::nullopt;
    const int orientation = autoRotate ? exifOrientation(data) : 1;
    // The wanted size in the stored picture's axes.
    if (turnsSideways(orientation))
        cover.transpose();
    // Eighths, not only halves: a 4000 x 3000 photo shown in 1280 x 1024 is decoded at 3/8
    // (1500 x 1125), half the pixels of 1/2, and scaled down from fewer.
    auto read = std::make_unique<decompression::Read>();
    WholeResult made;
    if (!readWhole(read.get(), data, cover, &made)) {
        // The decoder's own count of scans stopped it: no other reader is to try again.
        if (read->tooManyScans)
            throw Exception(QString::fromLatin1(decompression::kTooManyScans));
        return std::nullopt;
    }
    made.rows.clear();
    return orient(made.image, orientation);
}

} // namespace tellora::scaled_jpeg
