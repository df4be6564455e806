/*
 * Exports a set of photos and sounds in one of three forms: an archive, a Flash movie or an AVI
 * movie. Execute picks one method by the two convert flags and hands it the same target file. With
 * an upload folder the archive's entries go there directly as files, while the Flash movie is
 * written to the target first and then unpacked into the folder. The setters fill plain fields
 * that Execute reads without a lock, so they must be called before the thread starts.
 */
#include "photos/FotoWorker.h"

#include "common/SharedCodeVariant.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/ZipReader.h"
#include "photos/AviMaker.h"
#include "photos/PlainFlashMaker.h"
#include "photos/ZavArchive.h"
#include "photos/ZavDirectoryArchiveSaver.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLSlideShow.h"
#include "photos/ZavZipArchiveSaver.h"
#include "platform/files/WholeFileCommit.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTrackList.h"

#include <QDir>
#include <QSaveFile>

namespace tellora {

namespace {

constexpr int kDefaultFrameLengthMs = 10000;
constexpr int kPreviewBox = 400;

} // namespace

FotoWorker::FotoWorker(const std::vector<IFileInfoPtr>& imageFiles,
    const std::vector<IFileInfoPtr>& audioFiles, const IFileInfoPtr& intro, QObject* progressMonitor)
    : fAudioFiles(audioFiles)
    , fImageFiles(imageFiles)
    , fIntro(intro)
{
    // The conversions of the run reach the component through the one client, made here on
    // the main thread.
    fRecorder = SoundMgr::getInstance().getRecorder();
    // Read once here: a change of the preferred format during the run does not touch it, so the
    // comments of one archive are treated alike.
    fNeedsMp3 = AppProps::getPreferredAudioFormat(QStringLiteral("foto")) == tafMp3;
    setProgressMonitor(progressMonitor);
}

void FotoWorker::Execute()
{
    // The office add-in's build only makes archives and shrunk copies: no movies there.
    if (fConvertToFlash) {
        if (!isAddInVariant())
            executeShrinkToFlash(fTempShrinkImagesArchive);
    } else if (fConvertToAvi) {
        if (!isAddInVariant())
            executeShrinkToAvi(fTempShrinkImagesArchive);
    } else
        executeShrinkToArchive(fTempShrinkImagesArchive);
}

void FotoWorker::executeShrinkToArchive(const IFileInfoPtr& archiveFile)
{
    std::unique_ptr<ZavArchiveSaver> saver;
    // A folder without a name counts as no folder: the result is then the zip in archiveFile. With
    // a named folder archiveFile is not used here.
    if (!fTempDir || fTempDir->Name().isEmpty()) {
        saver = std::make_unique<ZavZipArchiveSaver>(archiveFile);
    } else {
        saver = std::make_unique<ZavDirectoryArchiveSaver>(fTempDir);
        saver->setIncludeThumbnails(true);
        saver->setThumbWidth(fImageProps.thumbwidth);
        saver->setThumbHeight(fImageProps.thumbheight);
        saver->setEncodeForWeb(true);
    }
    saver->setProgressMonitor(ProgressMonitor().data());
    auto archive = ZavArchive::createNew(std::move(saver));
    ZavXMLSlideShow show(archive->Container().getSlideShow(false), &archive->Container());
    show.setTargetWidth(fImageProps.resize ? fImageProps.width : 0);
    show.setTargetHeight(fImageProps.resize ? fImageProps.height : 0);
    show.addFromSoundList(fSounds, archive.get(), fNeedsMp3);
    // The container describes the entries just added, so it is saved after them and before close
    // ends the archive.
    archive->Container().save(*archive);
    archive->close();
}

void FotoWorker::executeShrinkToFlash(const IFileInfoPtr& archiveFile)
{
    // A single photo smaller than the stage in both directions sets the stage.
    if (fImageFiles.size() == 1) {
        // Both sides must be smaller: on a 640 x 480 stage a 320 x 240 photo makes a 320 x 240
        // movie, a 320 x 600 photo leaves 640 x 480. The new size is written into fImageProps, so
        // ImageProps returns it afterwards.
        const QPoint size = ImageShrinker::getDimensions(fImageFiles.front());
        if (size.x() < fImageProps.width && size.y() < fImageProps.height) {
            fImageProps.width = size.x();
            fImageProps.height = size.y();
        }
    }
    {
        PlainFlashMaker maker(fImageFiles, fAudioFiles, fImageProps.width, fImageProps.height, 20);
        maker.setTargetFile(archiveFile);
        maker.setOnProgress([this](UploadProgressMessageType kind, int amount) {
            postProgress(kind, amount);
            return !isInterruptionRequested();
        });
        auto sounds = std::make_shared<SoundTrackList>();
        for (const ISoundTrackPtr& sound : fSounds)
            sounds->Add(sound);
        maker.setSounds(sounds);
        maker.setStartImage(fStartImage);
        maker.setShowPlayStopButtons(true);
        maker.setForceStopAtEnd(true);
        maker.setWrapFirstImage(true);
        maker.setReplayButton(true);
        // prepareNew takes the photos from the sounds' attachments; prepare starts from the photo
        // list and looks up each photo's comments in the audio list.
        if (!fSounds.empty())
            maker.prepareNew();
        else
            maker.prepare();
        maker.save();
    }
    if (!fTempDir)
        return;
    try {
        QDir().mkpath(fTempDir->FullName());
        ZipReader(archiveFile->FullName()).extractAll(fTempDir->FullName(), ZavArchive::kMaxUnpackedBytes);
    } catch (const std::exception& e) {
        // The cause goes to the log, ErrorMessage gets the fixed text, and the preview is still
        // tried.
        fLog << Exception::messageOf(e);
        fErrorMessage = QStringLiteral("Error compressing files (23)");
    }
    if (fFlashPreviewImage)
        writePreviewImage();
}

void FotoWorker::executeShrinkToAvi(const IFileInfoPtr& archiveFile)
{
    int frameLength = 0;
    if (!fAudioFiles.empty()) {
        const ISoundTrackPtr sound = SoundTrackFactory::byName(QStringLiteral("DirectorySoundTrackFactory"))
                                         ->newSoundTrack(TGlob {}, fAudioFiles.front(), nullptr);
        sound->getHeaderEditor()->loadHeaderInfo(sound, false);
        // Seconds to whole milliseconds: 12.5 gives 12500, while 0.0004 is cut to 0 and takes the
        // default length below, as a movie without a comment does.
        frameLength = static_cast<int>(sound->getDuration() * 1000.0);
    }
    if (frameLength < 1)
        frameLength = kDefaultFrameLengthMs;
    if (fImageFiles.empty())
        throw Exception(QStringLiteral("No photo for the movie"));
    AviMaker maker(archiveFile, frameLength, fRecorder);
    maker.addImage(fImageFiles.front(), 0);
    if (!fAudioFiles.empty())
        maker.addAudio(fAudioFiles.front(), 0);
    maker.addImage(fImageFiles.front(), 0);
    maker.close();
}

void FotoWorker::shrinkFile(
    const IFileInfoPtr& srcFile, const IFileInfoPtr& targetFile, int targetWidth, int targetHeight)
{
    try {
        ImageShrinker shrinker;
        shrinker.setDimensions(QSize(targetWidth, targetHeight));
        shrinker.setQuality(fImageProps.quality);
        // Written as JPEG whatever the target's name says.
        QSaveFile file(targetFile->FullName());
        // QSaveFile writes to a temporary file and takes the target's name at the commit, so a
        // failure before that leaves an older target as it was.
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(file.errorString());
        shrinker.shrinkToStreamAsJpeg(srcFile, file);
        QString reason;
        if (!platform::files::commitWhole(file, &reason))
            throw Exception(reason);
    } catch (const std::exception&) {
        ErrorHandler::instance().error(QStringLiteral("Error loading jpeg image") + srcFile->FullName());
    }
}

void FotoWorker::writePreviewImage()
{
    if (!fTempDir)
        return;
    IFileInfoPtr photo;
    // StartImage is considered only when there are sounds and the first has no photo; without
    // sounds the choice falls to the first of the photo list.
    if (!fSounds.empty()) {
        const SoundAttachment* attachment = fSounds.front()->getAttachment();
        if (attachment && attachment->getImageCount() > 0)
            photo = attachment->getImage(0);
        else
            photo = fStartImage;
    }
    if (!photo && !fImageFiles.empty())
        photo = fImageFiles.front();
    if (!photo)
        return;
    shrinkFile(photo, FileInfo::create(fTempDir, QStringLiteral("preview.jpg")), kPreviewBox, kPreviewBox);
}

} // namespace tellora
