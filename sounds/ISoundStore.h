#pragma once

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <functional>

namespace tellora {

// Called after a store has written a sound's metadata: the store and the sound.
using TSoundEvent = std::function<void(ISoundStore* sender, const ISoundTrackPtr& sound)>;

// Where sounds are kept: where a sound's file is, deleting it, saving it and writing its
// metadata into it. Used on the main thread.
class TELLORA_SOUNDS_EXPORT ISoundStore {
public:
    virtual ~ISoundStore() = default;

    // Moves the sound's file out of the way (the base store: into the trash).
    virtual void deleteSound(const ISoundTrackPtr& sound) = 0;
    // The sound's file exists.
    virtual bool exists(const ISoundTrackPtr& sound) = 0;
    // The sound's file in this store.
    virtual IFileInfoPtr getURL(const ISoundTrackPtr& sound) = 0;
    virtual void close(const ISoundTrackPtr& sound) = 0;
    virtual void save(const ISoundTrackPtr& sound) = 0;
    // Writes the sound's metadata into its file; failures are reported, never thrown.
    virtual void saveHeader(const ISoundTrackPtr& sound, bool dontUpdate) = 0;
    // The file name, in the sound's folder, its file is stored under once a take of it is whole:
    // the folder store names it after the title; others keep the sound's own name. Only a name:
    // nothing is made.
    virtual QString storedNameFor(const ISoundTrackPtr& sound) = 0;
    // Moves the sound to another file that does not exist yet; false when nothing changed.
    virtual bool changeClassification(const ISoundTrackPtr& sound, const IFileInfoPtr& newClassification) = 0;
    // The sound's working WAV; null for a null sound or one without.
    virtual IFileInfoPtr originalOf(const ISoundTrackPtr& sound) = 0;
    // Replaces the listener called after saveHeader wrote the metadata; empty removes it.
    virtual void setAfterHeaderSavedListener(TSoundEvent value) = 0;
};

} // namespace tellora
