#include "wizards/WindowWizardLauncher.h"

#include "common/UserDialogs.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundTrackList.h"
#include "wizards/EmailMgr.h"
#include "wizards/TfoWizard.h"
#include "wizards/WizardManager.h"

#include <QPointer>
#include <memory>

namespace tellora {

void WindowWizardLauncher::startWizard(const WizardStart& start)
{
    const QString first
        = start.firstStep.isEmpty() ? WizardManager::firstStepOf(start.variant) : start.firstStep;
    if (!WizardManager::isStepBuilt(first)) {
        UserDialogs::instance()->beep();
        return;
    }
    QWidget* owner = start.owner;
    if (!owner)
        owner = dynamic_cast<QWidget*>(getCurrentZavForm().get());
    QPointer<TfoWizard> window = new TfoWizard(owner);
    auto mgr = std::make_unique<WizardManager>(window.data(), start.variant);
    SoundTrackList sounds;
    for (const ISoundTrackPtr& sound : start.sounds)
        sounds.Add(sound);
    mgr->setSounds(&sounds);
    window->setManager(std::move(mgr));
    window->show();
    try {
        if (start.firstStep.isEmpty())
            window->Manager()->start();
        else
            window->Manager()->startWith(start.firstStep);
    } catch (...) {
        // A wizard without a page is of no use to anybody.
        if (window)
            window->close();
        throw;
    }
}

bool WindowWizardLauncher::sendSound(const ISoundTrackPtr& sound, const QString& upFront)
{
    return EmailMgr::sendSound(sound, upFront);
}

void WindowWizardLauncher::install()
{
    WizardLauncher::setInstance(std::make_shared<WindowWizardLauncher>());
}

} // namespace tellora
