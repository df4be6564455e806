#include "common/PictureFileBytes.h"

#include "common/EInOutError.h"
#include "common/EOutOfResources.h"
#include "common/Exception.h"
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

} // namespace

PictureFileBytes::PictureFileBytes(const QString& path, const StopRequested& stopRequested)
    : fFile(path)
{
    if (!fFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EInOutError(translate("Cannot read the picture %1: %2").arg(path, fFile.errorString()));
    const qint64 size = fFile.size();
    if (size > picture_size::kMaxFileBytes)
        throw tooLarge(path, size);
    try {
        fBytes.reserve(size);
        // Until the end of the file, which may come before or after the size it had when opened
        // (a photo being written or shortened meanwhile); never past what a photo may be.
        for (;;) {
            if (stopRequested && stopRequested()) {
                fBytes = QByteArray();
                throw PictureReadStopped(translate("The read of the picture %1 was stopped").arg(path));
            }
            const qsizetype done = fBytes.size();
            const qint64 room = picture_size::kMaxFileBytes + 1 - done;
            qint64 got = 0;
            if (done < size) {
                // Within the length the file had when opened: straight into the buffer.
                const qsizetype piece = qsizetype(std::min(kChunkBytes, size - done));
                fBytes.resize(done + piece);
                got = fFile.read(fBytes.data() + done, piece);
                fBytes.resize(done + std::max<qint64>(got, 0));
            } else {
                const QByteArray more = fFile.read(std::min(kChunkBytes, room));
                got = fFile.error() == QFileDevice::NoError ? more.size() : -1;
                fBytes.append(more);
            }
            if (got < 0 || fFile.error() != QFileDevice::NoError)
                throw EInOutError(translate("Cannot read the picture %1: %2").arg(path, fFile.errorString()));
            if (fBytes.size() > picture_size::kMaxFileBytes)
                throw tooLarge(path, fBytes.size());
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        fBytes = QByteArray();
        throw EOutOfResources(translate("Not enough memory to read the picture %1").arg(path));
    }
}

} // namespace tellora
