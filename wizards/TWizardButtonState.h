#pragma once

#include "wizards/WizardsExport.h"

#include <QString>

namespace tellora {

// Which of the wizard window's two buttons show, and with which captions.
enum TWizardButtonState : int {
    wbsContinueCancel = 0,
    wbsCancel = 1,
    wbsContinue = 2,
    wbsDone = 3,
    wbsOkCancel = 4,
    wbsBack = 5,
    wbsNone = 6,
};

// What a button state means: each button shown or hidden, with its translated caption. The Cancel
// button keeps its role whatever it reads: "Done" and "Back" are pressed through the Cancel path.
struct TELLORA_WIZARDS_EXPORT WizardButtons {
    bool okShown = false;
    QString okCaption;
    bool cancelShown = false;
    QString cancelCaption;
};

// Raises Exception "Unknown button state: N" for a value outside the enumeration.
TELLORA_WIZARDS_EXPORT WizardButtons wizardButtons(TWizardButtonState state);

} // namespace tellora
