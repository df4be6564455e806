#pragma once

#include "photos/IFotoPlayList.h"
#include "photos/PhotosExport.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/ISoundStore.h"
#include "sounds/ISoundTrackList.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tellora {

class UnpackedShow;
class WaitCursor;

// The playlist of a photo show: one entry per photo (or per comment of a photo), each a sound
// whose file is the photo's spoken comment (none for a photo without comment) and whose
// attachment holds the photo. The photos stay where they are; a comment lies beside its photo,
// named after it (Beach.png: Beach.wma, or Beach.<n>.wma when that is taken). The show is kept
// in a show file of relative paths, written only by save.
//
// A show of an archive is shown from a folder of its own: only the document and the files it
// names are unpacked into it, no more than UnpackedShow::kMaxBytes, on a thread of its own: the
// show is empty until they are in, and a failure meanwhile is reported and leaves it empty. Its
// document is read confined to that folder. Its show file is the archive itself: save writes the
// archive anew with the show's photos and comments in it (ShowArchive), and saveAs writes such an
// archive under the name chosen, so nothing saved ever names a file in the folder, which goes when
// the show closes (another show loaded, a new one begun, the playlist gone). Its comments are
// recorded into the folder and kept by saving: where the archive cannot be written, the show does
// not record, and getRecordRefusal says why.
//
// Main thread only.
class TELLORA_PHOTOS_EXPORT FotoPlayList2 : public AbstractPlaylist, public IFotoPlayList {
public:
    // The show of xmlFile, or of the most recent show file when none is given; loaded when the
    // file exists. Loading errors pass to the caller.
    static std::shared_ptr<FotoPlayList2> create(const IFileInfoPtr& xmlFile, bool temporary);
    ~FotoPlayList2() override;

    // --- the playlist
    void move(int fromPos, int toPos) override;
    void RemoveAt(int index) override;
    QString getModuleTitle() override;
    QString getHelpPage() override;
    bool doCloseQuery() override;
    // Records the selected photo's comment through the sound manager: appending to it, over it
    // (after the user agreed) or as a new file beside the photo.
    void doRecord(bool append) override;
    // Moves the selected photo's comment to the trash; the photo stays without comment.
    void deleteSelected() override;
    // A failed recording leaves the photo without comment, unless it was made over a comment
    // whose file is still there.
    void actionFailed(ActionType action) override;
    // Opens the export wizard on the current host window.
    bool sendViaEmail() override;
    int getImageCount() const override { return Count(); }

    // --- IDirectoryPlayList: a show is no folder
    int refresh() override { return -1; }
    IDirectoryInfoPtr Directory() override;
    int selectFile(const IFileInfoPtr& value) override;
    void setDirectory(const IDirectoryInfoPtr& value) override;
    SoundImageAttachment* getImageCache() override { return nullptr; }
    void updateImageCache(SoundAttachment*) override { }
    bool getImageCacheEnabled() override { return false; }
    void setImageCacheEnabled(bool value) override;
    void bulkRecycle(const ISoundTrackList& sounds) override;

    // --- IFotoPlayList
    void addSoundsAndImagesFromFolder(const std::vector<IFileInfoPtr>& imageFiles) override;
    void addPhotosOfFolder(const std::vector<IFileInfoPtr>& imageFiles, const QStringList& namesInFolder,
        const IFileInfoPtr& newShowFile) override;
    void loadFromXmlContainer(const IFileInfoPtr& xmlFile) override;
    IFileInfoPtr getXmlFile() override { return fXmlFile; }
    void setXmlFile(const IFileInfoPtr& value) override;
    int getImageIndex() override { return getSelectedIndex(); }
    int getImageIndexForIntroduction() override { return 0; }
    IFileInfoPtr getImageFileForSound(int idx, bool selected) override;
    void setImageIndex(int index, const std::vector<int>& multiSelection = {}) override;
    IFileInfoPtr getImage() override;
    void getImageNames(QStringList* sl, bool includePath) override;
    bool imageHasSoundTrack(int index) override;
    bool hasTitle() override { return false; }
    void setTemporary(bool value) override { fTemporary = value; }
    bool getTemporary() override { return fTemporary; }
    QString getRecordRefusal() override;
    void updateMultiselected(const std::vector<int>&) override { }
    int getMultiSelectedIndex(int msIndex) override;
    int getSelectedImagesCount() override { return Count(); }
    void getImagesAndAudios(TImageAudioFetchMode fetchMode, std::vector<IFileInfoPtr>& images,
        std::vector<IFileInfoPtr>& audios) override;
    int getImagePositionAmongSelected() override;
    void getSoundTracks(TImageAudioFetchMode fetchMode, ISoundTrackList& sounds) override;
    int audioOrder() override { return 0; }
    void recordIntroduction() override;
    void setMultiSelectionChangeListener(TNotifyEvent listener) override;
    void nextImage() override;
    void firstImage() override;
    void lastImage() override;
    void previousImage() override;
    void needToSave() override { fNeedToSave = true; }
    bool getNeedToSave() override { return fNeedToSave; }
    // Writes the show file (through a temporary file and a rename; for a show of an archive, the
    // archive with the show's files) and makes it the most recent one. A failure is reported; the
    // old file stays as it was and the show still needs saving. A show of an archive is not saved
    // before its files are unpacked.
    void save() override;
    // Saves the show under a name the user chooses, starting from its file's; a show of an
    // archive as an archive of its own.
    void saveAs() override;
    void askToSave() override;
    int removeImagesWithoutAudio() override;

