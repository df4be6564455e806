/*
 * Sets up the process-wide dialogs, wizard launcher and Flash export, and clears them in the
 * opposite order, so the dialogs come first and go last.
 */
#include "wizards/ProgramServices.h"

#include "common/UserDialogs.h"
#include "photos/FlashExport.h"
#include "photos/FotoPlayList2.h"
#include "shell/QtUserDialogs.h"
#include "sounds/WizardLauncher.h"
#include "wizards/WindowWizardLauncher.h"

#include <memory>

namespace tellora {

void installProgramServices()
{
    UserDialogs::setInstance(std::make_shared<QtUserDialogs>());
    WindowWizardLauncher::install();
    installFlashExport();
}

void removeProgramServices()
{
    FotoPlayList2::setFlashStarter({});
    WizardLauncher::setInstance(nullptr);
    UserDialogs::setInstance(nullptr);
}

} // namespace tellora
