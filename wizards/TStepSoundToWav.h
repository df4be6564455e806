#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/SoundEditing.h"
#include "wizards/TWizardStep.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace tellora {

// The preparation before a recording is continued: the sound's working WAV copy is decoded on
// a WavWorker while an endless bar shows that something happens; then the opener continues the
// recording at the end of the sound and the wizard closes. A failed decoding drops the working
// copy, shows why and offers Cancel, and the opener is not asked: a recording appended to a
// missing or short copy would replace the stored sound with less than it held.
class TELLORA_WIZARDS_EXPORT TStepSoundToWav : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;
    ~TStepSoundToWav() override;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    QString getPotentialSuccessorSteps() override;

    void startWavConversion();
    // On the main thread when the worker has ended; errorMessage is empty after a conversion that
    // succeeded.
    void onWavConversionDone(const QString& errorMessage);
    void Timer1Timer();

private:
    QLabel* lblProcessing = nullptr;
    ErrorLabels fErrors;
    QProgressBar* progress1 = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace tellora
