#pragma once

#include "wizards/WizardsExport.h"

#include "sounds/WizardLauncher.h"

namespace tellora {

// The programs' wizard service: each start opens a wizard window owned by the opening form (the
// current host window when the start names none, so that its forwarded actions reach it), with a
// manager of the start's variant and sounds, shows it and starts it at the named step or at the
// variant's first step. A first step this build does not have yet beeps and opens nothing.
class TELLORA_WIZARDS_EXPORT WindowWizardLauncher : public WizardLauncher {
public:
    void startWizard(const WizardStart& start) override;
    // Mails the sound through the desktop's mail program (EmailMgr::sendSound).
    bool sendSound(const ISoundTrackPtr& sound, const QString& upFront) override;

    // Installs it as the process-wide service.
    static void install();
};

} // namespace tellora