    // --- Flash movies of the show
    // What a movie build of the show is made of. onError runs on the main thread with the
    // build's error message when the build ends with one.
    struct FlashJob {
        std::vector<IFileInfoPtr> images;
        std::vector<IFileInfoPtr> audios;
        ISoundTrackListPtr sounds;
        int width = 0;
        int height = 0;
        int fps = 0;
        IFileInfoPtr target;
        bool openOnFinish = false;
        std::function<void(const QString& error)> onError;
    };
    // Starts a build on its own thread; the movie library installs it (installFlashExport).
    using FlashStarter = std::function<void(FlashJob job)>;
    static void setFlashStarter(FlashStarter starter);
    // Whether this program has a starter, so that a show can make its movie.
    static bool canMakeFlash();
    // Builds a movie of the show's photos and comments into target (".swf", or ".zav" for the
    // movie wrapped in an archive) at 20 frames a second; nothing for a show without photos.
    // Throws when no movie builder is installed.
    void makeFlash(const IFileInfoPtr& target, int imageWidth, int imageHeight, bool openOnFinish);
    // Asks for the target in the export dialog and makes the movie; a wrong extension and any
    // failure, the build's own included, are reported.
    void exportToFlash(int imageWidth, int imageHeight, bool openOnFinish);

protected:
    FotoPlayList2();
    void fireSelectedItemChange() override;
    void fireContentChange() override;

private:
    // An entry showing photo with comment (null: none), on the show's store.
    ISoundTrackPtr newEntry(
        const TGlob& id, const IFileInfoPtr& photo, const IFileInfoPtr& comment, bool forRecording);
    // The photo of an entry; null for none.
    static IFileInfoPtr photoOf(const ISoundTrackPtr& sound);
    bool containsImage(const IFileInfoPtr& file) const;
    // The selected entry becomes its photo without comment.
    void dropComment();
    // The show of an archive, empty until its unpacking ends.
    void loadArchive(const IFileInfoPtr& archive);
    void unpackingEnded(const std::shared_ptr<UnpackedShow>& show, const QString& error);
    // Stops the unpacking under way and lets go of the unpacked folder.
    void dropUnpacked();
    // A show of an archive records where its archive can be written.
    void followShowFile();

    bool fTemporary = false;
    ISoundStorePtr fStore;
    IFileInfoPtr fXmlFile;
    bool fPauseListeners = false;
    bool fNeedToSave = false;
    // Whether fXmlFile was read or written: a show file the show only named (a new show's) is not
    // there, and closing asks for a name for it; known without a file call, so that the close's
    // question never waits on a share that stopped answering.
    bool fXmlFileStored = false;
    // The first loading reads the document confined to its folder (a show made temporary
    // from an archive unpacked elsewhere); files loaded later are judged by themselves.
    bool fConfined = false;
    // The take now running records over an existing comment.
    bool fRecordingOverComment = false;
    // The folder an archive's show is unpacked into; null for a show of a file.
    std::shared_ptr<UnpackedShow> fUnpacked;
    // The show's files are being unpacked into fUnpacked.
    bool fUnpacking = false;
    // The archive whose other entries a save of the archive's show carries over: the one opened,
    // then the one last written.
    IFileInfoPtr fCarriedFrom;
    // The hourglass while the show's files are unpacked.
    std::unique_ptr<WaitCursor> fUnpackHourglass;
    // Where the end of an unpacking is delivered; it goes with the show.
    std::unique_ptr<QObject> fUnpackReceiver;
};

} // namespace tellora
