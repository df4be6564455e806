#pragma once

#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"
#include "common/SelfFreeingWorker.h"
#include "photos/PhotosExport.h"
#include "photos/TImageProps.h"
#include "sounds/ISoundTrack.h"

#include <QStringList>
#include <vector>

namespace tellora {

class TCoVoiceRecorder;

// Prepares the photos and comments of the sounds a wizard sends or uploads, on its own thread:
// packs them into a .zav archive (a zip to mail, or plain files with thumbnails and web-safe
// names in an upload folder), or makes an AVI movie of the first photo with the first comment.
// Made on the main thread, which also makes the recorder client the conversions go through;
// progress goes to ProgressMonitor by posted messages; frees itself once its terminate
// handler has run. ErrorMessage tells what ended the run, or is empty.
class TELLORA_PHOTOS_EXPORT FotoWorker : public SelfFreeingWorker {
public:
    FotoWorker(const std::vector<IFileInfoPtr>& imageFiles, const std::vector<IFileInfoPtr>& audioFiles,
        const IFileInfoPtr& intro, QObject* progressMonitor);

    // Makes a Flash movie wrapped in the .zav archive, unpacked into the upload folder when
    // there is one; takes precedence over ConvertToAvi.
    bool ConvertToFlash() const { return fConvertToFlash; }
    void setConvertToFlash(bool value) { fConvertToFlash = value; }
    // After a movie, "preview.jpg" goes into the upload folder too.
    bool FlashPreviewImage() const { return fFlashPreviewImage; }
    void setFlashPreviewImage(bool value) { fFlashPreviewImage = value; }
    bool ConvertToAvi() const { return fConvertToAvi; }
    void setConvertToAvi(bool value) { fConvertToAvi = value; }
    IFileInfoPtr StartImage() const { return fStartImage; }
    void setStartImage(const IFileInfoPtr& value) { fStartImage = value; }
    TImageProps ImageProps() const { return fImageProps; }
    void setImageProps(const TImageProps& value) { fImageProps = value; }
    const std::vector<ISoundTrackPtr>& Sounds() const { return fSounds; }
    void setSounds(const std::vector<ISoundTrackPtr>& value) { fSounds = value; }
    // The .zav (or AVI) file to write.
    IFileInfoPtr TempShrinkImagesArchive() const { return fTempShrinkImagesArchive; }
    void setTempShrinkImagesArchive(const IFileInfoPtr& value) { fTempShrinkImagesArchive = value; }
    // The upload folder; null when the result is the archive file alone.
    IDirectoryInfoPtr TempDir() const { return fTempDir; }
    void setTempDir(const IDirectoryInfoPtr& value) { fTempDir = value; }
    // Comments are stored as MP3: the preferred format for photos is MP3.
    bool NeedsMp3() const { return fNeedsMp3; }
    QString LogMessages() const { return fLog.join('\n'); }

    // A JPEG copy of srcFile in targetFile that fits targetWidth x targetHeight (never enlarged),
    // with the ImageProps quality. A photo that cannot be read or written is reported through
    // ErrorHandler as "Error loading jpeg image" and its full path; nothing is written then.
    void shrinkFile(
        const IFileInfoPtr& srcFile, const IFileInfoPtr& targetFile, int targetWidth, int targetHeight);
    // "preview.jpg" of at most 400 x 400 in the upload folder, of the first sound's first photo,
    // else StartImage, else the first of the photo list; none without any.
    void writePreviewImage();

    void executeShrinkToArchive(const IFileInfoPtr& archiveFile);
    void executeShrinkToAvi(const IFileInfoPtr& archiveFile);
    // The movie of the sounds and their photos in archiveFile; a failure to unpack it into the
    // upload folder is kept as ErrorMessage and the run goes on, the movie being there.
    void executeShrinkToFlash(const IFileInfoPtr& archiveFile);

protected:
    void Execute() override;

private:
    bool fConvertToFlash = false;
    bool fFlashPreviewImage = false;
    bool fConvertToAvi = false;
    IFileInfoPtr fStartImage;
    bool fNeedsMp3 = false;
    TImageProps fImageProps;
    QStringList fLog;
    std::vector<IFileInfoPtr> fAudioFiles;
    std::vector<IFileInfoPtr> fImageFiles;
    std::vector<ISoundTrackPtr> fSounds;
    IFileInfoPtr fIntro;
    IFileInfoPtr fTempShrinkImagesArchive;
    IDirectoryInfoPtr fTempDir;
    TCoVoiceRecorder* fRecorder = nullptr;
};

} // namespace tellora
