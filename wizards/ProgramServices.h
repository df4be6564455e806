#pragma once

#include "wizards/WizardsExport.h"

namespace tellora {

// The services every program of the suite installs at start-up, in one place so that no program
// lacks one the shared code reaches for: the dialogs of Qt, the wizard windows and the building
// of Flash movies from photo shows. removeProgramServices undoes it before the program ends.
TELLORA_WIZARDS_EXPORT void installProgramServices();
TELLORA_WIZARDS_EXPORT void removeProgramServices();

} // namespace tellora
