#pragma once

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"

namespace tellora {

// Where sounds are kept. This declares what the recorder client asks of a store; the store
// classes implement it in full.
class ISoundStore {
public:
    virtual ~ISoundStore() = default;

    // The sound's file in this store.
    virtual IFileInfoPtr getURL(const ISoundTrackPtr& sound) = 0;
};

} // namespace tellora
