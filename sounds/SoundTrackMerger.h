#pragma once

#include "sounds/SoundEditingWorker.h"
#include "sounds/SoundsExport.h"

#include <QList>

namespace tellora {

// Joins sound files into a sound: the files are turned into PCM WAV working copies and joined in
// their order in the format of the sound's own file (the first file when the sound's is not
// among them), and the joined samples are converted into the target in the sound's
// format, tagged with the sound's metadata; the joined WAV becomes the sound's working copy.
//
// Neither the files given nor the target are changed until the converted result is complete:
// samples are always appended to a working copy, and a failed conversion leaves the target
// byte for byte as it was.
class TELLORA_SOUNDS_EXPORT SoundTrackMerger : public SoundEditingWorker {
public:
    // target null: the sound's stored file. Makes sure the recorder client exists.
    SoundTrackMerger(const ISoundTrackPtr& sound, const QList<IFileInfoPtr>& files,
        const IFileInfoPtr& target, QObject* parent = nullptr);
    ~SoundTrackMerger() override;

    // Empty after a run that succeeded.
    const QString& ErrorMesssage() const { return fErrorMessage; }
    // The ticks a run posts: 10 for each file and 5.
    int calculateTicks() const { return 10 * static_cast<int>(fFiles.size()) + 5; }

protected:
    void Execute() override;

private:
    // Where the sound's own file (its working copy or its stored file) stands among the files; 0
    // when it is not among them.
    qsizetype ownFileIndex() const;
    // Writes the sound's metadata into the target and reads it back.
    void writeTags();

    ISoundTrackPtr fSound;
    IFileInfoPtr fTarget;
    QList<IFileInfoPtr> fFiles;
    // The working copy that receives the appended samples.
    IFileInfoPtr fSrcAsWav;
};

} // namespace tellora
