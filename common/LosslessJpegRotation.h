#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

// Turning JPEG photos a quarter without decoding them again: the DCT blocks are moved, so no
// quality is lost. What the user sees turns: a photo that carries an EXIF orientation mark gets
// its pixels in the orientation the mark asked for plus the quarter turn, and the mark becomes 1
// (upright); every other marker (EXIF, comments, colour profiles) is copied.
//
// Nothing of the photo is lost on the way, and every photo turns every way. Blocks move whole, so
// a photo whose edge that the turn brings to the top or the left holds part of a block (a size
// that is no multiple of 8 or 16 pixels there, as 3000 or 1080 pixels in blocks of 16 are) would
// lose that edge: such a photo is turned by its orientation mark instead (set, or added), which
// keeps every byte of its picture data, and so is one whose turn brings its pixels upright as
// they are stored. Whatever shows or passes on a photo honours the mark. What follows the picture
// in its file (a motion photo's video, camera previews) is kept byte for byte, and a
// multi-picture index in the photo (MPF) still finds the pictures after it. A picture whose
// arithmetic-coded data cannot be shown to reach its last row is not turned (jpeg_data_end): the
// turn would write rows made up from nothing over the photo.
namespace tellora::lossless_jpeg {

// True for names ending in ".jpg" or ".jpeg", in any case: the files that can be turned.
TELLORA_COMMON_EXPORT bool isRotatableName(const QString& path);

// The JPEG data (a picture and what follows it) turned a quarter clockwise or counter-clockwise as
// seen; empty, with the reason in error, when it cannot be turned whole.
TELLORA_COMMON_EXPORT QByteArray rotateJpegData(
    const QByteArray& jpeg, bool clockwise, QString* error = nullptr);

// Turns the JPEG file at path in place. The picture is read within the bounds of a turn
// (picture_size::kMaxTurnBytes with its coefficients) and turned in memory, what follows it is
// copied piece by piece;
// the turned photo is written to a new file beside it and renamed over it only once complete, so
// a failure leaves the photo byte for byte as it was. Answers an empty text on success, else what
// went wrong (for the user and the log).
TELLORA_COMMON_EXPORT QString rotateJpegFile(const QString& path, bool clockwise);

// Turns the file as rotateJpegFile does off the caller's thread, then calls done with its answer
// on context's thread, unless context has gone by then (the turn is completed all the same).
// Turns of one file are made in the order they were asked for; a file that does not answer (a
// share that stalls) holds up no turn of another file. A pipe, a device or a folder is refused.
TELLORA_COMMON_EXPORT void rotateJpegFileAsync(
    QObject* context, const QString& path, bool clockwise, std::function<void(const QString& error)> done);

// Waits until every turn asked for has ended; for tests.
TELLORA_COMMON_EXPORT void waitForTurns();

// What a program that ends does (on its application's aboutToQuit, by itself): the turns writing
// their photo are let end while their writing goes on, so that each photo is either turned or as
// it was, and no other starts writing meanwhile; a turn waiting on a file that does not answer,
// to read it or to write it, is not waited for (a moment at most).
TELLORA_COMMON_EXPORT void endTurnsForQuit();

// For tests: called on a turn's thread with the photo's path just before the photo is read, as a
// share that stops answering would hold the turn there.
using ReadObserver = void (*)(const QString& path);
TELLORA_COMMON_EXPORT void setReadObserver(ReadObserver observer);
// For tests: called on a turn's thread with the photo's path before each piece of its turn is
// written, as a share that stops answering mid-write would hold the turn there.
using WriteObserver = void (*)(const QString& path);
TELLORA_COMMON_EXPORT void setWriteObserver(WriteObserver observer);

} // namespace tellora::lossless_jpeg
