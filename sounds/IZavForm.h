#pragma once

#include "sounds/IAutoPlayHost.h"
#include "sounds/SoundsExport.h"

#include <QRect>

class QObject;

namespace tellora {

// The interface of every window that hosts the recorder frames: the main window, the photo
// viewer's window and the add-in's recorder window. Frames never run an action themselves; they
// hand its number to their host through executeAction.
class TELLORA_SOUNDS_EXPORT IZavForm : public IAutoPlayHost {
public:
    // The applied skin, as an object of the shell's skin model; a window without skins raises.
    virtual QObject* getSkin() = 0;
    virtual void setSkin(QObject* value) = 0;
    // The selected sound of the window's playlist; null without playlist or selection.
    virtual ISoundTrackPtr getSound() = 0;
    virtual void setPlayList(const IPlaylistPtr& value) = 0;
    // The window's tray of pages; a window without one raises.
    virtual QObject* getTrayManagerUntyped() = 0;
    // Shows the current sound's title, tool tip and speaker again.
    virtual void updateTitle() = 0;
    // A window without a side bar raises.
    virtual QRect getSideBarBounds() = 0;
    // Sets the window's own texts again in the current language.
    virtual void translate() = 0;
    // Runs the action now, or with async posts WM_EXECUTE_ACTION to the window and runs it when
    // the message arrives. Action 0 is ignored.
    virtual void executeAction(int action, bool async) = 0;
};

// Messages of the host windows (WM_USER + n), posted as WindowMessageEvents.
enum ZavFormMessage : int {
    // The skin provider's download of a skin ended: parameter 1 is 1 when the skin arrived,
    // parameter 2 the download's number (ZavSkinProvider::skinOfDownload names its skin).
    WM_SKIN_DOWNLOAD_COMPLETE = 0x046F,
    // A second start stored its file argument under Paths "FileToLaunch".
    WM_LAUNCH_FILE = 0x0471,
    // Parameter 1: the action number.
    WM_EXECUTE_ACTION = 0x0472,
    // The first photo was added or the last removed.
    WM_PHOTOS_CHANGED = 0x0473,
    // Title and speaker of the selected sound were saved.
    WM_REFRESH_SELECTED_SOUND = 0x0474,
};

// The property of a button or label that holds the action number it runs.
inline constexpr const char* kActionProperty = "Tag";

// The system-wide action numbers of buttons, menus, keys, wizards and workers.
enum ZavAction : int {
    ACTION_NONE = 0,
    ACTION_VIEW_AND_RECORD = 1,
    ACTION_EMAIL = 6,
    ACTION_OPTIONS = 7,
    ACTION_TRANSCRIBE = 14,
    ACTION_DIARY = 17,
    ACTION_EBOOK = 19,
    ACTION_DELETE = 21,
    ACTION_DELETE_SOUND_FILE = 22,
    ACTION_SPEAKER_SETTINGS = 23,
    ACTION_MICROPHONE_SETTINGS = 24,
    ACTION_CHECK_FOR_UPDATE = 29,
    ACTION_FACEBOOK = 30,
    ACTION_EDIT_SOUND = 50,
    ACTION_RECORD_APPEND = 51,
    ACTION_HIDE_TOP_MENU = 75,
    ACTION_SHOW_TOP_MENU = 76,
    ACTION_PLAY = 80,
    ACTION_PAUSE = 81,
    ACTION_STOP = 82,
    ACTION_RECORD = 83,
    ACTION_FIRST = 86,
    ACTION_PREVIOUS = 87,
    ACTION_NEXT = 88,
    ACTION_LAST = 89,
    ACTION_PLAY_ALL = 207,
    // Ends a running play all.
    ACTION_STOP_PLAY_ALL = -207,
    ACTION_REMOVE_IMAGE = 950,
    ACTION_EXPORT = 956,
    ACTION_CLOUD = 957,
    ACTION_ROTATE_RIGHT = 958,
    ACTION_ROTATE_LEFT = 959,
    ACTION_ADD_PHOTOS = 960,
    ACTION_SCREENSHOT = 961,
    ACTION_ECARD = 962,
    ACTION_REMOVE_IMAGES_WITHOUT_AUDIO = 963,
    ACTION_DELETE_PHOTO = 965,
    ACTION_SAVE_SHOW = 966,
    ACTION_NEW_SHOW = 967,
    ACTION_SAVE_SHOW_AS = 968,
};

} // namespace tellora
