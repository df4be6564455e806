#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tellora {

// The general options: the user-interface language (applied from the next start, with a notice
// in the chosen language), webmail, and the reset of two remembered warning answers.
class TELLORA_WIZARDS_EXPORT TStepGeneralOptions : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // Fills the language list, selects the preferred language (English when it is none of them).
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    // Stores the choices and closes the whole wizard; choices the settings did not take keep
    // the step, with the reason on it.
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // Shows the restart notice, in the chosen language, while the choice differs from the
    // preferred language.
    void listLangClick();
    // The file-association dialog of the desktop: there is none here, so the button stays hidden.
    void btnFileAssocClick();
    // Forgets "DontShowDiaryFotoWarning" and "DoDeleteImage" and shows the check mark; when the
    // settings could not be changed, the reason instead.
    void btnResetDefaultsClick();
    void translateControls();
    // Stores webmail and, when it changed, the language, which the running program keeps.
    void applyGeneralOptions();

private:
    // The selected language's locale; English when nothing is selected.
    QString chosenLanguage() const;

    QLabel* lblLang = nullptr;
    QListWidget* listLang = nullptr;
    QLabel* lblRestart = nullptr;
    QLabel* lblEmail = nullptr;
    QCheckBox* checkWebmail = nullptr;
    QPushButton* btnFileAssoc = nullptr;
    QPushButton* btnResetDefaults = nullptr;
    QWidget* lblOk = nullptr;
    QLabel* lblError = nullptr;
};

} // namespace tellora
