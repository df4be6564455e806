/*
 * Turns the reply left in the wizard's browser, or the failure reported by the transfer step, into
 * the closing page of an upload. activate() resets the page, picks one of these two sources and
 * then lays out and shows the result. Failures pass through onError(), which sets fFailed;
 * doLayout() reads that flag, so it has to run after the outcome is known. A navigation error that
 * comes later goes the same way: onError(), layout, display.
 */
#include "wizards/TStepActivatePage.h"

#include "common/AppProps.h"
#include "common/ProgramStarts.h"
#include "common/Translation.h"
#include "platform/web/HiddenBrowser.h"
#include "shell/ReportFailures.h"
#include "wizards/StepErrorLabel.h"
#include "wizards/TStepTransferring.h"
#include "wizards/TStepUploadInitialize.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tellora {

void TStepActivatePage::addComponents()
{
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(24, 24, 400, 17);
    edUrl = new QLineEdit(this);
    edUrl->setObjectName(QStringLiteral("edUrl"));
    edUrl->setGeometry(24, 48, 400, 21);
    edUrl->setReadOnly(true);
    btnOpen = new QPushButton(this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setGeometry(24, 80, 180, 25);
    connect(btnOpen, &QPushButton::clicked, this, [this] { reportFailures([this] { btnOpenClick(); }); });
    lblError = makeStepErrorLabel(this, 48);
}

void TStepActivatePage::activate(TWizardStep* oldStep)
{
    // Nothing further down resets the flag, so a failure from an earlier activation would
    // otherwise hide a new address.
    fFailed = false;
    lblError->hide();
    edUrl->clear();
    // The cast gives null for a null oldStep as well as for another kind of step; both cases read
    // the browser's reply.
    const auto* transfer = qobject_cast<TStepTransferring*>(oldStep);
    if (transfer && !transfer->failure().isEmpty())
        onError(transfer->failure());
    else
        readResult();
    doLayout();
    fMgr->display(this);
}

void TStepActivatePage::readResult()
{
    try {
        platform::web::HiddenBrowser* browser = fMgr->Browser();
        const QHash<QString, QString> values = TStepUploadInitialize::replyValues(
            browser ? browser->innerText() : QString(), QStringLiteral("|"));
        // A reply without a status falls back to this text, which is then shown as the error.
        // "status=OK" passes, as case is ignored below.
        const QString status
            = values.value(QStringLiteral("status"), translate("No status message returned"));
        if (status.compare(QStringLiteral("ok"), Qt::CaseInsensitive) == 0) {
            if (fMgr->ProcessVariant() == wpFacebook && !AppProps::isFacebookTested())
                AppProps::setFacebookTested(true);
            // A reply with status ok but no url still counts as a success; the field then holds
            // the substitute text, and doLayout() decides from it whether the button is enabled.
            edUrl->setText(values.value(QStringLiteral("url"), translate("url not found")));
        } else
            onError(status);
    } catch (const std::exception&) {
        onError(translate("Error while activating page"));
    }
}

void TStepActivatePage::doLayout()
{
    fButtonState = wbsDone;
    btnOpen->setText(translate("Open web browser") + QStringLiteral(".."));
    // A failure is said as one: the page names what the service or the transfer reported and
    // offers no address.
    if (fFailed) {
        fTitle = translate("Transfer failed");
        lblInfo->setText(translate("The photos could not be uploaded:"));
    } else {
        fTitle = translate("Transfer complete");
        lblInfo->setText(translate("Photos are now available at:"));
    }
    edUrl->setVisible(!fFailed);
    btnOpen->setVisible(!fFailed);
    // Strict parsing turns malformed text into an invalid address instead of repairing it.
    btnOpen->setEnabled(platform::web::HiddenBrowser::isNavigable(QUrl(edUrl->text(), QUrl::StrictMode)));
}

void TStepActivatePage::onError(const QString& msg)
{
    fFailed = true;
    lblError->setText(msg);
    lblError->show();
    edUrl->clear();
}

void TStepActivatePage::onBrowserNavigateError()
{
    // Title, info text and visibility depend on fFailed, so the layout is repeated before the page
    // is shown again.
    onError(translate("Error contacting web server"));
    doLayout();
    fMgr->display(this);
}

void TStepActivatePage::btnOpenClick()
{
    // Opened as a web page only: an address the service sent must not start a program.
    openUrl(QUrl(edUrl->text(), QUrl::StrictMode));
}

QString TStepActivatePage::getPotentialSuccessorSteps()
{
    return QStringLiteral("?not yet specified");
}

} // namespace tellora
