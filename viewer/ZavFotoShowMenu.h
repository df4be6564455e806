#pragma once

#include "shell/ZavPopupMenu.h"
#include "viewer/ViewerExport.h"

#include <functional>
#include <optional>

namespace tellora {

// What the photo viewer's popup menu takes its enabling from when it opens: the window's bottom
// bar and top menu as they are at that moment.
struct TELLORA_VIEWER_EXPORT FotoShowMenuSource {
    bool buttonsEnabled = false; // Idle and no auto-play
    bool deleteSoundEnabled = false;
    bool playEnabled = false;
    bool pauseEnabled = false; // the recording's or the playback's pause button
    bool stopEnabled = false;
    bool recordEnabled = false;
    bool firstEnabled = false;
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool lastEnabled = false;
    bool rotateRightEnabled = false;
    bool rotateLeftEnabled = false;
    bool deleteImageEnabled = false;
    bool needToSave = false; // the top menu's need-to-save flag
};

// The photo viewer's context menu: navigation, inserting, playing and recording, the photo and
// its comment, sending, the show itself, options and the top menu. Every item runs its action
// number through the window after the menu has closed. When it opens, each item is enabled
// from the window's buttons (items the buttons say nothing about stay enabled).
class TELLORA_VIEWER_EXPORT ZavFotoShowMenu : public ZavPopupMenu {
    Q_OBJECT
public:
    using SourceFunction = std::function<FotoShowMenuSource()>;

    ZavFotoShowMenu(QWidget* owner, TExecuteActionEvent onMenuAction, SourceFunction source);

    void build() override;
    // Enables every item, those of submenus too, from the window's state.
    void onMenuPopup();

    // Whether an item with this action is enabled under source; empty for items left as they are.
    static std::optional<bool> enabledFor(int action, const FotoShowMenuSource& source);

private:
    void enableItems(QMenu* menu, const FotoShowMenuSource& source);

    SourceFunction fSource;
};

} // namespace tellora
