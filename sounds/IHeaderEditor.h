#pragma once

#include "common/IFileInfo.h"
#include "common/TAudioFormat.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// Reads and writes the metadata of one kind of sound file (title, speaker, transcript, privacy
// flag, skin, duration). One editor serves every sound of its format and keeps no state of its
// own, so the main thread and the editing workers share it.
class TELLORA_SOUNDS_EXPORT IHeaderEditor {
public:
    virtual ~IHeaderEditor() = default;

    // Reads the file's metadata into the sound unless it was read before and reload is false.
    // False for a null sound or one without a file, and when reading failed.
    virtual bool loadHeaderInfo(const ISoundTrackPtr& sound, bool reload) = 0;
    // Hands the sound to its store's saveHeader.
    virtual void saveHeaderInfo(const ISoundTrackPtr& sound, bool dontUpdate) = 0;
    // Sets the sound's format info.
    virtual bool loadFormatInfo(const ISoundTrackPtr& sound) = 0;
    // Writes the sound's metadata into its file, or into a copy at target (null: the file
    // itself); with a copy the old file goes and the sound moves to target. Failures are
    // reported through ErrorHandler.
    virtual void writeHeaderInfo(const ISoundTrackPtr& sound, const IFileInfoPtr& target) = 0;
    virtual TAudioFormat getAudioFormat(const ISoundTrackPtr& sound) = 0;
    // ".wma", ".mp3" or ".wav".
    virtual QString getZavExtension() const = 0;
};

} // namespace tellora
