#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "shell/ZavPopupMenu.h"

#include <functional>

namespace tellora {

class TFoSoundDialog2;
class ZavMenuItem;

// The recorder window's quick menu (its context menu): skins, sound effects, export, options and
// help, each item running one of the window's actions after the menu has closed. Each time it
// opens, the top-level items follow the sound manager's state: nothing while a sound plays, only
// the skins while a take runs, everything when idle. Each submenu sets up its items as it opens:
// the web's items need a connection, clearing a skin needs a sound with a skin of its own, "Save
// as MP3 file..." needs an MP3 sound or an encoder. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT ZavSpeedMenu : public ZavPopupMenu {
    Q_OBJECT
public:
    ZavSpeedMenu(TFoSoundDialog2* owner, TExecuteActionEvent onMenuAction);

    void build() override;

    // Whether the computer is online, asked as the skins and sound-effect submenus open; null
    // puts back the system's answer (isInternetConnected).
    static void setConnectivityCheck(std::function<bool()> check);

private:
    void speedMenuPopup();
    void skinsMenuClick();
    void soundEffectsMenuClick();
    void exportMenuClick();
    void enableTopItem(QAction* item, bool idle, bool playing);

    TFoSoundDialog2* fWindow;
    ZavMenuItem* fWebSkin = nullptr;
    ZavMenuItem* fClearSkin = nullptr;
    ZavMenuItem* fDisplayAsDefault = nullptr;
    ZavMenuItem* fCreateSkin = nullptr;
    ZavMenuItem* fWebSound = nullptr;
    ZavMenuItem* fSaveToFile = nullptr;
    ZavMenuItem* fSaveAsMp3 = nullptr;
};

} // namespace tellora
