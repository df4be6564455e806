/*
 * Gives the sound popup its three items, each with its action number; the constructor passes the
 * callback to the base menu, then calls build().
 */
#include "addin-pages/ZavSoundEffectMenu.h"

namespace tellora {

ZavSoundEffectMenu::ZavSoundEffectMenu(QWidget* owner, TExecuteActionEvent onMenuAction)
    : ZavPopupMenu(owner, std::move(onMenuAction))
{
    setObjectName(QStringLiteral("soundEffectMenu"));
    build();
}

void ZavSoundEffectMenu::build()
{
    newMenuItem(this, ActionPlay, "Play sound effect");
    newMenuItem(this, ActionStop, "Stop playback");
    newMenuItem(this, ActionDelete, "Delete sound effect");
}

} // namespace tellora
