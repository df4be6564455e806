#pragma once

#include "sounds/AbstractPlaylist.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// A playlist of one sound, as the office add-in hands the sound of a comment, a mail or a slide
// to the recorder window.
class TELLORA_SOUNDS_EXPORT SimplePlayList : public AbstractPlaylist {
public:
    // Throws EInvalidPointer "Null pointer exception" without a sound.
    explicit SimplePlayList(const ISoundTrackPtr& sound);
};

} // namespace tellora
