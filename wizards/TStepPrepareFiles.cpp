/*
 * Prepares the pictures for a slide show on a FotoWorker and then passes control on by itself,
 * without an OK button. activate() checks the preconditions and the process variant, reports
 * recordings that have no photo, and starts the worker; directories, archive and image sizes go to
 * it through the WizardManager, where later steps find them. When the worker ends,
 * onFotoWorkerDone() shows its error, activates the transfer or webmail step, or mails the archive
 * directly. fCancelled makes a late end of the worker harmless after Cancel.
 */
#include "wizards/TStepPrepareFiles.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "photos/FotoWorker.h"
#include "shell/ReportFailures.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundTrackList.h"
#include "wizards/EmailMgr.h"
#include "wizards/IWizardContainer.h"
#include "wizards/WizardManager.h"
#include "wizards/WorkerProgressPanel.h"

#include <QCoreApplication>

namespace tellora {

namespace {

// A static inside a function is built on first use. The observer is shared by all instances of the
// step, and an empty function switches it off.
std::function<void(FotoWorker*)>& workerObserver()
{
    static std::function<void(FotoWorker*)> observer;
    return observer;
}

} // namespace

TStepPrepareFiles::TStepPrepareFiles(QWidget* aOwner, WizardManager* mgr)
    : TWizardStep(aOwner, mgr)
{
}

// Defaulted here, where WorkerProgressPanel is a complete type, as deleting it through fProgress
// requires.
TStepPrepareFiles::~TStepPrepareFiles() = default;

void TStepPrepareFiles::setWorkerObserver(std::function<void(FotoWorker*)> observer)
{
    workerObserver() = std::move(observer);
}

void TStepPrepareFiles::addComponents()
{
    fProgress = std::make_unique<WorkerProgressPanel>(this, 40);
}

void TStepPrepareFiles::activate(TWizardStep* oldStep)
{
    // If an earlier step still has something to settle, control goes back to it before anything
    // here is set up.
    if (TWizardStep* first = PreCondition()) {
        fMgr->reactivate(first, this);
        return;
    }
    const TWizardProcess variant = fMgr->ProcessVariant();
    if (variant != wpFacebook && variant != wpEmail && variant != wpUpload)
        throw Exception(
            QStringLiteral("Unexpected process variant: %1 (743357)").arg(static_cast<int>(variant)));
    // Reset on each start, since the step may be activated again after a Cancel and would
    // otherwise ignore its worker's end.
    fCancelled = false;
    // Registered before the worker starts, so that its first progress messages reach the panel.
    fMgr->View()->setUploadProgressListener([this](WindowMessageEvent& msg) { onWorkerProgress(msg); });
    doLayout();
    fMgr->display(this);
    // A slide show, uploaded or mailed, carries only recordings with photos: one without is told,
    // never silently left behind, and with none left nothing is uploaded or mailed.
    if ((variant == wpUpload || variant == wpEmail) && !fMgr->ConvertToFlashMovie()) {
        const QStringList leftOut = recordingsWithoutPhotos();
        if (!leftOut.isEmpty()) {
            const QString why
                = (variant == wpUpload
                          ? translate("These recordings have no photo and are not uploaded: a slide "
                                      "show carries only recordings with photos.")
                          : translate("These recordings have no photo and are not mailed: a slide "
                                      "show carries only recordings with photos."))
                + QStringLiteral("\n") + leftOut.join(u'\n');
            // With three recordings of which one has photos, the other two are named in a warning
            // and the work goes on. With no image at all the same text becomes the step's error
            // and no worker is started.
            if (fMgr->getImageFileCount() == 0) {
                onError(why);
                return;
            }
            ErrorHandler::instance().warn(why);
        }
    }
    startFotoWorker();
}

// Lists by name the recordings that would be dropped. Those with no file, a file that does not
// exist or no content are passed over, as they are not recordings to warn about; a missing
// attachment and one with zero images count alike.
QStringList TStepPrepareFiles::recordingsWithoutPhotos() const
{
    QStringList names;
    for (int i = 0; i < fMgr->Sounds()->Count(); ++i) {
        const ISoundTrackPtr sound = fMgr->Sounds()->getItem(i);
        const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
        if (!file || !file->Exists() || sound->isEmpty())
            continue;
        if (const SoundAttachment* attachment = sound->getAttachment();
            attachment && attachment->getImageCount() > 0)
            continue;
        // A recording without a title is listed by its file name, so no line of the message is
        // blank.
        names << (sound->getTitle().isEmpty() ? file->Name() : sound->getTitle());
    }
    return names;
}

void TStepPrepareFiles::doLayout()
{
    // Cancel alone is offered, for the working state and for an error, which is why
    // onOkButtonClicked() is empty.
    fButtonState = wbsCancel;
    fTitle = translate("Processing...");
    fProgress->reset(*fMgr, false);
}

void TStepPrepareFiles::onError(const QString& msg)
{
    fProgress->showError(msg);
    fOkCaption.clear();
    // Displayed again so that the wizard takes over the changed state; the step stays open until
    // the user cancels.
    fMgr->display(this);
}

void TStepPrepareFiles::onOkButtonClicked() { }

// The flag is set before the base class closes the step, so an end of the worker that arrives from
// then on returns at once in onFotoWorkerDone().
void TStepPrepareFiles::onCancelButtonClicked()
{
    // The worker cannot be stopped halfway; what it made is simply not used.
    fCancelled = true;
    fFotoWorker = nullptr;
    TWizardStep::onCancelButtonClicked();
}

QString TStepPrepareFiles::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepTranferring, TStepWebmail");
}

