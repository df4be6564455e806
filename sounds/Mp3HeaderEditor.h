#pragma once

#include "sounds/HeaderEditor.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// MP3 files: the tags go through the recorder client's readMp3Tags and writeMp3Tags. MP3 tags
// carry no privacy flag.
class TELLORA_SOUNDS_EXPORT Mp3HeaderEditor : public HeaderEditor {
public:
    Mp3HeaderEditor();

    // As the WMA editor; a read also sets the format info to MPEG layer 3, mono, 22050 Hz.
    // Failures are reported as "Error reading header".
    bool loadHeaderInfo(const ISoundTrackPtr& sound, bool reload) override;
    // Speaker, title, transcript and skin.
    void writeHeaderInfo(const ISoundTrackPtr& sound, const IFileInfoPtr& target) override;
    TAudioFormat getAudioFormat(const ISoundTrackPtr&) override { return tafMp3; }
};

} // namespace tellora
