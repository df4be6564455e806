#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/SoundEditing.h"
#include "wizards/TwoSoundsStep.h"
#include "wizards/WorkerProgress.h"

#include <memory>

class QProgressBar;
class QRadioButton;
class QTimer;

namespace tellora {

class SoundTrackMerger;

// Joins a second MP3 or WMA file to the sound before or after it and stores the result in the
// sound's own file. The merge runs on a SoundTrackMerger; a merge that fails leaves the sound's
// file as it was and shows the merger's message, with Change and Cancel.
class TELLORA_WIZARDS_EXPORT TStepMergeSounds : public TwoSoundsStep {
    Q_OBJECT
public:
    using TwoSoundsStep::TwoSoundsStep;
    ~TStepMergeSounds() override;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    QString getPotentialSuccessorSteps() override;
    void onOkButtonClicked() override;
    void onCancelButtonClicked() override;

    void onMergeProgress(WindowMessageEvent& msg);
    void onMergeDone(const SoundTrackMerger& merger);
    void Timer1Timer();

protected:
    // Only MP3 and WMA files, from the folder of the sound's file.
    void chooseSecondFile() override;

private:
    void startMerge();

    QLabel* lblOrder = nullptr;
    QRadioButton* rbAppend = nullptr;
    QRadioButton* rbPrepend = nullptr;
    QProgressBar* progress = nullptr;
    ErrorLabels fErrors;
    QTimer* Timer1 = nullptr;
    std::unique_ptr<WorkerProgress> fProgress;
};

} // namespace tellora
