#pragma once

#include "common/IFileInfo.h"

#include <memory>

namespace tellora {

class ISoundTrack;
class ISoundStore;
using ISoundTrackPtr = std::shared_ptr<ISoundTrack>;
using ISoundStorePtr = std::shared_ptr<ISoundStore>;

// One recorded message as the rest of the program sees it. This declares what the recorder
// client asks of a sound; the sound-track classes implement it in full.
class ISoundTrack {
public:
    virtual ~ISoundTrack() = default;

    // The stored sound file (.wma, .mp3 or .wav); may be null.
    virtual IFileInfoPtr getClassification() = 0;
    // The PCM WAV working copy; null when the sound has none.
    virtual IFileInfoPtr getOriginal() = 0;
    // The store that keeps the sound.
    virtual ISoundStorePtr getStore() = 0;
};

} // namespace tellora
