/*
 * Turns a sound, together with the playlist it is shown in, into display texts; a playlist hands
 * out its renderer through getTitleRenderer.
 */
#pragma once

#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// Only declared, because IPlaylist.h includes this header and including it back would be circular.
class IPlaylist;

// How a playlist's sounds are titled in the windows.
class TELLORA_SOUNDS_EXPORT ITitleRenderer {
public:
    virtual ~ITitleRenderer() = default;
    virtual QString asText(const ISoundTrackPtr& sound, IPlaylist* playList) = 0;
    virtual QString asAuthor(const ISoundTrackPtr& sound, IPlaylist* playList) = 0;
    virtual QString asToolTip(const ISoundTrackPtr& sound, IPlaylist* playList) = 0;
    virtual bool isEditable() = 0;
};

using ITitleRendererPtr = std::shared_ptr<ITitleRenderer>;

} // namespace tellora
