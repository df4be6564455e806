/*
 * Makes reduced copies of the wizard's photos and continues to the webmail step. startShrinking
 * gives the wizard cloned tracks whose attachments already name the target files, then starts a
 * ShrinkWorker on pairs of source and target. fShrinkings keeps the source of each target, so that
 * onShrinkDone can put back the photos that were not written.
 */
#include "wizards/TStepShrinkFiles.h"

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundTrackList.h"
#include "wizards/IWizardContainer.h"
#include "wizards/WizardManager.h"
#include "wizards/WorkerProgressPanel.h"

#include <QSet>

namespace tellora {

TStepShrinkFiles::TStepShrinkFiles(QWidget* aOwner, WizardManager* mgr)
    : TWizardStep(aOwner, mgr)
{
}

// std::unique_ptr needs the complete WorkerProgressPanel to delete it, and its header is included
// here.
TStepShrinkFiles::~TStepShrinkFiles() = default;

void TStepShrinkFiles::addComponents()
{
    fProgress = std::make_unique<WorkerProgressPanel>(this, 40);
}

void TStepShrinkFiles::activate(TWizardStep*)
{
    fMgr->View()->setUploadProgressListener(
        [this](WindowMessageEvent& msg) { fProgress->onWorkerProgress(msg); });
    doLayout();
    fMgr->display(this);
    startShrinking();
}

void TStepShrinkFiles::doLayout()
{
    fButtonState = wbsCancel;
    fTitle = translate("Shrinking images..");
    fProgress->reset(*fMgr, true);
    fProgress->setBytesVisible(false);
}

// A failed shrinking is reported by onShrinkDone, which goes on to the next step all the same.
void TStepShrinkFiles::onError(const QString&) { }

QString TStepShrinkFiles::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepWebmail");
}

void TStepShrinkFiles::startShrinking()
{
    // The new attachments go to clones, so the tracks held before keep theirs with the original
    // photos.
    SoundTrackList clones;
    const ISoundTrackListPtr sounds = fMgr->Sounds();
    for (int i = 0; i < sounds->Count(); ++i)
        clones.Add(sounds->getItem(i)->clone());
    fMgr->setSounds(&clones);

    const IDirectoryInfoPtr folder = SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Email"))
                                         ->uniqueSubdir(QStringLiteral("shrink_"));
    fShrinkings.clear();
    QList<IFileInfoPtr> pairs;
    // Names given in this run: the targets are not written yet, so two photos of one name from two
    // folders would otherwise meet under one target.
    QSet<QString> given;
    for (int i = 0; i < clones.Count(); ++i) {
        const ISoundTrackPtr clone = clones.getItem(i);
        const SoundAttachment* old = clone->getAttachment();
        if (!old)
            continue;
        auto fresh = std::make_unique<SoundImageAttachment>();
        for (int k = 0; k < old->getImageCount(); ++k) {
            const IFileInfoPtr photo = old->getImage(k);
            IFileInfoPtr target = FileInfo::create(folder, photo->Name());
            // Captures target by reference, so each new candidate is tested. For stem "beach" and
            // extension ".jpg" the loop below tries beach.1.jpg, then beach.2.jpg, until one is
            // free.
            const auto taken = [&] { return target->Exists() || given.contains(target->Name()); };
            if (taken()) {
                const QString stem = photo->nameWithoutZavExtension();
                target = folder->uniqueFileName(stem, photo->Extension());
                // uniqueFileName knows only the files on disk.
                for (int n = 1; taken(); ++n)
                    target = FileInfo::create(
                        folder, QStringLiteral("%1.%2%3").arg(stem).arg(n).arg(photo->Extension()));
            }
            given.insert(target->Name());
            pairs << photo << target;
            fresh->addImage(target);
            // Entry i must belong to pair i, since onShrinkDone uses the worker's count as an
            // index. The raw pointer stays valid when the unique_ptr is moved into the clone.
            fShrinkings.push_back({ fresh.get(), k, photo });
        }
        clone->setAttachment(std::move(fresh));
    }
    if (pairs.isEmpty()) {
        onShrinkDone();
        return;
    }
    const TImageProps props = fMgr->ImageProps();
    auto* worker = new ShrinkWorker(pairs, QSize(props.width, props.height), props.quality);
    // Monitor, end handler and fWorker are all set before start, as the handler reads the result
    // through fWorker.
    worker->setProgressMonitor(fMgr->View()->getMessageTarget());
    worker->setOnTerminate(this, [this] { reportFailures([this] { onShrinkDone(); }); });
    fWorker = worker;
    worker->start();
}

void TStepShrinkFiles::onShrinkDone()
{
    // fWorker is null when there were no photos. After a failure with 3 of 5 pairs done, entries 3
    // and 4 get their source photos back.
    if (ShrinkWorker* worker = fWorker.data(); worker && !worker->ErrorMessage().isEmpty()) {
        // The photos from the failed one on were never written: they go as they are.
        for (std::size_t i = static_cast<std::size_t>(worker->PairsDone()); i < fShrinkings.size(); ++i)
            fShrinkings[i].attachment->replaceImage(fShrinkings[i].index, fShrinkings[i].source);
        ErrorHandler::instance().error(worker->ErrorMessage());
    }
    fWorker = nullptr;
    fShrinkings.clear();
    // The listener refers to this page's progress panel, so it is removed before another step
    // takes over.
    fMgr->View()->setUploadProgressListener({});
    fMgr->activate(QStringLiteral("TStepWebmail"), this);
}

} // namespace tellora
