#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tellora {

// The end of an upload: reads the service's answer to the last post ("status=ok|url=...") and
// shows the address of the published photos with a button that opens it in the desktop's web
// browser. A transfer that failed, or a status other than "ok", is shown as a failure with the
// reported text and no address. Done closes the wizard.
class TELLORA_WIZARDS_EXPORT TStepActivatePage : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // Reads the browser's page (or the failure of the transfer step that asked for this one),
    // lays out and shows the page.
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    void onError(const QString& msg) override;
    void onBrowserNavigateError() override;
    QString getPotentialSuccessorSteps() override;

    // The address field's text opened as a web page (only http and https are opened).
    void btnOpenClick();

private:
    void readResult();

    bool fFailed = false;
    QLabel* lblInfo = nullptr;
    QLineEdit* edUrl = nullptr;
    QPushButton* btnOpen = nullptr;
    QLabel* lblError = nullptr;
};

} // namespace tellora
