#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/FacebookTargets.h"
#include "wizards/TWizardStep.h"

#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tellora {

// The first page of a post to the social network: title, message and where the post goes (the
// user's own wall, a page liked or administered, the product's fan page), with a preview of the
// movie the post will show and the choice to sign in as someone else. Continue records the target
// in the wizard's FacebookInfo and starts the session; a target that needs a recipient puts the
// recipient step in front of the file preparation.
class TELLORA_WIZARDS_EXPORT TStepFacebookTitle : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    void doLayout() override;
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // Builds the movie of the wizard's sounds into a new "preview*.swf" of the working folder and
    // opens it in the movie viewer when done; with the wizard's start picture (no photo attached)
    // the user is told that the skin's picture stands in.
    void btnPreviewClick();

private:
    // The page's choices into the wizard, once the user's secrets took a change of user.
    void goOn(const RFacebookInfo& info, bool recipientFirst);

    bool fAskingSecrets = false;
    QLabel* lblTitle = nullptr;
    QLineEdit* edTitle = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblOptional = nullptr;
    QPlainTextEdit* memMessage = nullptr;
    QLabel* memInfo = nullptr;
    QPushButton* btnPreview = nullptr;
    QLabel* lblUploadTo = nullptr;
    std::map<FacebookTarget, QRadioButton*> rbTargets;
    QCheckBox* cbChangeUser = nullptr;
};

} // namespace tellora
