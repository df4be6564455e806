/*
 * Turns a button state into the visibility and translated caption of both buttons, without
 * touching a window; TfoWizard::setButtonState applies the result.
 */
#include "wizards/TWizardButtonState.h"

#include "common/Exception.h"
#include "common/Translation.h"

namespace tellora {

WizardButtons wizardButtons(TWizardButtonState state)
{
    const QString cont = translate("Continue");
    const QString cancel = translate("Cancel");
    switch (state) {
    case wbsContinueCancel:
        return { true, cont, true, cancel };
    case wbsCancel:
        return { false, cont, true, cancel };
    case wbsContinue:
        return { true, cont, false, cancel };
    case wbsDone:
        return { false, cont, true, translate("Done") };
    case wbsOkCancel:
        return { true, translate("OK"), true, cancel };
    case wbsBack:
        return { false, cont, true, translate("Back") };
    case wbsNone:
        return { false, cont, false, cancel };
    }
    // The switch has no default, so compilers can warn when a new state lacks a case; a number
    // from outside the enumeration ends here.
    throw Exception(QStringLiteral("Unknown button state: %1").arg(static_cast<int>(state)));
}

} // namespace tellora
