#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "shell/ZavPopupMenu.h"

namespace tellora {

// The sound panel's popup menu: play, stop and delete the chosen background sound.
class TELLORA_ADDIN_PAGES_EXPORT ZavSoundEffectMenu : public ZavPopupMenu {
    Q_OBJECT
public:
    enum : int { ActionDelete = 902, ActionPlay = 903, ActionStop = 904 };

    ZavSoundEffectMenu(QWidget* owner, TExecuteActionEvent onMenuAction);
    void build() override;
};

} // namespace tellora
