#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QString>

// Turning JPEG photos a quarter without decoding them again: libjpeg-turbo moves the DCT blocks,
// so no quality is lost. What the user sees turns: a photo that carries an EXIF orientation mark
// gets its pixels in the orientation the mark asked for plus the quarter turn, and the mark
// becomes 1 (upright). Partial blocks at an edge that the turn would bring to the top or left are
// trimmed (at most 15 pixels); every other marker (EXIF, comments, colour profiles) is copied.
namespace tellora::lossless_jpeg {

// True for names ending in ".jpg" or ".jpeg", in any case: the files that can be turned.
TELLORA_COMMON_EXPORT bool isRotatableName(const QString& path);

// The JPEG data turned a quarter clockwise or counter-clockwise as seen; empty, with the reason
// in error, when libjpeg-turbo cannot read or turn it.
TELLORA_COMMON_EXPORT QByteArray rotateJpegData(
    const QByteArray& jpeg, bool clockwise, QString* error = nullptr);

// Turns the JPEG file at path in place. The turned picture is written to a new file beside it and
// renamed over it only once complete, so a failure leaves the photo byte for byte as it was.
// Answers an empty text on success, else what went wrong (for the user and the log).
TELLORA_COMMON_EXPORT QString rotateJpegFile(const QString& path, bool clockwise);

} // namespace tellora::lossless_jpeg
