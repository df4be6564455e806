/*
 * Builds one movie on a worker thread and keeps a progress window informed. Execute calls build up
 * to kAttempts times, and build sets up a fresh maker, prepares it and saves it, while the maker's
 * reports come back through reportProgress, where Cancel turns into an exception. However Execute
 * ends, finished() is posted to the worker object's own thread to clean up, open the movie and
 * close the window. Sounds, start image and sizes must be set before the thread starts, since
 * build reads them without a lock.
 */
#include "photos/FlashWorker.h"

#include <QFile>
#include <QLabel>
#include <QWidget>
#include <new>

#include "common/Exception.h"
#include "common/ProgramStarts.h"
#include "common/Translation.h"
#include "photos/PlainFlashMaker.h"
#include "shell/TFoDownloadProgress.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"

namespace tellora {

namespace {

FlashWorker::Launcher& launcher()
{
    static FlashWorker::Launcher value;
    return value;
}

FlashWorker::AttemptHook& attemptHook()
{
    static FlashWorker::AttemptHook value;
    return value;
}

// Thrown out of the build when the user pressed Cancel.
struct BuildCancelled : std::exception {
    const char* what() const noexcept override { return "Cancelled"; }
};

} // namespace

void FlashWorker::setLauncher(Launcher value)
{
    launcher() = std::move(value);
}

void FlashWorker::setAttemptHook(AttemptHook hook)
{
    attemptHook() = std::move(hook);
}

FlashWorker::FlashWorker(const std::vector<IFileInfoPtr>& imageFiles,
    const std::vector<IFileInfoPtr>& audioFiles, int showWidth, int showHeight, int fps,
    const IFileInfoPtr& targetFile)
    : fImageFiles(imageFiles)
    , fAudioFiles(audioFiles)
    , fWidth(showWidth)
    , fHeight(showHeight)
    , fFps(fps)
    , fProgressSteps(int(imageFiles.size() + audioFiles.size()) + 3)
    , fTargetFile(targetFile)
{
    if (!targetFile)
        throw Exception(QStringLiteral("TargetFile must be specified. It can not be empty."));
    // Conversions during the build use the recorder client, which must be made on this thread.
    SoundMgr::getInstance().getRecorder();
    // The cast gives null when the current form is not a widget or there is none; the window then
    // has no owner.
    auto* owner = dynamic_cast<QWidget*>(getCurrentZavForm().get());
    fProgressMonitor = new TFoDownloadProgress(owner, translate("Processing..."), targetFile->FullName());
    fProgressMonitor->setWindowTitle(translate("Convert to Flash movie"));
    if (auto* title = fProgressMonitor->findChild<QLabel*>(QStringLiteral("lblFormTitle"))) {
        title->setText(translate("Convert to Flash movie"));
        title->adjustSize();
    }
    fProgressMonitor->setAdvancedCalcProgress(true);
    fProgressMonitor->show();
}

FlashWorker::~FlashWorker()
{
    if (fProgressMonitor)
        fProgressMonitor->deleteLater();
}

void FlashWorker::setSounds(const ISoundTrackListPtr& value)
{
    fSounds = value;
    // Replaces the end computed in the constructor. Two sounds with one photo each give 1 + 2 + 2
    // = 5 steps.
    fProgressSteps = 1;
    for (int i = 0; value && i < value->Count(); ++i) {
        const SoundAttachment* attachment = value->getItem(i)->getAttachment();
        fProgressSteps += 1 + (attachment ? attachment->getImageCount() : 0);
    }
}

void FlashWorker::setDimensions(QPoint value)
{
    fWidth = value.x();
    fHeight = value.y();
}

bool FlashWorker::reportProgress(UploadProgressMessageType kind, int amount)
{
    // An interruption is no Cancel: the maker goes on, and build() skips the steps it has not
    // begun.
    if (isInterruptionRequested())
        return true;
    // Only kinds from upDeltaImages to upDeltaOther move the bar; a report of another kind still
    // asks the window about Cancel.
    if (kind >= upDeltaImages && kind <= upDeltaOther)
        fProgressPosition += amount;
    bool cancel = false;
    if (TFoDownloadProgress* window = fProgressMonitor.data())
        window->onDownloadProgress(
            this, quint32(fProgressPosition.load()), quint32(fProgressSteps), 0, QString(), cancel);
    if (cancel)
        fCancelled = true;
    return !cancel;
}

void FlashWorker::build(int attempt)
{
    if (attemptHook())
        attemptHook()(attempt);
    // Frees the failed attempt's maker before the next one is made, so a retry after running out
    // of memory does not hold two.
    fFlash.reset();
    auto maker = std::make_unique<PlainFlashMaker>(fImageFiles, fAudioFiles, fWidth, fHeight, fFps);
    maker->setTargetFile(fTargetFile);
    maker->setOnProgress([this](UploadProgressMessageType kind, int amount) {
        if (!reportProgress(kind, amount))
            throw BuildCancelled();
        return true;
    });
    maker->setSounds(fSounds);
    maker->setStartImage(fStartImage);
    fFlash = std::move(maker);
    // The result is not used: a Cancel here stays in fCancelled and is seen before save().
    reportProgress(upDeltaOther, 1);
    if (!isInterruptionRequested()) {
        if (fSounds) {
            fFlash->setShowPlayStopButtons(true);
            fFlash->setForceStopAtEnd(true);
            fFlash->setWrapFirstImage(true);
            fFlash->setReplayButton(true);
            fFlash->prepareNew();
        } else {
            fFlash->prepare();
        }
    }
    const QSize stage = fFlash->getDimensions();
    // A retry after save() failed therefore starts from the fitted size, not from the one first
    // asked for.
    fWidth = stage.width();
    fHeight = stage.height();
    if (!isInterruptionRequested() && !fCancelled) {
        fWriting = true;
        fFlash->save();
        fSucceeded = !fCancelled;
    }
}

void FlashWorker::Execute()
{
    // The end shows on the main thread before the terminate handler runs.
    struct PostFinish {
        FlashWorker* worker;
        ~PostFinish()
        {
            // The destructor posts this on return and on exception alike; with the worker as
            // context the call runs on the thread the worker object belongs to.
            QMetaObject::invokeMethod(
                worker, [w = worker] { w->finished(); }, Qt::QueuedConnection);
        }
    } postFinish { this };
    for (int attempt = 1;; ++attempt) {
        try {
            build(attempt);
            return;
        } catch (const std::bad_alloc&) {
            // Attempts 1 to 3 loop round; the fourth becomes an ordinary error with a readable
            // text.
            if (attempt >= kAttempts)
                throw Exception(QStringLiteral("Out of memory while making the movie"));
        } catch (const BuildCancelled&) {
            deletePartialResult();
            return;
        }
    }
}

void FlashWorker::deletePartialResult() const
{
    // Before the movie is written a file of that name is still the user's own.
    if (!fWriting)
        return;
    if (fFlash && fFlash->MovieFile())
        QFile::remove(fFlash->MovieFile()->FullName());
    // For a .swf target this is the same path again, and remove() merely returns false.
    QFile::remove(fTargetFile->FullName());
}

void FlashWorker::finished()
{
    if (fCancelled)
        deletePartialResult();
    // Only a movie written whole is opened.
    if (fOpenOnFinish && fSucceeded && !isInterruptionRequested()) {
        // An archive is opened as the movie written beside it.
        const QString file
            = fFlash && fFlash->MovieFile() ? fFlash->MovieFile()->FullName() : fTargetFile->FullName();
        if (launcher())
            launcher()(file, fWidth, fHeight);
        else
            launchSwfPeek(file, fWidth, fHeight);
    }
    if (fProgressMonitor) {
        fProgressMonitor->close();
        fProgressMonitor->deleteLater();
        // Cleared so that the destructor does not schedule a second deletion.
        fProgressMonitor = nullptr;
    }
}

} // namespace tellora
