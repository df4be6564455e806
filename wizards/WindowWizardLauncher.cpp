#include "wizards/WindowWizardLauncher.h"

#include "common/UserDialogs.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundTrackList.h"
#include "wizards/EmailMgr.h"
#include "wizards/TfoWizard.h"
#include "wizards/WizardManager.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace tellora {

namespace {

// The options wizard that is open, if any. Its recording test holds the sound manager's level
// event and the recorder's boost while it is open: a second one would take them over and give
// the first one's back as the user's.
TfoWizard* openOptionsWizard()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* wizard = qobject_cast<TfoWizard*>(widget);
        if (wizard && wizard->isVisible() && wizard->Manager()
            && wizard->Manager()->ProcessVariant() == wpMenu)
            return wizard;
    }
    return nullptr;
}

} // namespace

void WindowWizardLauncher::startWizard(const WizardStart& start)
{
    if (start.variant == wpMenu) {
        if (TfoWizard* open = openOptionsWizard()) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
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
