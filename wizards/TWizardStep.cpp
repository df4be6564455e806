/*
 * Supplies the default behaviour of a wizard page: activation lays the page out and passes it to
 * the manager for display, Cancel returns to the options menu or ends the wizard, and the other
 * event handlers do nothing until a step overrides them.
 */
#include "wizards/TWizardStep.h"

#include "common/Translation.h"
#include "wizards/IWizardContainer.h"
#include "wizards/WizardManager.h"

namespace tellora {

namespace {
const QString kOptionsMenu = QStringLiteral("TStepSelectOptions");
}

TWizardStep::TWizardStep(QWidget* aOwner, WizardManager* mgr)
    : QFrame(aOwner)
    , fMgr(mgr)
    , fOkCaption(translate("OK"))
    , fCancelCaption(translate("Cancel"))
{
    hide();
}

TWizardStep::~TWizardStep() = default;

void TWizardStep::addComponents() { }

void TWizardStep::onError(const QString&) { }

void TWizardStep::onBrowserNavigateError() { }

void TWizardStep::onBrowserDocumentComplete() { }

void TWizardStep::onProgress(WindowMessageEvent&) { }

void TWizardStep::onCancelButtonClicked()
{
    // The menu itself is excluded, as its Cancel would otherwise activate the menu again instead
    // of finishing.
    if (fMgr->ProcessVariant() == wpMenu && className() != kOptionsMenu)
        fMgr->activate(kOptionsMenu, this);
    else
        fMgr->finish();
}

void TWizardStep::showMyControls(bool) { }

void TWizardStep::activate(TWizardStep*)
{
    doLayout();
    fMgr->display(this);
}

void TWizardStep::doLayout() { }

void TWizardStep::onOkButtonClicked() { }

QString TWizardStep::getPotentialSuccessorSteps()
{
    return QStringLiteral("missing override (529783)");
}

QString TWizardStep::className() const
{
    // metaObject() is virtual, so a derived step with Q_OBJECT yields its own name:
    // "tellora::TStepWebmail" becomes "TStepWebmail".
    return QString::fromLatin1(metaObject()->className()).section(QStringLiteral("::"), -1);
}

void TWizardStep::setButtonStateNow(TWizardButtonState state)
{
    fButtonState = state;
    fMgr->View()->setButtonState(state);
}

} // namespace tellora