void TStepPrepareFiles::startFotoWorker()
{
    // Starts from fresh figures, so nothing of an earlier run remains in the progress.
    fMgr->UploadProgress() = UploadProgressInfo();
    fProgress->setPosition(2);
    const TWizardProcess variant = fMgr->ProcessVariant();
    // Upload and Facebook get a new subdirectory for each run, which keeps the images of two runs
    // apart. For e-mail the directory is set to null, which also clears one left by an earlier
    // variant; the archive set below is what gets mailed.
    if (variant == wpUpload || variant == wpFacebook)
        fMgr->setTempShrinkedImagesDir(SystemInfo::getWorkingDir(QStringLiteral("Tellora\\FotoMail"))
                                           ->uniqueSubdir(QStringLiteral("upload_")));
    else
        fMgr->setTempShrinkedImagesDir(nullptr);
    fProgress->setStatus(translate("Shrinking images.."));

    auto* worker = new FotoWorker({}, {}, nullptr, fMgr->View()->getMessageTarget());
    std::vector<ISoundTrackPtr> sounds;
    for (int i = 0; i < fMgr->Sounds()->Count(); ++i)
        sounds.push_back(fMgr->Sounds()->getItem(i));
    worker->setSounds(sounds);
    // Facebook converts whatever the manager's setting says; the other variants follow the
    // setting.
    const bool toFlash = variant == wpFacebook || fMgr->ConvertToFlashMovie();
    worker->setConvertToFlash(toFlash);
    worker->setConvertToAvi(false);
    fMgr->setTempShrinkedImagesArchive(SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\Email"), QStringLiteral("slides"), QStringLiteral(".zav")));
    worker->setTempDir(fMgr->TempShrinkedImagesDir());
    worker->setTempShrinkImagesArchive(fMgr->TempShrinkedImagesArchive());
    worker->setFlashPreviewImage(toFlash && variant == wpFacebook);
    // Set before start(), so that even a very short run reports its end. onFotoWorkerDone() can
    // raise, hence the wrapper.
    worker->setOnTerminate(this, [this] { reportFailures([this] { onFotoWorkerDone(); }); });
    if (variant == wpFacebook) {
        TImageProps props = fMgr->ImageProps();
        // Square images of 300 pixels a side with a movie start image, of 600 without one. The
        // sizes are stored in the manager first, because setImageProps() below reads them back
        // from there.
        const int side = fMgr->MovieStartImage() ? 300 : 600;
        props.width = side;
        props.height = side;
        fMgr->setImageProps(props);
        worker->setStartImage(fMgr->MovieStartImage());
    }
    worker->setImageProps(fMgr->ImageProps());
    fFotoWorker = worker;
    // Called with the worker fully configured but not yet running.
    if (workerObserver())
        workerObserver()(worker);
    worker->start();
}

void TStepPrepareFiles::onWorkerProgress(WindowMessageEvent& msg)
{
    fProgress->onWorkerProgress(msg);
}

void TStepPrepareFiles::onFotoWorkerDone()
{
    // Cancelled: the user wants nothing of it any more.
    if (fCancelled)
        return;
    FotoWorker* worker = fFotoWorker.data();
    const QString error = worker ? worker->ErrorMessage() : QString();
    // An error keeps the step open with its message, and none of the following steps is activated.
    if (!error.isEmpty()) {
        onError(error);
        return;
    }
    fFotoWorker = nullptr;
    const TWizardProcess variant = fMgr->ProcessVariant();
    if (variant == wpFacebook || variant == wpUpload) {
        fMgr->activate(QStringLiteral("TStepTranferring"), this);
    } else if (variant == wpEmail && AppProps::useWebmail()) {
        fMgr->activate(QStringLiteral("TStepWebmail"), this);
    } else if (variant == wpEmail) {
        const QString text
            = translate("I have attached a slide show for you that I hope you will enjoy. To view it, "
                        "download Tellora for free: it also records audio messages and e-mails them "
                        "and your slide shows.")
            + QStringLiteral("\r\n\r\n") + EmailMgr::getAboutSentences();
        // Without webmail there is no further step: the archive is handed to the mail with its
        // text, and the base class's Cancel then closes up.
        EmailMgr::sendFile(fMgr->TempShrinkedImagesArchive(), QString(), text);
        TWizardStep::onCancelButtonClicked();
    } else {
        // activate() has already refused other variants, so this is reached only if the manager's
        // variant changed while the worker ran; the wrapper set in startFotoWorker() receives the
        // exception.
        throw Exception(QStringLiteral("Invalid process variant %1 (281026)").arg(static_cast<int>(variant)));
    }
}

} // namespace tellora
