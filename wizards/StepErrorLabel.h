#pragma once

#include "wizards/WizardsExport.h"

class QLabel;
class QWidget;

namespace tellora {

// The red, bold, word-wrapped label in which a step shows what went wrong, across the step at
// top; hidden until a step shows a text in it.
TELLORA_WIZARDS_EXPORT QLabel* makeStepErrorLabel(QWidget* step, int top);

} // namespace tellora
