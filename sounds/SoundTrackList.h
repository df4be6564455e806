#pragma once

#include "sounds/ISoundTrackList.h"
#include "sounds/SoundsExport.h"

#include <vector>

namespace tellora {

// The plain list of sounds. Each entry holds one reference; Contains, IndexOf and Remove compare
// references. onItemInserted is the hook of the playlists built on it: Add and Insert call it for
// their sound, addAll and insertAll once for the first sound they added. An index outside the
// list throws EListError.
class TELLORA_SOUNDS_EXPORT SoundTrackList : public virtual ISoundTrackList {
public:
    SoundTrackList() = default;
    ~SoundTrackList() override = default;

    int Count() const override { return static_cast<int>(fList.size()); }
    int Add(const ISoundTrackPtr& item) override;
    int addAll(const ISoundTrackList& items, bool clone) override;
    void insertAll(const ISoundTrackList& items, int insertAt) override;
    void clear() override;
    bool Contains(const ISoundTrackPtr& item) const override { return IndexOf(item) >= 0; }
    void CopyTo(std::vector<ISoundTrackPtr>& target, int index) const override;
    bool Remove(const ISoundTrackPtr& item) override;
    int IndexOf(const ISoundTrackPtr& item) const override;
    void Insert(int index, const ISoundTrackPtr& item) override;
    void RemoveAt(int index) override;
    void move(int fromPos, int toPos) override;
    ISoundTrackPtr getItem(int index) const override;
    void sort(SoundListSortOrderEnum sortOrder) override;
    void setItem(int index, const ISoundTrackPtr& item) override;
    void flatten(std::vector<IFileInfoPtr>& imageFiles, std::vector<IFileInfoPtr>& audioFiles) const override;
    int getImageCount() const override;

protected:
    virtual void onItemInserted(int index, const ISoundTrackPtr& item);
    // How many entries the insertion being announced to onItemInserted added.
    int insertedCount() const { return fInsertedCount; }
    void checkIndex(int index, int count) const;

    std::vector<ISoundTrackPtr> fList;

private:
    void announceInserted(int index, int count);

    int fInsertedCount = 1;
};

} // namespace tellora
