/*
 * Obtains a new reference, builds the sign-in address from it and opens that address in a browser
 * window beside the wizard. The upload session then starts through onOkButtonClicked(), reached
 * either from the button or from the window's report of a finished sign-in. Both the reference and
 * that report arrive later, so the callbacks check that the step still exists or is still the
 * current one before they act.
 */
#include "wizards/TStepFacebookAuthorize.h"

#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "wizards/FacebookTargets.h"
#include "wizards/IWizardContainer.h"
#include "wizards/SecretStoreWait.h"
#include "wizards/TFoZavBrowser.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QPointer>

namespace tellora {

void TStepFacebookAuthorize::addComponents()
{
    memInfo = new QLabel(this);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setGeometry(24, 24, 530, 120);
    memInfo->setWordWrap(true);
    memInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TStepFacebookAuthorize::activate(TWizardStep*)
{
    doLayout();
    fMgr->display(this);
    openAuthorizationPage();
}

void TStepFacebookAuthorize::doLayout()
{
    fButtonState = wbsContinueCancel;
    fTitle = translate("Authorize Facebook upload");
    memInfo->setText(
        translate("A browser window has been opened to establish a connection to Facebook. Please "
                  "activate that window and authorize the upload to Facebook. Then click the "
                  "Continue button below to start the upload."));
}

void TStepFacebookAuthorize::openAuthorizationPage()
{
    // The new reference goes into the user's secrets away from the window; the page opens after.
    withSecrets<QString>(this, &newFacebookReference, [this](const QString& reference) {
        if (fMgr->Step() != this)
            return; // the user left the page meanwhile
        openAuthorizationPage(reference);
    });
}

void TStepFacebookAuthorize::openAuthorizationPage(const QString& reference)
{
    QWidget* wizardWindow = fMgr->View() ? fMgr->View()->getContainer() : nullptr;
    // The browser window belongs to the window around the wizard's container. If the view, the
    // container or its parent is missing, nothing opens, though Continue still works.
    QWidget* owner = wizardWindow ? wizardWindow->parentWidget() : nullptr;
    if (!owner)
        return;
    const QUrl address = facebookAuthorizationUrl(reference, fMgr->FacebookInfo());
    TFoZavBrowser* window = TFoZavBrowser::showExternalPage(owner, address.toString(), zbFacebook);
    if (!window)
        return;
    // The handler touches nothing of its own after the call: the step unregisters it on the way.
    QPointer<TStepFacebookAuthorize> self(this);
    // The window may outlive the step. The guarded pointer turns null when the step is destroyed,
    // and the handler then only removes itself.
    window->setOnFacebookAuthorized([self](TFoZavBrowser* sender) {
        if (self)
            self->onAuthorized(sender);
        else
            sender->setOnFacebookAuthorized({});
    });
}

void TStepFacebookAuthorize::onAuthorized(TFoZavBrowser* window)
{
    // Unregistered before anything else, so that a second report from the same window cannot move
    // the wizard on twice.
    window->setOnFacebookAuthorized({});
    if (fMgr->Step() != this)
        return;
    window->hide();
    reportFailures([this] { onOkButtonClicked(); });
}

void TStepFacebookAuthorize::onOkButtonClicked()
{
    // Held by reference, so the assignment changes the manager's own record and not a copy.
    RFacebookInfo& info = fMgr->FacebookInfo();
    info.PermissionsRequested = info.PermissonsNeeded;
    fMgr->activate(QStringLiteral("TStepUploadInitialize"), this);
}

QString TStepFacebookAuthorize::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepUploadInitialize");
}

} // namespace tellora
