/*
 * Builds the recorder window's quick menu once and afterwards only switches its items on and off.
 * The constructor connects aboutToShow and calls build(), which keeps pointers to the items whose
 * state varies. Opening the menu runs speedMenuPopup() over the top level, and each submenu but
 * Help is given a handler of its own. The handlers read the sound manager, the window and the
 * connectivity check afresh, so no state is carried from one opening to the next.
 */
#include "addin-pages/ZavSpeedMenu.h"

#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/AppProps.h"
#include "common/IFileInfo.h"
#include "common/SystemUtils.h"
#include "shell/ZavMenuItem.h"
#include "shell/ZavSkin.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrState.h"

namespace tellora {

namespace {

// One check shared by every menu, held in a function-local static so that it exists before its
// first use. While it is empty, online() asks the system instead.
std::function<bool()>& connectivityCheck()
{
    static std::function<bool()> check;
    return check;
}

bool online()
{
    return connectivityCheck() ? connectivityCheck()() : isInternetConnected();
}

// A null state counts as not idle, so what depends on idleness stays disabled.
bool soundManagerIdle()
{
    const SoundMgrState* state = SoundMgr::getInstance().State();
    return state && state->isIdle();
}

} // namespace

ZavSpeedMenu::ZavSpeedMenu(TFoSoundDialog2* owner, TExecuteActionEvent onMenuAction)
    : ZavPopupMenu(owner, std::move(onMenuAction))
    , fWindow(owner)
{
    setObjectName(QStringLiteral("ZavSpeedMenu"));
    connect(this, &QMenu::aboutToShow, this, &ZavSpeedMenu::speedMenuPopup);
    build();
}

void ZavSpeedMenu::setConnectivityCheck(std::function<bool()> check)
{
    connectivityCheck() = std::move(check);
}

void ZavSpeedMenu::build()
{
    // The submenu entry itself carries 40, the number enableTopItem() looks for; the inner item
    // with the same number is not among the menu's own actions().
    QMenu* skins = newSubmenu(this, "Skins...", 40, [this] { skinsMenuClick(); });
    newMenuItem(skins, 40, "Select local skin...");
    fWebSkin = newMenuItem(skins, 41, "Select web skin...");
    newSeparator(skins);
    fClearSkin = newMenuItem(skins, 43, "Clear skin");
    newSeparator(skins);
    fDisplayAsDefault = newCheckMenuItem(skins, 42, false, "Display as default");
    newSeparator(skins);
    fCreateSkin = newMenuItem(skins, 44, "Create new skin...");

    QMenu* effects = newSubmenu(this, "Sound effects...", 0, [this] { soundEffectsMenuClick(); });
    newMenuItem(effects, 60, "Select local sound...");
    fWebSound = newMenuItem(effects, 61, "Select web sound...");
    newMenuItem(effects, 62, "Select file...");
    newMenuItem(effects, 63, "Import...");
    newSeparator(this);

    QMenu* exports = newSubmenu(this, "Export", 0, [this] { exportMenuClick(); });
    fSaveToFile = newMenuItem(exports, 3, "Save to file...");
    fSaveAsMp3 = newMenuItem(exports, 4, "Save as MP3 file...");
    newMenuItem(exports, 6, "Send via Email");
    newMenuItem(exports, 30, "Upload to Facebook");
    newSeparator(this);

    newMenuItem(this, 7, "Options");
    QMenu* help = newSubmenu(this, "Help");
    newMenuItem(help, 70, "Help");
    newMenuItem(help, 71, "Website...");
}

void ZavSpeedMenu::speedMenuPopup()
{
    const SoundMgrState* state = SoundMgr::getInstance().State();
    // A dynamic_cast of a null state gives null, so without a state both flags are false: the
    // skins entry stays enabled and the other entries are disabled.
    const bool playing = dynamic_cast<const SoundMgrPlayingPhase*>(state) != nullptr;
    const bool idle = state && state->isIdle();
    for (QAction* item : actions())
        enableTopItem(item, idle, playing);
}

void ZavSpeedMenu::enableTopItem(QAction* item, bool idle, bool playing)
{
    if (item->isSeparator())
        return;
    const int action = ZavMenuItem::tagOf(item);
    // The skins may change while a take runs, not while a sound plays.
    if (action == 40 || action == 2)
        item->setEnabled(!playing);
    else
        item->setEnabled(idle);
}

void ZavSpeedMenu::skinsMenuClick()
{
    const bool idle = soundManagerIdle();
    const bool connected = online();
    fWebSkin->setEnabled(connected);
    fCreateSkin->setEnabled(connected);

    const ISoundTrackPtr sound = fWindow->getSound();
    const QUuid soundSkin = sound ? sound->getSkinId() : QUuid();
    // Without a sound the GUID above is null, and a sound that has the default skin has nothing to
    // clear either.
    fClearSkin->setEnabled(idle && sound && !soundSkin.isNull() && soundSkin != ZavSkin::defaultSkinId());

    const QUuid shown = fWindow->skin().SkinId();
    const bool isDefault = shown == ZavSkinProvider::getInstance().getDefaultSkin().SkinId();
    fDisplayAsDefault->setChecked(isDefault);
    // The built-in skin is the default when no other is: it cannot be given up.
    fDisplayAsDefault->setEnabled(isDefault ? idle && shown != ZavSkin::defaultSkinId() : idle);
}

void ZavSpeedMenu::soundEffectsMenuClick()
{
    fWebSound->setEnabled(online());
}

void ZavSpeedMenu::exportMenuClick()
{
    // Export looks at the sound manager's sound, while skinsMenuClick() asks the window for its
    // own. canSaveAsMp3() is called even when this pointer is null.
    const ISoundTrackPtr sound = SoundMgr::getInstance().Sound();
    fSaveToFile->setEnabled(sound != nullptr);
    fSaveAsMp3->setEnabled(SoundDialogActions::canSaveAsMp3(sound));
}

} // namespace tellora
