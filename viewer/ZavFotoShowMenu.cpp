/*
 * Builds the photo show's popup menu once, in the constructor, and sets which items are enabled
 * each time the menu is about to show. The opening signal runs onMenuPopup, which asks the source
 * function for one set of flags and walks the menu and its submenus with it. The action id given
 * to an item in build is the key by which enabledFor later picks its flag, so the two have to
 * agree.
 */
#include "viewer/ZavFotoShowMenu.h"

#include "shell/ZavMenuItem.h"
#include "sounds/IZavForm.h"

#include <optional>

namespace tellora {

namespace {
// The masks of the window's image list.
enum MaskIndex {
    // Each value is an image's place in that list, so it must change together with the order of
    // the images there.
    kAutoPlayMask = 0,
    kStopMask = 1,
    kPreviousMask = 2,
    kNextMask = 3,
    kRecordMask = 4,
    kPlayMask = 5
};
} // namespace

// The source is only stored here; its first call comes when the menu first opens, so it may read
// state that is not ready yet during construction.
ZavFotoShowMenu::ZavFotoShowMenu(QWidget* owner, TExecuteActionEvent onMenuAction, SourceFunction source)
    : ZavPopupMenu(owner, std::move(onMenuAction))
    , fSource(std::move(source))
{
    build();
    connect(this, &QMenu::aboutToShow, this, &ZavFotoShowMenu::onMenuPopup);
}

// A new item whose state should follow the show also needs a case in enabledFor; without one it is
// never enabled or disabled on opening.
void ZavFotoShowMenu::build()
{
    QMenu* goTo = newSubmenu(this, "Go to");
    newMenuItem(goTo, ACTION_NEXT, "Next")->setImageIndex(kNextMask);
    newMenuItem(goTo, ACTION_PREVIOUS, "Previous")->setImageIndex(kPreviousMask);
    newMenuItem(goTo, ACTION_FIRST, "First");
    newMenuItem(goTo, ACTION_LAST, "Last");
    QMenu* insert = newSubmenu(this, "Insert");
    newMenuItem(insert, ACTION_ADD_PHOTOS, "Image");
    newMenuItem(insert, ACTION_SCREENSHOT, "Screenshot");
    newSeparator(this);
    newMenuItem(this, ACTION_PLAY, "Play")->setImageIndex(kPlayMask);
    newMenuItem(this, ACTION_PLAY_ALL, "Play all ")->setImageIndex(kAutoPlayMask);
    newMenuItem(this, ACTION_PAUSE, "Pause");
    newMenuItem(this, ACTION_STOP, "Stop")->setImageIndex(kStopMask);
    newMenuItem(this, ACTION_RECORD, "Record")->setImageIndex(kRecordMask);
    newSeparator(this);
    QMenu* image = newSubmenu(this, "Image");
    newMenuItem(image, ACTION_ROTATE_RIGHT, "Rotate right ");
    newMenuItem(image, ACTION_ROTATE_LEFT, "Rotate left ");
    newMenuItem(image, ACTION_REMOVE_IMAGE, "Remove from audio show");
    newMenuItem(image, ACTION_DELETE_PHOTO, "Move to recycle bin");
    newMenuItem(image, ACTION_DELETE, "Move voice comment to recycle bin");
    QMenu* audio = newSubmenu(this, "Audio");
    newMenuItem(audio, ACTION_EDIT_SOUND, "Edit");
    newMenuItem(audio, ACTION_DELETE_SOUND_FILE, "Delete");
    QMenu* send = newSubmenu(this, "Send audio show");
    newMenuItem(send, ACTION_EMAIL, "Via email");
    newMenuItem(send, ACTION_FACEBOOK, "Post to Facebook");
    newMenuItem(send, ACTION_CLOUD, "Upload to web server");
    QMenu* show = newSubmenu(this, "Audio show");
    newMenuItem(show, ACTION_SAVE_SHOW, "Save");
    newMenuItem(show, ACTION_SAVE_SHOW_AS, "Save as ");
    newMenuItem(show, ACTION_NEW_SHOW, "New");
    newMenuItem(show, ACTION_REMOVE_IMAGES_WITHOUT_AUDIO, "Remove all images without audio");
    newSeparator(this);
    newMenuItem(this, ACTION_OPTIONS, "Options");
    newMenuItem(this, ACTION_SHOW_TOP_MENU, "Show top menu");
}

// An empty result means that no flag governs the action, which differs from false. Add photos,
// screenshot, edit sound and show top menu end there.
std::optional<bool> ZavFotoShowMenu::enabledFor(int action, const FotoShowMenuSource& s)
{
    switch (action) {
    case ACTION_EMAIL:
    case ACTION_OPTIONS:
    case ACTION_FACEBOOK:
    case ACTION_REMOVE_IMAGE:
    case ACTION_CLOUD:
    case ACTION_REMOVE_IMAGES_WITHOUT_AUDIO:
    case ACTION_NEW_SHOW:
    case ACTION_SAVE_SHOW_AS:
        return s.buttonsEnabled;
    // Both delete entries, under "Image" and under "Audio", follow the same flag.
    case ACTION_DELETE:
    case ACTION_DELETE_SOUND_FILE:
        return s.deleteSoundEnabled;
    case ACTION_PLAY:
    case ACTION_PLAY_ALL:
        return s.playEnabled;
    case ACTION_PAUSE:
        return s.pauseEnabled;
    case ACTION_STOP:
        return s.stopEnabled;
    case ACTION_RECORD:
        return s.recordEnabled;
    case ACTION_FIRST:
        return s.firstEnabled;
    case ACTION_PREVIOUS:
        return s.previousEnabled;
    case ACTION_NEXT:
        return s.nextEnabled;
    case ACTION_LAST:
        return s.lastEnabled;
    case ACTION_ROTATE_RIGHT:
        return s.rotateRightEnabled;
    case ACTION_ROTATE_LEFT:
        return s.rotateLeftEnabled;
    case ACTION_DELETE_PHOTO:
        return s.deleteImageEnabled;
    // Saving depends on needToSave alone, while "Save as" and "New" follow buttonsEnabled.
    case ACTION_SAVE_SHOW:
        return s.needToSave;
    default:
        return std::nullopt;
    }
}

void ZavFotoShowMenu::onMenuPopup()
{
    // With no source function the items stay as they are.
    if (fSource)
        enableItems(this, fSource());
}

void ZavFotoShowMenu::enableItems(QMenu* menu, const FotoShowMenuSource& source)
{
    const auto items = menu->actions();
    for (QAction* item : items) {
        // The condition tests whether there is an answer, not the answer itself: a contained false
        // still enters and disables the item, while nullopt leaves it untouched.
        if (const std::optional<bool> enabled = enabledFor(ZavMenuItem::tagOf(item), source))
            item->setEnabled(*enabled);
        // Entries such as "Next" sit inside a submenu and are reached only by this recursion, with
        // the same flags as the top level.
        if (QMenu* submenu = item->menu())
            enableItems(submenu, source);
    }
}

} // namespace tellora
