/*
 * Translates a released key into a command and runs nothing itself. keyCommandFor first asks for a
 * sound manager, commandFor then chooses by key and focus, and the flag for typed texts is added
 * to its result last.
 */
#include "viewer/FotoShowKeys.h"

#include "sounds/IZavForm.h"

namespace tellora {

namespace {

FotoShowKeyCommand run(int action, bool stopAutoPlay = false)
{
    return { action, stopAutoPlay, true };
}

FotoShowKeyCommand pressFocusedButton()
{
    FotoShowKeyCommand press;
    press.handled = true;
    press.pressesFocusedButton = true;
    return press;
}

bool leavesThePhoto(int action)
{
    return action == ACTION_FIRST || action == ACTION_LAST || action == ACTION_NEXT
        || action == ACTION_PREVIOUS;
}

FotoShowKeyCommand commandFor(int key, Qt::KeyboardModifiers modifiers, const FotoShowKeyContext& c)
{
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
        // The caret's keys in every text box.
        if (c.editFocused)
            return {};
        return run(key == Qt::Key_Home ? ACTION_FIRST : ACTION_LAST);
    case Qt::Key_Space:
        if (c.stripEditing)
            return {};
        // A strip being edited has already kept the space for its text, so only then does a
        // focused button come before stepping.
        return c.buttonFocused ? pressFocusedButton() : run(ACTION_NEXT, true);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return c.buttonFocused ? pressFocusedButton() : FotoShowKeyCommand {};
    case Qt::Key_Right:
    case Qt::Key_PageDown:
    case Qt::Key_Down:
    case Qt::Key_MediaNext:
        // Of these keys only Right moves a caret; Page Down, Down and the media key step even from
        // an edit box.
        if (key == Qt::Key_Right && c.editFocused)
            return {};
        return run(ACTION_NEXT, true);
    case Qt::Key_Left:
    case Qt::Key_PageUp:
    case Qt::Key_Up:
    case Qt::Key_MediaPrevious:
        if (key == Qt::Key_Left && c.editFocused)
            return {};
        return run(ACTION_PREVIOUS);
    case Qt::Key_Escape:
        return c.topMenuHidden ? run(ACTION_SHOW_TOP_MENU) : FotoShowKeyCommand {};
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        return run(c.idle ? ACTION_PLAY : ACTION_PAUSE);
    case Qt::Key_MediaStop:
        return run(ACTION_STOP);
    case Qt::Key_P:
        return alt ? run(c.idle ? ACTION_PLAY : ACTION_PAUSE) : FotoShowKeyCommand {};
    case Qt::Key_S:
        return alt ? run(ACTION_STOP) : FotoShowKeyCommand {};
    case Qt::Key_R:
        if (!alt)
            return {};
        if (c.pausingRecord)
            return run(ACTION_PAUSE);
        // Neither idle nor paused: the key is used up with action 0, so it does not reach the
        // focused control.
        return c.idle ? run(ACTION_RECORD) : FotoShowKeyCommand { 0, false, true };
    default:
        return {};
    }
}

} // namespace

FotoShowKeyCommand keyCommandFor(int key, Qt::KeyboardModifiers modifiers, const FotoShowKeyContext& c)
{
    if (!c.managerExists)
        return {};
    FotoShowKeyCommand command = commandFor(key, modifiers, c);
    // Page Down while the strip is edited sets this; Alt+S does not, since stopping stays on the
    // photo.
    command.keepsTypedTexts = command.handled && c.stripEditing && leavesThePhoto(command.action);
    return command;
}

} // namespace tellora
