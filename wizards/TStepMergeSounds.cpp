/*
 * Merges a second audio file into the wizard's sound, before or after it. Activation loads the
 * first sound, shows the page and asks for the second file at once. Continue stops a running
 * preview, then startMerge checks the target, fixes the file order and hands a SoundTrackMerger to
 * a worker. Progress messages arrive through the container's listener and reach the bar through
 * fProgress, helped by Timer1. When the worker is done, onMergeDone either leaves the step or
 * shows the error.
 */
#include "wizards/TStepMergeSounds.h"

#include "common/FileInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/SoundTrackMerger.h"
#include "wizards/IWizardContainer.h"
#include "wizards/SoundEditing.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace tellora {

TStepMergeSounds::~TStepMergeSounds() = default;

void TStepMergeSounds::addComponents()
{
    // The base class goes first, since this page adds its order and progress controls to the ones
    // the base provides.
    TwoSoundsStep::addComponents();
    lblOrder = new QLabel(this);
    lblOrder->setObjectName(QStringLiteral("lblOrder"));
    lblOrder->move(24, 160);
    QFont bold = lblOrder->font();
    bold.setBold(true);
    lblOrder->setFont(bold);
    rbAppend = new QRadioButton(this);
    rbAppend->setObjectName(QStringLiteral("rbAppend"));
    rbAppend->setGeometry(88, 180, 313, 18);
    rbAppend->setChecked(true);
    rbPrepend = new QRadioButton(this);
    rbPrepend->setObjectName(QStringLiteral("rbPrepend"));
    rbPrepend->setGeometry(88, 204, 297, 17);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setGeometry(40, 240, 385, 17);
    progress->setTextVisible(false);
    progress->hide();
    fErrors = addErrorLabels(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, &TStepMergeSounds::Timer1Timer);
    // Takes the bar and the timer, so both must exist by now; the page stays their parent.
    fProgress = std::make_unique<WorkerProgress>(progress, Timer1);
}

void TStepMergeSounds::activate(TWizardStep*)
{
    fTitle = translate("Merge sounds");
    fButtonState = wbsContinueCancel;
    loadFirstSound();
    doLayout();
    fMgr->display(this);
    // Comes last, so that the page is already visible behind the file dialog.
    chooseSecondFile();
}

void TStepMergeSounds::doLayout()
{
    layoutSoundRows();
    lblOrder->setText(translate("Order"));
    lblOrder->adjustSize();
    rbAppend->setText(translate("Append (File1...File2)"));
    rbPrepend->setText(translate("Prepend (File2...File1)"));
    // A new layout puts the page back to its idle look: no timer, no bar and no error text.
    Timer1->stop();
    progress->hide();
    showErrorLabels(fErrors, QString());
}

QString TStepMergeSounds::getPotentialSuccessorSteps()
{
    return QString();
}

void TStepMergeSounds::chooseSecondFile()
{
    showErrorLabels(fErrors, QString());
    // The dialog opens in the folder of the first sound's file; without a sound or a file the
    // folder is an empty string.
    const IFileInfoPtr file = fSound ? fSound->getClassification() : nullptr;
    const QString folder = file ? file->Directory()->FullName() : QString();
    // Names are case-sensitive here: the capitals a Windows-made file may carry are listed too.
    const QStringList chosen = UserDialogs::instance()->askOpenFileNames(
        QString(), translate("Audio file") + QStringLiteral(" (*.mp3 *.wma *.MP3 *.WMA)"), folder, false);
    // A cancelled dialog gives an empty list and leaves the second sound as it was.
    if (!chosen.isEmpty())
        setSecondSound(FileInfo::create(chosen.constFirst()));
}

void TStepMergeSounds::onOkButtonClicked()
{
    // The merge starts from a callback, by which time the page may have been destroyed; the
    // QPointer is null then and nothing happens.
    QPointer<TStepMergeSounds> self(this);
    stopPreviewThen([self] {
        if (self)
            self->startMerge();
    });
}

void TStepMergeSounds::startMerge()
{
    // Without both sounds Continue has no effect.
    if (!fSound || !fSound2)
        return;
    // Checked before any control is locked, so the page stays usable when the result could not be
    // written.
    if (const QString unwritable = editResultUnwritable(fSound); !unwritable.isEmpty()) {
        showErrorLabels(fErrors, unwritable);
        return;
    }
    // The original recording is preferred as the source; if there is none or its file is gone, the
    // classification file takes its place.
    IFileInfoPtr first = fSound->getOriginal();
    if (!first || !first->Exists())
        first = fSound->getClassification();
    const IFileInfoPtr second = fSound2->getClassification();
    // The order of the list is the order in the result: append gives File1, File2 and prepend
    // gives File2, File1.
    const QList<IFileInfoPtr> files = rbAppend->isChecked() ? QList<IFileInfoPtr> { first, second }
                                                            : QList<IFileInfoPtr> { second, first };
    QPointer<TStepMergeSounds> self(this);
    fMgr->View()->setUploadProgressListener([self](WindowMessageEvent& msg) {
        if (self)
            self->onMergeProgress(msg);
    });
    auto* merger = new SoundTrackMerger(fSound, files, nullptr);
    progress->setRange(0, merger->calculateTicks());
    progress->setValue(0);
    // The file list is already fixed, so the controls that could change it are locked, and wbsNone
    // takes the wizard's buttons away while the worker runs.
    btnChange->setEnabled(false);
    rbAppend->setEnabled(false);
    rbPrepend->setEnabled(false);
    progress->show();
    setButtonStateNow(wbsNone);
    // The callback reads the error text from the merger, so the merger must still exist when it
    // runs.
    startEditingWorker(merger, this, [self, merger] {
        if (self)
            self->onMergeDone(*merger);
    });
}

void TStepMergeSounds::onMergeProgress(WindowMessageEvent& msg)
{
    fProgress->onProgress(msg);
}

void TStepMergeSounds::Timer1Timer()
{
    fProgress->tick();
}

void TStepMergeSounds::onMergeDone(const SoundTrackMerger& merger)
{
    // The listener belongs to this merge alone and is removed first, so that a late message cannot
    // move the bar again.
    fMgr->View()->setUploadProgressListener({});
    Timer1->stop();
    progress->hide();
    // An empty error text means success. The step then leaves through the base class's cancel
    // path, past its own override, as the preview was stopped before the merge.
    if (merger.ErrorMesssage().isEmpty()) {
        TWizardStep::onCancelButtonClicked();
        return;
    }
    showErrorLabels(fErrors, merger.ErrorMesssage());
    btnChange->setEnabled(true);
    setButtonStateNow(wbsCancel);
}

void TStepMergeSounds::onCancelButtonClicked()
{
    // The preview must not play on after the page has closed.
    stopPreview();
    TWizardStep::onCancelButtonClicked();
}

} // namespace tellora
