#pragma once

#include "common/CommonExport.h"
#include "common/JpegLayout.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

// JPEG pictures read through libjpeg-turbo: at the smallest of its reduced scales (1/8, 2/8, ...
// 7/8 of each side) that still covers a wanted size, and turned upright by the EXIF orientation
// mark.
namespace tellora::scaled_jpeg {

TELLORA_COMMON_EXPORT bool isJpeg(const QByteArray& data);

// The EXIF orientation (1-8) of a JPEG, 1 when it carries none or an unreadable one.
TELLORA_COMMON_EXPORT int exifOrientation(const QByteArray& data);

// Where the orientation entry's value (a 16-bit number in the block's byte order) lies in data:
// its offset, and in littleEndian the byte order; -1 when the JPEG carries no orientation entry.
TELLORA_COMMON_EXPORT qsizetype exifOrientationOffset(const QByteArray& data, bool* littleEndian);
// The same within the content of one APP1 segment (from its "Exif" signature on); -1 when it is
// no EXIF block or holds no orientation entry.
TELLORA_COMMON_EXPORT qsizetype exifOrientationOffsetInSegment(
    const uchar* segment, qsizetype length, bool* littleEndian);

// Whether an EXIF orientation turns the picture a quarter (its width becomes its height).
inline bool turnsSideways(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The picture turned as the orientation mark asks for it to be viewed.
TELLORA_COMMON_EXPORT QImage orient(const QImage& image, int orientation);

// Width and height from the JPEG header, turned by the orientation mark when autoRotate;
// nullopt when libjpeg-turbo cannot read the header.
TELLORA_COMMON_EXPORT std::optional<QSize> size(const QByteArray& data, bool autoRotate);

// Decodes data at the smallest scale whose upright picture still covers cover in both sides
// (the full size when cover is empty), turned upright when autoRotate. nullopt when
// libjpeg-turbo cannot decode it (a CMYK picture, damaged data): the caller reads it otherwise.
// Throws Exception for a picture larger than photos are (picture_size::check) or one whose
// reading would cost more than a photo does (picture_size::checkJpeg), before any of it is
// decoded, and std::bad_alloc when there is no memory for the picture.
// layout, when given, is data's own (jpeg_layout::read), so that it is not walked again.
TELLORA_COMMON_EXPORT std::optional<QImage> decode(
    const QByteArray& data, QSize cover, bool autoRotate, const jpeg_layout::Layout* layout = nullptr);

// Decodes data straight into a picture of fitted's size (upright when autoRotate; no larger than
// the picture): read at the reduced scale decode() would choose for it, a band of rows at a time,
// each pixel the average of the area it covers. The picture at the reduced scale is never held
// whole. nullopt for what is not read in rows (a progressive picture, CMYK, damaged data): the
// caller decodes it whole. The caller checks the picture's size and cost (as decode() does)
// first. averaged, when given, tells whether the reduced scale was not fitted's size already.
TELLORA_COMMON_EXPORT std::optional<QImage> decodeFitted(
    const QByteArray& data, QSize fitted, bool autoRotate, bool* averaged = nullptr);

} // namespace tellora::scaled_jpeg
