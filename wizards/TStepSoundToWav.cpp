/*
 * Makes sure the edited sound has a working WAV, then asks the opener to continue the recording
 * and closes the wizard. activate shows the step and calls startWavConversion, which starts a
 * WavWorker or, if the WAV is already there, goes straight to onWavConversionDone. Both ways meet
 * in that method, which alone decides between going on and showing an error.
 */
#include "wizards/TStepSoundToWav.h"

#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "wizards/IWizardContainer.h"
#include "wizards/SoundEditing.h"
#include "wizards/WavWorker.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace tellora {

TStepSoundToWav::~TStepSoundToWav() = default;

void TStepSoundToWav::addComponents()
{
    lblProcessing = new QLabel(this);
    lblProcessing->setObjectName(QStringLiteral("lblProcessing"));
    lblProcessing->setGeometry(40, 64, 249, 17);
    fErrors = addErrorLabels(this);
    progress1 = new QProgressBar(this);
    progress1->setObjectName(QStringLiteral("progress1"));
    progress1->setGeometry(79, 152, 266, 17);
    progress1->setTextVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TStepSoundToWav::Timer1Timer);
}

void TStepSoundToWav::activate(TWizardStep*)
{
    fTitle = translate("Processing...");
    fButtonState = wbsNone;
    doLayout();
    // Displayed before the conversion starts, because startWavConversion can close the wizard at
    // once when there is no sound or nothing to convert.
    fMgr->display(this);
    startWavConversion();
}

void TStepSoundToWav::doLayout()
{
    lblProcessing->setText(translate("Processing..."));
    lblProcessing->show();
    progress1->show();
    showErrorLabels(fErrors, QString());
}

QString TStepSoundToWav::getPotentialSuccessorSteps()
{
    return QString();
}

void TStepSoundToWav::startWavConversion()
{
    const ISoundTrackPtr sound = editedSound(*fMgr);
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (!file) {
        onCancelButtonClicked();
        return;
    }
    const IFileInfoPtr original = sound->getOriginal();
    if (original && original->Exists()) {
        onWavConversionDone(QString());
        return;
    }
    // Set before the worker starts, so the sound already names a file that does not hold the audio
    // yet. onWavConversionDone has to take it back after a failure.
    sound->setOriginal(tempWavFileFor(file));
    auto* worker = new WavWorker(sound);
    // The step may be destroyed before the worker ends; the QPointer is null then and the result
    // is dropped.
    QPointer<TStepSoundToWav> self(this);
    worker->setOnTerminate(this, [self, worker] {
        if (self)
            self->onWavConversionDone(worker->ErrorMessage());
    });
    worker->setRecorder(SoundMgr::getInstance().getRecorder());
    progress1->setRange(0, 100);
    progress1->setValue(0);
    Timer1->start();
    worker->start();
}

void TStepSoundToWav::onWavConversionDone(const QString& errorMessage)
{
    Timer1->stop();
    progress1->setValue(100);
    if (!errorMessage.isEmpty()) {
        // If a partly written copy stayed, the next startWavConversion would find it existing and
        // skip the decoding.
        if (const ISoundTrackPtr sound = editedSound(*fMgr)) {
            if (const IFileInfoPtr original = sound->getOriginal())
                original->deleteFile();
            sound->setOriginal(nullptr);
        }
        lblProcessing->hide();
        progress1->hide();
        showErrorLabels(fErrors, errorMessage);
        setButtonStateNow(wbsCancel);
        return;
    }
    fMgr->View()->forwardAction(ACTION_RECORD_APPEND);
    onCancelButtonClicked();
}

void TStepSoundToWav::Timer1Timer()
{
    // The bar shows activity, not progress: 90 becomes 100, then 110 is over the limit and it
    // restarts at 0. At 100 ms a tick, one round takes 11 ticks, about 1.1 seconds.
    const int next = progress1->value() + 10;
    progress1->setValue(next > 100 ? 0 : next);
}

} // namespace tellora
