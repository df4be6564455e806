#pragma once

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <memory>
#include <vector>

namespace tellora {

class ISoundTrackList;
using ISoundTrackListPtr = std::shared_ptr<ISoundTrackList>;

enum SoundListSortOrderEnum : int { slsFilenameASC = 0, slsFileDateDESC = 1 };

// An ordered list of sounds. Contains and IndexOf compare references (the same object).
// Indexes out of range raise Exception.
class TELLORA_SOUNDS_EXPORT ISoundTrackList {
public:
    virtual ~ISoundTrackList() = default;

    virtual int Count() const = 0;
    virtual int Add(const ISoundTrackPtr& item) = 0;
    // Appends every sound of items (clones when clone); the index of the first appended, or -1.
    virtual int addAll(const ISoundTrackList& items, bool clone) = 0;
    virtual void insertAll(const ISoundTrackList& items, int insertAt) = 0;
    virtual void clear() = 0;
    virtual bool Contains(const ISoundTrackPtr& item) const = 0;
    virtual void CopyTo(std::vector<ISoundTrackPtr>& target, int index) const = 0;
    virtual bool Remove(const ISoundTrackPtr& item) = 0;
    virtual int IndexOf(const ISoundTrackPtr& item) const = 0;
    virtual void Insert(int index, const ISoundTrackPtr& item) = 0;
    virtual void RemoveAt(int index) = 0;
    virtual void move(int fromPos, int toPos) = 0;
    virtual ISoundTrackPtr getItem(int index) const = 0;
    virtual void sort(SoundListSortOrderEnum sortOrder) = 0;
    virtual void setItem(int index, const ISoundTrackPtr& item) = 0;
    // The picture files attached to the sounds and the sounds' own files, in list order.
    virtual void flatten(
        std::vector<IFileInfoPtr>& imageFiles, std::vector<IFileInfoPtr>& audioFiles) const = 0;
    virtual int getImageCount() const = 0;
};

} // namespace tellora
