#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

class QPushButton;

namespace tellora {

// The options menu: one column of six buttons leading to the recording options, the recording
// and playback tests, the general options and the folders, and the update check. "Done" closes
// the options wizard; every other step's Cancel comes back here.
class TELLORA_WIZARDS_EXPORT TStepSelectOptions : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // Title "Options", only the Cancel button, captioned "Done".
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    QString getPotentialSuccessorSteps() override;

    // The one handler of the six buttons: the sender decides the step, activated with the menu as
    // predecessor; "Check for updates" starts the check and closes the wizard. A sender that is
    // none of the buttons raises "Unknown step for button: <caption>". A step this build does not
    // have yet beeps.
    void btnRecOptionsClick(QPushButton* sender);

private:
    QPushButton* btnRecOptions = nullptr;
    QPushButton* btnTestRecord = nullptr;
    QPushButton* btnTestPlayback = nullptr;
    QPushButton* btnGeneral = nullptr;
    QPushButton* btnPaths = nullptr;
    QPushButton* btnCheckUpdate = nullptr;
};

} // namespace tellora
