#pragma once

#include "common/IDirectoryInfo.h"
#include "sounds/ISoundTrack.h"

namespace tellora {

// How the photos of a sound changed.
enum TImageAttachmentChange : int { iacAdd = 0, iacDelete = 1, iacRearrange = 2 };

// A playlist that keeps the photos of its sounds in a folder of its own: the photo panel copies
// added photos into that folder, deletes a removed one from it and tells the playlist of every
// change. No playlist of this system keeps one yet; without it photos stay where they are.
class IImageFolderPlayList {
public:
    // Null when the playlist keeps no folder of photos.
    virtual IDirectoryInfoPtr getImageFolder() = 0;
    virtual void imagesChanged(const ISoundTrackPtr& sound, TImageAttachmentChange change) = 0;

protected:
    ~IImageFolderPlayList() = default;
};

} // namespace tellora
