#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tellora {

// The bytes of a picture file, for decoding: read whole in one read, into a buffer the decoder
// works on where it lies. Not mapped: a photo another program shortens while we decode it would
// end the program with a bus error.
class TELLORA_COMMON_EXPORT PictureFileBytes {
public:
    // Throws EInOutError when the file cannot be opened or read, Exception when it is larger than
    // a photo may be (picture_size::kMaxFileBytes; nothing of it is read then), EOutOfResources
    // when there is no memory to read it.
    explicit PictureFileBytes(const QString& path);
    PictureFileBytes(const PictureFileBytes&) = delete;
    PictureFileBytes& operator=(const PictureFileBytes&) = delete;

    // The bytes read.
    const QByteArray& bytes() const { return fBytes; }

private:
    QFile fFile;
    QByteArray fBytes;
};

} // namespace tellora
