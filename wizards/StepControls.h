#pragma once

#include "wizards/WizardsExport.h"

#include <QRect>

class QPushButton;
class QWidget;

namespace tellora {

// A push button of a step at its place, named for findChild; Return presses it while it has the
// focus, as Space does.
TELLORA_WIZARDS_EXPORT QPushButton* makeStepButton(QWidget* step, const char* name, QRect geometry);

} // namespace tellora
