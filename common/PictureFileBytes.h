#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

namespace tellora {

// The bytes of a picture file, for decoding: read whole, into a buffer the decoder works on where
// it lies. Not mapped: a photo another program shortens while we decode it would end the program
// with a bus error.
//
// The file is read in pieces of kChunkBytes, and whoever waits for the picture may stop the read
// between two pieces: a large file on a slow disk (a network share, a USB stick) holds a closing
// window for one piece at most, never for the whole file.
class TELLORA_COMMON_EXPORT PictureFileBytes {
public:
    // Asked before each piece; answers true once the picture is not wanted any more.
    using StopRequested = std::function<bool()>;
    static constexpr qint64 kChunkBytes = qint64(8) << 20;

    // Throws EInOutError when the file cannot be opened or read, Exception when it is larger than
    // a photo may be (picture_size::kMaxFileBytes; nothing of it is read then), EOutOfResources
    // when there is no memory to read it, PictureReadStopped when stopRequested answered true
    // before the file was read whole (what was read is given back).
    explicit PictureFileBytes(const QString& path, const StopRequested& stopRequested = {});
    PictureFileBytes(const PictureFileBytes&) = delete;
    PictureFileBytes& operator=(const PictureFileBytes&) = delete;

    // The bytes read.
    const QByteArray& bytes() const { return fBytes; }

private:
    QFile fFile;
    QByteArray fBytes;
};

} // namespace tellora
