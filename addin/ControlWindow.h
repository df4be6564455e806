#pragma once

#include "sounds/IPlaylist.h"

#include <QPointer>

class QWidget;

namespace tellora {
class TfoMainSquare;
}

namespace tellora::addin {

// The add-in's one control window: the recorder window over a playlist of the office document,
// opened by the module and closed when its document, mail or presentation goes. The window
// frees itself when it closes; at most one lives in the process.
class ControlWindow {
public:
    // The live window; null when none (also once it has closed).
    static TfoMainSquare* getLiveInstance();
    static bool exists() { return getLiveInstance() != nullptr; }
    // Without a window: true. Otherwise the live window is forgotten first, a sound manager
    // that is not idle is stopped, and the window closes; true.
    static bool closeInstance();
    // Opens the window over parent with the top-menu variant and the playlist, and makes it the
    // live one. The photo tiles are offered only over a mail's playlist, the one store that
    // keeps photos.
    static TfoMainSquare* open(QWidget* parent, int topMenuVariant, const IPlaylistPtr& playList);
};

} // namespace tellora::addin
