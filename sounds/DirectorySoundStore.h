#pragma once

#include "sounds/SoundStore.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// The store of the voice-message folder: saving the metadata also renames the file after the
// sound's title (unless keepFileNames), to the first free name Title.wma, Title1.wma, ... in
// the file's folder. The sound's own current file counts as free, so saving a sound whose title
// did not change keeps its file.
class TELLORA_SOUNDS_EXPORT DirectorySoundStore : public SoundStore {
public:
    explicit DirectorySoundStore(bool keepFileNames);

    // The first of prefix+ext, prefix+"1"+ext, ... in dir that does not exist or is current.
    static IFileInfoPtr nextFreeName(const IFileInfoPtr& wanted, const IFileInfoPtr& current);

    // The title's name (unless keepFileNames); a free one of its family is chosen when the take is
    // put in place.
    QString storedNameFor(const ISoundTrackPtr& sound) override;

protected:
    IFileInfoPtr headerTarget(const ISoundTrackPtr& sound) override;
    QString lockedWarning() const override;

private:
    bool fKeepFilenames;
};

} // namespace tellora
