#pragma once

#include "common/IDirectoryInfo.h"
#include "sounds/IPlaylist.h"
#include "sounds/SoundsExport.h"

namespace tellora {

class SoundAttachment;
class SoundImageAttachment;

// A playlist over the sound files of one folder. Windows ask a playlist for this interface
// (dynamic_cast) and treat a playlist without it as one that is not over a folder.
class TELLORA_SOUNDS_EXPORT IDirectoryPlayList : public virtual IPlaylist {
public:
    // Reloads the list from the folder; answers the selected index.
    virtual int refresh() = 0;
    virtual IDirectoryInfoPtr Directory() = 0;
    // Selects the first sound whose file is value; -1 (selection unchanged) when none.
    virtual int selectFile(const IFileInfoPtr& value) = 0;
    virtual void setDirectory(const IDirectoryInfoPtr& value) = 0;
    // Null while the cache is disabled.
    virtual SoundImageAttachment* getImageCache() = 0;
    virtual void updateImageCache(SoundAttachment* attach) = 0;
    virtual bool getImageCacheEnabled() = 0;
    virtual void setImageCacheEnabled(bool value) = 0;
    // Moves the files of these sounds to the trash and drops them from the list.
    virtual void bulkRecycle(const ISoundTrackList& sounds) = 0;
};

} // namespace tellora
