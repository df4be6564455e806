#pragma once

#include "sounds/IPlaylist.h"
#include "sounds/SoundsExport.h"

class QWidget;

namespace tellora {

class AutoPlayer;

// What the auto-player needs of the window whose playlist it plays item after item.
class TELLORA_SOUNDS_EXPORT IAutoPlayHost {
public:
    virtual ~IAutoPlayHost() = default;
    // The window's current playlist; may be null.
    virtual IPlaylistPtr getPlayList() = 0;
    // The window itself (owner of dialogs, target of posted messages).
    virtual QWidget* getForm() = 0;
    // Null when none is attached.
    virtual AutoPlayer* getAutoPlayManager() = 0;
    // Null detaches.
    virtual void setAutoPlayManager(AutoPlayer* value) = 0;
};

} // namespace tellora
