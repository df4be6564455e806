#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tellora {

// The first step of an export: mail the wizard's sounds and photos (with a choice of photo size),
// upload them to the web service or post them to the social network. Posting is not offered yet:
// its button stays disabled.
class TELLORA_WIZARDS_EXPORT TStepSelectAnyAction : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    void doLayout() override;
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // Photos at 800 x 600 or 1024 x 768 by the list, then the preparation for mail.
    void btnEmailClick();
    // The upload service's address to the wizard, then the upload's first step.
    void btnUploadClick();
    void btnFacebookClick();
    // The upload service's information page in the web browser.
    void btnInfoClick();

private:
    QLabel* lblImages = nullptr;
    QLabel* lblImageCount = nullptr;
    QCheckBox* cbVoiceComments = nullptr;
    QPushButton* btnEmail = nullptr;
    QLabel* lblCompress = nullptr;
    QComboBox* cbSize = nullptr;
    QPushButton* btnFacebook = nullptr;
    QPushButton* btnUpload = nullptr;
    QPushButton* btnInfo = nullptr;
    QLineEdit* edHost = nullptr;
};

} // namespace tellora
