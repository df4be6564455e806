#pragma once

#include "sounds/AbstractPlaylist.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/SoundsExport.h"

#include <memory>

namespace tellora {

// The main window's playlist: one sound per .wma, .mp3 or .wav file of a folder, sorted by
// name ignoring case. A new recording becomes a new file "message", "message1", ... (the
// prefix translated) with the extension of the preferred format, and is selected; a dropped
// sound file is copied into the folder under a free name. The list shows the folder as of the
// last refresh plus what went through the playlist itself. A folder playlist never starts
// playback by selecting.
class TELLORA_SOUNDS_EXPORT DirectoryPlayList : public AbstractPlaylist, public IDirectoryPlayList {
public:
    // Raises EInvalidPointer for null and EInOutError for a folder that does not exist. With a
    // file to select, that file's sound is the first and only one selected (and its header the
    // only one read), so that a damaged file asked for is reported once and no other sound is
    // reported at all; a file the folder does not list selects the first sound.
    explicit DirectoryPlayList(const IDirectoryInfoPtr& dir, const IFileInfoPtr& toSelect = nullptr);
    ~DirectoryPlayList() override;

    // --- IPlaylist
    void doRecord(bool append) override;
    // Copies the file into the folder under a free name and adds it; a file that is not a
    // .wma, .mp3 or .wav file is refused before anything is copied.
    DragDropResultType importFile(const IFileInfoPtr& soundFile) override;
    // Drops the selected sound; after a failed recording its begun file goes too, unless the
    // selected sound already holds a recording. When the sound dropped after a failed recording is
    // the one the last doRecord added, the sound selected before that take is selected again
    // (one selection event), so the list stands as it stood before Record.
    void actionFailed(ActionType action) override;

    // --- IDirectoryPlayList
    int refresh() override;
    IDirectoryInfoPtr Directory() override { return fDirectory; }
    int selectFile(const IFileInfoPtr& value) override;
    void setDirectory(const IDirectoryInfoPtr& value) override;
    SoundImageAttachment* getImageCache() override;
    void updateImageCache(SoundAttachment* attach) override;
    bool getImageCacheEnabled() override { return fImageCacheEnabled; }
    void setImageCacheEnabled(bool value) override;
    // The selection listeners fire once at the end, after the content listeners; files that
    // cannot go to the trash are reported and their sounds stay in the list.
    void bulkRecycle(const ISoundTrackList& sounds) override;

private:
    IDirectoryInfoPtr fDirectory;
    // The sound the last new recording was added as, and the sound selected before it.
    ISoundTrackPtr fTakeSound;
    ISoundTrackPtr fSelectedBeforeTake;
    bool fImageCacheEnabled = false;
    std::unique_ptr<SoundImageAttachment> fImageCache;
};

} // namespace tellora
