#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

class QLabel;

namespace tellora {

class TFoZavBrowser;

// Sends the user to the service's sign-in page in the help and browser window (social-network
// mode) under a new reference identifier of this installation. When the window reports the
// finished sign-in it is hidden and the step goes on by itself; the user may press Continue
// without waiting. Either way the session start asks the service again.
class TELLORA_WIZARDS_EXPORT TStepFacebookAuthorize : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // Lays out, shows the page and opens the sign-in page beside the window that holds the wizard
    // (nothing opens without one).
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    // The permissions the target needs count as asked for; the session starts again.
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

private:
    void openAuthorizationPage();
    void openAuthorizationPage(const QString& reference);
    void onAuthorized(TFoZavBrowser* window);

    QLabel* memInfo = nullptr;
};

} // namespace tellora
