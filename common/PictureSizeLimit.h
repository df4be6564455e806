#pragma once

#include "common/CommonExport.h"
#include "common/JpegLayout.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// How large a photo the suite reads. A picture's header states its size in a few bytes: a JPEG of
// 288 bytes can claim 65,500 x 65,500 pixels, whose decoding takes gigabytes and seconds while the
// decoder makes up what the data never held. Every reader of photos (the viewer and its
// thumbnails, the photo frame, the shrinker, the lossless turn) checks the stated size against
// this limit before it decodes anything.
namespace tellora::picture_size {

// The largest camera photos have about 100 megapixels (11,648 x 8,736): a little more than that.
inline constexpr qint64 kMaxPixels = 120'000'000;

// The largest file a photo may be: a picture of kMaxPixels stored without compression in four
// channels of 16 bits (960 MB), and room for the metadata and previews cameras add. A larger file
// is refused before a byte of it is read.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// True when a picture of that size is too large to read.
inline bool tooLarge(QSize size)
{
    return static_cast<qint64>(size.width()) * size.height() > kMaxPixels;
}

// What the user reads of a picture too large to read.
TELLORA_COMMON_EXPORT QString tooLargeText(QSize size);

// Throws Exception with tooLargeText when the size is too large.
TELLORA_COMMON_EXPORT void check(QSize size);

// A JPEG coded in several scans (progressive) keeps every coefficient of the whole picture while
// it is read, at whatever scale it is shown: 6 bytes a pixel in full colour, 720 MB at the pixel
// limit. The most a read of such a picture may hold, so that a program showing it stays within
// 300 MB: every progressive picture of up to 67 megapixels with its colour at half resolution (as
// cameras and editors store it), of up to 33 megapixels with its colour at full resolution.
inline constexpr qint64 kMaxCoefficientBytes = qint64(192) << 20;
// Each scan walks every block of the components it covers, and a scan takes a dozen bytes: the
// most scans a JPEG may have, ten times what encoders write. Counted before any decoder runs, Qt's
// reader included; libjpeg-turbo's own limit (500) stays on behind it.
inline constexpr int kMaxScans = 100;

// How a JPEG is read: decoded for showing or shrinking, or turned without decoding. A turn holds
// every coefficient of any JPEG, however many scans it has, and the bytes of the picture it turns
// (the turned copy is written out as it is made): together at most kMaxTurnBytes, so that a
// program turning a photo stays well within 300 MB. That turns every photo of up to 60
// megapixels with its colour at half resolution, of up to 30 with its colour at full resolution.
enum class JpegRead { Decode, Turn };
inline constexpr qint64 kMaxTurnBytes = qint64(192) << 20;

// Arithmetic coding can give a block much less than a bit: a picture of a few flat areas takes
// about one byte for 150 blocks. The most blocks a byte of arithmetic-coded data may stand for,
// six times that; past it the data ends long before the blocks it claims, and the decoder would
// make up the rest without a word.
inline constexpr qint64 kMaxArithmeticBlocksPerByte = 1024;

// Throws Exception, before anything is decoded, when the JPEG data would cost more than a photo
// does: more than kMaxScans scans; for a decode that holds every coefficient (a picture coded in
// several scans), more than kMaxCoefficientBytes of them; for a turn, more than kMaxTurnBytes of
// coefficients and data together; for both, coded data too short for the blocks of the picture
// (Huffman coding gives each block one bit at least, arithmetic coding one byte to
// kMaxArithmeticBlocksPerByte blocks): a few hundred bytes claiming a hundred megapixels. Data
// that is no JPEG, or whose layout no decoder takes, passes: the decoder refuses it itself.
TELLORA_COMMON_EXPORT void checkJpeg(const QByteArray& data, JpegRead read);
// The same for data whose layout was read already (jpeg_layout::read): dataBytes is its size.
TELLORA_COMMON_EXPORT void checkJpeg(const jpeg_layout::Layout& layout, qint64 dataBytes, JpegRead read);

} // namespace tellora::picture_size
