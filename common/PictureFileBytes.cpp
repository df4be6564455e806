#include "common/PictureFileBytes.h"

#include "common/EInOutError.h"
#include "common/EOutOfResources.h"
#include "common/Exception.h"
#include "common/JpegLayout.h"
#include "common/PictureReadStopped.h"
#include "common/PictureSizeLimit.h"
#include "common/Translation.h"

#include <algorithm>
#include <new>

namespace tellora {

namespace {

Exception tooLarge(const QString& path, qint64 bytes)
{
    return Exception(translate("The file %1 is too large to be a photo: %2 MB").arg(path).arg(bytes >> 20));
}

Exception pictureTooLarge(const QString& path, qint64 most)
{
    return Exception(translate("The picture in %1 is too large: more than %2 MB").arg(path).arg(most >> 20));
}

// Past the length the file had when opened (a pipe, or a photo still being written), the file is
// read in pieces this small into a buffer of the stack: a read that finds the end at once asks
// the allocator for nothing.
constexpr qint64 kProbeBytes = 64 << 10;

bool startsAJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

// The layout of the JPEG picture read so far once it has reached its end, nullopt before. Only when
// the bytes just read hold an end-of-image marker's two bytes is the data walked again.
std::optional<jpeg_layout::Layout> wholePictureSoFar(const QByteArray& bytes, qsizetype newFrom)
{
    if (!startsAJpeg(bytes)
        || bytes.indexOf(QByteArrayView("\xFF\xD9", 2), std::max<qsizetype>(newFrom - 1, 0)) < 0)
        return std::nullopt;
    auto layout = jpeg_layout::read(bytes);
    if (!layout || layout->end < 0)
        return std::nullopt;
    return layout;
}

} // namespace

PictureFileBytes::PictureFileBytes(
    const QString& path, const StopRequested& stopRequested, Extent extent, qint64 most)
    : fFile(path)
{
    if (!fFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EInOutError(translate("Cannot read the picture %1: %2").arg(path, fFile.errorString()));
    const qint64 size = fFile.size();
    if (size > picture_size::kMaxFileBytes)
        throw tooLarge(path, size);
    const qint64 limit = most < 0 ? picture_size::kMaxFileBytes : std::min(most, picture_size::kMaxFileBytes);
    const auto overLimit = [&](qint64 bytes) {
        return limit == picture_size::kMaxFileBytes ? tooLarge(path, bytes) : pictureTooLarge(path, limit);
    };
    if (extent == Extent::WholeFile && size > limit)
        throw overLimit(size);
    try {
        // A picture may end long before its file does: room for a piece at a time then.
        fBytes.reserve(extent == Extent::WholeFile ? size : std::min(size, kChunkBytes));
        // Until the end of the file, which may come before or after the size it had when opened
        // (a photo being written or shortened meanwhile); never past what a photo may be.
        for (;;) {
            if (stopRequested && stopRequested()) {
                fBytes = QByteArray();
                throw PictureReadStopped(translate("The read of the picture %1 was stopped").arg(path));
            }
            const qsizetype done = fBytes.size();
            const qint64 room = limit + 1 - done;
            qint64 got = 0;
            if (done < size) {
                // Within the length the file had when opened: straight into the buffer.
                const qsizetype piece = qsizetype(std::min({ kChunkBytes, size - done, room }));
                fBytes.resize(done + piece);
                got = fFile.read(fBytes.data() + done, piece);
                fBytes.resize(done + std::max<qint64>(got, 0));
            } else {
                char probe[kProbeBytes];
                got = fFile.read(probe, std::min(kProbeBytes, room));
                if (got > 0)
                    fBytes.append(probe, qsizetype(got));
            }
            if (got < 0 || fFile.error() != QFileDevice::NoError)
                throw EInOutError(translate("Cannot read the picture %1: %2").arg(path, fFile.errorString()));
            if (extent == Extent::Picture) {
                if (auto layout = wholePictureSoFar(fBytes, done)) {
                    const qint64 end = layout->end;
                    fLayout = std::move(layout);
                    fBytes.truncate(qsizetype(end));
                    fBytes.squeeze();
                    fPictureEnd = end;
                    if (!fFile.seek(end))
                        throw EInOutError(
                            translate("Cannot read the picture %1: %2").arg(path, fFile.errorString()));
                    break;
                }
            }
            if (fBytes.size() > limit)
                throw overLimit(fBytes.size());
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        fBytes = QByteArray();
        throw EOutOfResources(translate("Not enough memory to read the picture %1").arg(path));
    }
}

} // namespace tellora
