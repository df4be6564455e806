#pragma once

#include "common/RecorderEvents.h"
#include "photos/PhotosExport.h"
#include "sounds/IDirectoryPlayList.h"

#include <QStringList>
#include <vector>

namespace tellora {

// Which entries of a show an export takes. A show has no multiple selection: iafmSelected takes
// every entry, as iafmAll does; iafmWithAudio only the photos with a comment.
enum TImageAudioFetchMode : int { iafmSelected = 0, iafmAll = 1, iafmWithAudio = 2 };

// A photo show as the photo viewer and the exports see it: photos in show order, each with at
// most one spoken comment, kept in a show file. The number of photos is the list's
// getImageCount. Operations a show does not have raise with fixed texts; navigation goes through
// the playlist's next, previous, first and last.
class TELLORA_PHOTOS_EXPORT IFotoPlayList : public virtual IDirectoryPlayList {
public:
    // Adds the photos among imageFiles that the show does not hold yet, each with the comment
    // found beside it, after the selected entry.
    virtual void addSoundsAndImagesFromFolder(const std::vector<IFileInfoPtr>& imageFiles) = 0;
    // The same without a file call, for the window's thread: the names of every file in the
    // photos' folder (where the comments are found) and the show file a show without one takes
    // (a name no file holds) were read before, as FotoUtils::readPictureFolder reads them.
    virtual void addPhotosOfFolder(const std::vector<IFileInfoPtr>& imageFiles,
        const QStringList& namesInFolder, const IFileInfoPtr& newShowFile)
        = 0;
    // Replaces the show by the one of a show file or a .zav archive.
    virtual void loadFromXmlContainer(const IFileInfoPtr& xmlFile) = 0;
    virtual IFileInfoPtr getXmlFile() = 0;
    virtual void setXmlFile(const IFileInfoPtr& value) = 0;
    virtual int getImageIndex() = 0;
    virtual int getImageIndexForIntroduction() = 0;
    // The photo of the entry at idx; null outside the list.
    virtual IFileInfoPtr getImageFileForSound(int idx, bool selected) = 0;
    virtual void setImageIndex(int index, const std::vector<int>& multiSelection = {}) = 0;
    // The photo of the selected entry; null without one.
    virtual IFileInfoPtr getImage() = 0;
    virtual void getImageNames(QStringList* sl, bool includePath) = 0;
    virtual bool imageHasSoundTrack(int index) = 0;
    virtual bool hasTitle() = 0;
    virtual void setTemporary(bool value) = 0;
    virtual bool getTemporary() = 0;
    // Why the show does not record, in words for the user; empty when it records (or there is
    // nothing to tell).
    virtual QString getRecordRefusal() = 0;
    virtual void updateMultiselected(const std::vector<int>& selection) = 0;
    virtual int getMultiSelectedIndex(int msIndex) = 0;
    virtual int getSelectedImagesCount() = 0;
    // Parallel lists of photos and comments (null for a photo without one).
    virtual void getImagesAndAudios(
        TImageAudioFetchMode fetchMode, std::vector<IFileInfoPtr>& images, std::vector<IFileInfoPtr>& audios)
        = 0;
    virtual int getImagePositionAmongSelected() = 0;
    virtual void getSoundTracks(TImageAudioFetchMode fetchMode, ISoundTrackList& sounds) = 0;
    virtual int audioOrder() = 0;
    virtual void recordIntroduction() = 0;
    virtual void setMultiSelectionChangeListener(TNotifyEvent listener) = 0;
    virtual void nextImage() = 0;
    virtual void firstImage() = 0;
    virtual void lastImage() = 0;
    virtual void previousImage() = 0;
    // Marks the show as changed.
    virtual void needToSave() = 0;
    virtual bool getNeedToSave() = 0;
    virtual void save() = 0;
    virtual void saveAs() = 0;
    virtual void askToSave() = 0;
    // Drops the photos without comment; how many went.
    virtual int removeImagesWithoutAudio() = 0;
};

using IFotoPlayListPtr = std::shared_ptr<IFotoPlayList>;

} // namespace tellora
