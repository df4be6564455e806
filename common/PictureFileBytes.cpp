#include "common/PictureFileBytes.h"

#include "common/EInOutError.h"
#include "common/EOutOfResources.h"
#include "common/Exception.h"
#include "common/PictureSizeLimit.h"
#include "common/Translation.h"

#include <new>

namespace tellora {

PictureFileBytes::PictureFileBytes(const QString& path)
    : fFile(path)
{
    if (!fFile.open(QIODevice::ReadOnly))
        throw EInOutError(translate("Cannot read the picture %1: %2").arg(path, fFile.errorString()));
    if (fFile.size() > picture_size::kMaxFileBytes)
        throw Exception(
            translate("The file %1 is too large to be a photo: %2 MB").arg(path).arg(fFile.size() >> 20));
    try {
        fBytes = fFile.readAll();
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(translate("Not enough memory to read the picture %1").arg(path));
    }
    if (fFile.error() != QFileDevice::NoError)
        throw EInOutError(translate("Cannot read the picture %1: %2").arg(path, fFile.errorString()));
}

} // namespace tellora
