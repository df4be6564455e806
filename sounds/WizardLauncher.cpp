/*
 * Keeps the one shared wizard launcher behind a mutex and falls back to a launcher that only
 * beeps.
 */
#include "sounds/WizardLauncher.h"

#include "common/UserDialogs.h"

#include <mutex>

namespace tellora {

namespace {

// No wizards in this build: the user hears that nothing opened.
class BeepingWizardLauncher : public WizardLauncher {
public:
    void startWizard(const WizardStart&) override { UserDialogs::instance()->beep(); }
    bool sendSound(const ISoundTrackPtr&, const QString&) override
    {
        UserDialogs::instance()->beep();
        return false;
    }
};

std::mutex gMutex;
std::shared_ptr<WizardLauncher> gLauncher;

} // namespace

WizardLauncher::~WizardLauncher() = default;

std::shared_ptr<WizardLauncher> WizardLauncher::instance()
{
    // The lock covers both the test and the creation, so two first callers get the same launcher.
    std::lock_guard lock(gMutex);
    if (!gLauncher)
        gLauncher = std::make_shared<BeepingWizardLauncher>();
    return gLauncher;
}

void WizardLauncher::setInstance(std::shared_ptr<WizardLauncher> launcher)
{
    std::lock_guard lock(gMutex);
    // After a null, the next instance() call makes a new beeping launcher. Callers still holding
    // the former one keep it alive.
    gLauncher = std::move(launcher);
}

} // namespace tellora
