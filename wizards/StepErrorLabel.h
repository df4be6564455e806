#pragma once

#include "wizards/WizardsExport.h"

#include "common/AppProps.h"

#include <QString>

class QLabel;
class QWidget;

namespace tellora {

// The red, bold, word-wrapped label in which a step shows what went wrong, across the step at
// top; hidden until a step shows a text in it.
TELLORA_WIZARDS_EXPORT QLabel* makeStepErrorLabel(QWidget* step, int top);

// After a step stored settings: true when every write that check watched reached the settings
// file (the label hidden). Otherwise the label shows `what` with the reason, the user hears a
// beep, and false is answered: the step stays instead of acting as if the settings were kept.
TELLORA_WIZARDS_EXPORT bool settingsStoredOrSaid(
    const AppProps::WriteCheck& check, QLabel* label, const QString& what);

} // namespace tellora
