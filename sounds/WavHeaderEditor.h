#pragma once

#include "sounds/HeaderEditor.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// WAV files: the metadata lives in the bext chunk, read and rewritten in place by WavEditor.
class TELLORA_SOUNDS_EXPORT WavHeaderEditor : public HeaderEditor {
public:
    WavHeaderEditor();

    // Format info, speaker, title, privacy, skin and duration from the file; the transcript
    // goes empty. A missing or empty file is not read (true); one that cannot be read beeps
    // and answers false.
    bool loadHeaderInfo(const ISoundTrackPtr& sound, bool reload) override;
    // Reads the header unless it has been read.
    bool loadFormatInfo(const ISoundTrackPtr& sound) override;
    // Title, speaker, privacy and skin into the bext chunk. A file without one is not changed
    // and the failure is reported as "Error saving header".
    void writeHeaderInfo(const ISoundTrackPtr& sound, const IFileInfoPtr& target) override;
    // ADPCM when the sound's format info says so (format tag 2), else PCM.
    TAudioFormat getAudioFormat(const ISoundTrackPtr& sound) override;
};

} // namespace tellora
