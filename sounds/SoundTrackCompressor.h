#pragma once

#include "sounds/SoundEditingWorker.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// Encodes an edited PCM WAV file back into a sound's stored format: the sound's file is replaced
// by the encoded one, tagged with the sound's metadata, and the WAV becomes the sound's working
// copy. The sound's file is replaced only by an encoding that succeeded and gave a complete file;
// otherwise it stays byte for byte as it was and the error text says why.
class TELLORA_SOUNDS_EXPORT SoundTrackCompressor : public SoundEditingWorker {
public:
    // Makes sure the recorder client exists.
    SoundTrackCompressor(const ISoundTrackPtr& sound, const IFileInfoPtr& wavFile, QObject* parent = nullptr);
    ~SoundTrackCompressor() override;

    const QString& ErrorMessage() const { return fErrorMessage; }
    // The sound's file is replaced only while it is still the version the edit was made from: a
    // file another program changed since is left as that program wrote it, and the error says so.
    void replaceOnlyIfStill(const FileStamp& readAs) { fReadAs = readAs; }

protected:
    void Execute() override;

private:
    ISoundTrackPtr fSound;
    IFileInfoPtr fWavFile;
    std::optional<FileStamp> fReadAs;
};

} // namespace tellora
