/*
 * Creates a push button as a child of the step, which deletes it with itself.
 */
#include "wizards/StepControls.h"

#include <QPushButton>

namespace tellora {

QPushButton* makeStepButton(QWidget* step, const char* name, QRect geometry)
{
    auto* b = new QPushButton(step);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

} // namespace tellora
