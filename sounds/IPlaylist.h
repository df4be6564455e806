#pragma once

#include "common/RecorderEvents.h"
#include "sounds/ActionType.h"
#include "sounds/ISoundTrackList.h"
#include "sounds/ITitleRenderer.h"
#include "sounds/ListenerList.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <memory>

namespace tellora {

class IPlaylist;
using IPlaylistPtr = std::shared_ptr<IPlaylist>;

enum DragDropResultType : int { ddSuccess = 0, ddFileNotSupported = 1, ddInvalidState = 2 };

// Listeners of a playlist's selection and content.
using TPlayListMultiEventHandler = ListenerList<void(IPlaylist* sender)>;

// What every window that shows recordings sees of them: an ordered list of sounds with one
// selected item, navigation, the user's actions on the selected sound and two listener lists
// that tell the windows when the selection or the content changed. Main thread only.
class TELLORA_SOUNDS_EXPORT IPlaylist : public virtual ISoundTrackList {
public:
    virtual QString getHelpPage() = 0;
    virtual bool doCloseQuery() = 0;
    virtual void play() = 0;
    virtual void doRecord(bool append) = 0;
    // Deletes the selected sound.
    virtual void deleteSelected() = 0;
    virtual void deleteSoundFile() = 0;
    virtual bool next() = 0;
    virtual bool previous() = 0;
    virtual bool first() = 0;
    virtual bool last() = 0;
    virtual bool sendViaEmail() = 0;
    virtual void exportSelected() = 0;
    virtual DragDropResultType importFile(const IFileInfoPtr& soundFile) = 0;
    virtual void actionFailed(ActionType action) = 0;
    virtual bool getNextEnabled() = 0;
    virtual bool getPreviousEnabled() = 0;
    virtual bool getDeleteEnabled() = 0;
    virtual void setDeleteEnabled(bool value) = 0;
    virtual bool getRecordEnabled() = 0;
    // Whether a title or speaker typed for a sound after its take is kept with the sound; where it
    // is not, the windows offer no title edit once the take has ended.
    virtual bool getTitleEditEnabled() = 0;
    virtual void setRecordEnabled(bool value) = 0;
    virtual int getSelectedIndex() = 0;
    virtual void setSelectedIndex(int value) = 0;
    virtual ISoundTrackPtr getSelectedItem() = 0;
    virtual QString getClassName() = 0;
    virtual QString getTrayFactoryClassName() = 0;
    virtual ITitleRendererPtr getTitleRenderer() = 0;
    virtual QString getModuleTitle() = 0;
    virtual TPlayListMultiEventHandler& SelectedItemChangedHandler() = 0;
    virtual TPlayListMultiEventHandler& ContentChangedHandler() = 0;
    virtual void setOnDeleteHandler(TNotifyEvent value) = 0;
};

} // namespace tellora
