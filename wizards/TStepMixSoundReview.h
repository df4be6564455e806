#pragma once

#include "wizards/WizardsExport.h"

#include "common/FileStamp.h"
#include "common/IFileInfo.h"
#include "wizards/SoundEditing.h"
#include "wizards/TWizardStep.h"
#include "wizards/WorkerProgress.h"

#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tellora {

class SoundEditingWorker;
class TStepMixSounds;

// Mixes the mix step's two files into its temporary WAV on a SoundTrackMixer, then lets the user
// listen to the result, go back and change the levels, export the result into a file of its own,
// or save it over the sound in the sound's format (SoundTrackCompressor). What the mixer or the
// compressor reports as failed is shown here: Save is offered only after a mix that succeeded,
// and a failed save or export leaves the wizard open with the sound's file as it was. Save never
// replaces a sound's file that another program changed after the mix read it: it says so, and
// Back mixes the file as it is then.
class TELLORA_WIZARDS_EXPORT TStepMixSoundReview : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;
    ~TStepMixSoundReview() override;

    void addComponents() override;
    // Raises Exception when oldStep is not the mix step.
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    QString getPotentialSuccessorSteps() override;
    // Save.
    void onOkButtonClicked() override;
    void onCancelButtonClicked() override;

    // Busy: only the bar and "Processing...", no buttons. Otherwise the result's controls, and
    // Save when the mix succeeded.
    void showProcessing(bool busy);
    void startMix();
    void saveMix();
    // A ".wav" target gets a copy of the mix; any other is encoded into its format.
    void exportMixTo(const IFileInfoPtr& file);
    void btnPlay1Click();
    void btnBackClick();
    void btnExportClick();

private:
    // The preview ended by itself.
    void onPreviewFinished();
    // Ends a running preview, then runs next once the clip player has let go of the result file.
    void stopMixPlaybackThen(std::function<void()> next);
    // Runs worker with the bar from position 5 of maximum; done gets its error text.
    void runWorker(SoundEditingWorker* worker, int maximum, std::function<void(const QString&)> done);
    // The worker's end: the bar stops, and an error is shown.
    void workerEnded(const QString& error);
    // Whether the sound's file is no longer the version the mix was made from; then its working
    // copy is of the old version too, and the next mix decodes the file afresh.
    bool soundChangedSinceMix();

    QPointer<TStepMixSounds> fPreviousStep;
    bool fPlaying = false;
    bool fMixSucceeded = false;
    // The version of the sound's file the mix was made from.
    FileStamp fSoundReadAs;
    QPushButton* btnPlay1 = nullptr;
    QPushButton* btnBack = nullptr;
    QLabel* lblBack = nullptr;
    QPushButton* btnExport = nullptr;
    QLabel* lblExport = nullptr;
    QLabel* lblProcessing = nullptr;
    QProgressBar* progress = nullptr;
    ErrorLabels fErrors;
    QTimer* Timer1 = nullptr;
    std::unique_ptr<WorkerProgress> fProgress;
};

} // namespace tellora
