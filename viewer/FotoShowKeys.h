#pragma once

#include "viewer/ViewerExport.h"

#include <Qt>

namespace tellora {

// What the window knows when a key is released.
struct TELLORA_VIEWER_EXPORT FotoShowKeyContext {
    bool managerExists = false; // no key does anything before the sound manager exists
    bool idle = false;
    bool pausingRecord = false;
    bool stripEditing = false; // the sound strip edits a title or speaker
    bool editFocused = false; // an edit or memo control has the focus
    bool buttonFocused = false; // a button (a tile of the top menu, a button of the strip) has it
    bool topMenuHidden = false;
};

// The action a released key runs; handled false leaves the key to the focused control.
struct TELLORA_VIEWER_EXPORT FotoShowKeyCommand {
    int action = 0;
    bool stopAutoPlay = false; // the auto-play stops before the action runs
    bool handled = false;
    bool pressesFocusedButton = false; // the focused button is pressed, as a click does
    // The title and speaker typed in the sound strip are kept first, as Return keeps them; the
    // action runs only once they are.
    bool keepsTypedTexts = false;
};

// Home first, End last, Space / Right / Page Down / Down / next track the next photo (ending the
// auto-play), Left / Page Up / Up / previous track the previous one, Escape brings the top menu
// back, play-pause and Alt+P play or pause, stop and Alt+S stop, Alt+R records or resumes a
// paused take. Space, Return and Enter press a button that has the focus (the frame the keyboard
// put on it says which): only without one does Space step. In an edit box Home, End, Left and
// Right move the caret; a key that leaves the photo from the strip's title or speaker keeps what
// was typed first.
TELLORA_VIEWER_EXPORT FotoShowKeyCommand keyCommandFor(
    int key, Qt::KeyboardModifiers modifiers, const FotoShowKeyContext& context);

} // namespace tellora
