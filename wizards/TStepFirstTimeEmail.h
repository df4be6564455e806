#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

class QLabel;
class QRadioButton;

namespace tellora {

// Asked once, before the first mail: does the user work with a mail program or with webmail in
// the browser. Continue stores the answer and sends the selected sound again, now the chosen
// way; Cancel stores nothing.
class TELLORA_WIZARDS_EXPORT TStepFirstTimeEmail : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

private:
    QLabel* lblIntro = nullptr;
    QRadioButton* rbMailProgram = nullptr;
    QLabel* lblMailProgram = nullptr;
    QRadioButton* rbWebmail = nullptr;
    QLabel* lblWebmail = nullptr;
    QLabel* lblNote = nullptr;
};

} // namespace tellora
