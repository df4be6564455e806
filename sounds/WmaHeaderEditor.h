#pragma once

#include "sounds/HeaderEditor.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// WMA files: the tags go through the recorder client's readWmaTags and writeWmaTags.
class TELLORA_SOUNDS_EXPORT WmaHeaderEditor : public HeaderEditor {
public:
    WmaHeaderEditor();

    // Without a recorder client, or when the file is missing or empty, true without reading. A file the
    // component cannot read answers false and leaves the sound as it was and not loaded, so
    // that no later save writes empty tags over the file's real ones.
    bool loadHeaderInfo(const ISoundTrackPtr& sound, bool reload) override;
    // Speaker, title, transcript, skin and privacy; the description is not stored.
    void writeHeaderInfo(const ISoundTrackPtr& sound, const IFileInfoPtr& target) override;
    TAudioFormat getAudioFormat(const ISoundTrackPtr&) override { return tafWma; }
};

} // namespace tellora
