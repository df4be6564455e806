#pragma once

#include "common/CommonExport.h"
#include "common/JpegLayout.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>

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

    // How much of the file is read: all of it, or only the picture of a JPEG file, up to the
    // end-of-image marker after its last scan (what a camera or an editor appends after it, a
    // motion photo's video or previews, stays unread; other files are read whole).
    enum class Extent { WholeFile, Picture };

    // Throws EInOutError when the file cannot be opened or read, Exception when it is larger than
    // a photo may be (picture_size::kMaxFileBytes; nothing of it is read then) or what is read
    // would be more than most bytes, EOutOfResources when there is no memory to read it,
    // PictureReadStopped when stopRequested answered true before the file was read whole (what
    // was read is given back).
    explicit PictureFileBytes(const QString& path, const StopRequested& stopRequested = {},
        Extent extent = Extent::WholeFile, qint64 most = -1);
    PictureFileBytes(const PictureFileBytes&) = delete;
    PictureFileBytes& operator=(const PictureFileBytes&) = delete;

    // The bytes read.
    const QByteArray& bytes() const { return fBytes; }
    // Where the picture ends in the file when only the picture was read; -1 when the whole file
    // was read.
    qint64 pictureEnd() const { return fPictureEnd; }
    // The file, still open, positioned at pictureEnd when only the picture was read.
    QFile& file() { return fFile; }
    // The layout of the JPEG picture read, when the read walked it to find the picture's end.
    const std::optional<jpeg_layout::Layout>& layout() const { return fLayout; }

private:
    QFile fFile;
    QByteArray fBytes;
    qint64 fPictureEnd = -1;
    std::optional<jpeg_layout::Layout> fLayout;
};

} // namespace tellora
