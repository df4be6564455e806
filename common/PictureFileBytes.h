#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tellora {

// The bytes of a picture file, for decoding: mapped from the file where the file system allows
// it, so a photo of several megabytes is decoded where it lies instead of being copied first;
// read whole otherwise. The bytes live as long as this object.
class PictureFileBytes {
public:
    // Throws EInOutError when the file cannot be opened or read, EOutOfResources when there is
    // no memory to read it.
    explicit PictureFileBytes(const QString& path);
    PictureFileBytes(const PictureFileBytes&) = delete;
    PictureFileBytes& operator=(const PictureFileBytes&) = delete;

    // A view of the mapping, or the bytes read.
    const QByteArray& bytes() const { return fBytes; }

private:
    QFile fFile;
    QByteArray fBytes;
};

} // namespace tellora
