#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <cstdint>
#include <memory>

namespace tellora {

class SoundImageAttachment;

// One picture of a sound: its file, the time at which it should appear and the show time the
// attachment computed for it. Times are in 100-ns units. Owned by its attachment.
class TELLORA_SOUNDS_EXPORT ImageInfo {
public:
    // Position when the picture has none: the show places it.
    static constexpr std::int64_t kNoPosition = -1;

    explicit ImageInfo(IFileInfoPtr source = nullptr)
        : fSource(std::move(source))
    {
    }

    const IFileInfoPtr& Source() const { return fSource; }
    void setSource(const IFileInfoPtr& value) { fSource = value; }
    std::int64_t Position() const { return fPosition; }
    void setPosition(std::int64_t value) { fPosition = value; }
    bool hasPosition() const { return fPosition >= 0; }
    // 0 until calculateShowTimings of the attachment has run.
    std::int64_t ShowPos() const { return fShowPos; }

    // A separate entry with the same file, position and show time.
    std::unique_ptr<ImageInfo> clone() const;

private:
    friend class SoundImageAttachment;

    IFileInfoPtr fSource;
    std::int64_t fPosition = kNoPosition;
    std::int64_t fShowPos = 0;
};

} // namespace tellora
