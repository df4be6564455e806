/*
 * Duplicates a picture entry field by field.
 */
#include "sounds/ImageInfo.h"

namespace tellora {

std::unique_ptr<ImageInfo> ImageInfo::clone() const
{
    auto copy = std::make_unique<ImageInfo>(fSource);
    // The constructor takes only the file, so a field added later must be copied here too.
    copy->fPosition = fPosition;
    copy->fShowPos = fShowPos;
    return copy;
}

} // namespace tellora
