#pragma once

#include "common/CommonExport.h"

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

// True when a picture of that size is too large to read.
inline bool tooLarge(QSize size)
{
    return static_cast<qint64>(size.width()) * size.height() > kMaxPixels;
}

// What the user reads of a picture too large to read.
TELLORA_COMMON_EXPORT QString tooLargeText(QSize size);

// Throws Exception with tooLargeText when the size is too large.
TELLORA_COMMON_EXPORT void check(QSize size);

} // namespace tellora::picture_size
