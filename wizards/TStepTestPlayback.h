#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "wizards/TWizardStep.h"

class QLabel;
class QPushButton;

namespace tellora {

// The playback test: the welcome recording of the interface language through the clip player,
// so that the user hears whether the speakers work, and the way to the sound panel.
class TELLORA_WIZARDS_EXPORT TStepTestPlayback : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;
    ~TStepTestPlayback() override;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    // Continue (outside the options menu): on to the recording test.
    void onOkButtonClicked() override;
    void onCancelButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // The welcome recording a first start copies; none (after telling the user which file was
    // missing) when it is not installed.
    IFileInfoPtr findWelcomeSound();
    void btnPlayClick();
    void btnSpeakerClick();
    void translateControls();

private:
    void onPreviewFinished();
    void leave();

    QPushButton* btnPlay = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btnSpeaker = nullptr;
};

} // namespace tellora
