#pragma once

#include "sounds/SoundEditingWorker.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// Mixes a second sound (a background or an effect) over a sound into a new PCM WAV file: the
// target gets the first sound's samples × Level1 plus the second's × Level2, the second
// repeating from its start while Loop, and keeps the first sound's length. The sounds' own files
// are not changed; a sound without a working WAV gets one.
class TELLORA_SOUNDS_EXPORT SoundTrackMixer : public SoundEditingWorker {
public:
    // Level1 1.0, Level2 0.4, Loop on. Makes sure the recorder client exists.
    SoundTrackMixer(const ISoundTrackPtr& sound1, const ISoundTrackPtr& sound2, const IFileInfoPtr& target,
        QObject* parent = nullptr);
    ~SoundTrackMixer() override;

    const QString& ErrorMesssage() const { return fErrorMessage; }
    double Level1() const { return fLevel1; }
    void setLevel1(double value) { fLevel1 = value; }
    double Level2() const { return fLevel2; }
    void setLevel2(double value) { fLevel2 = value; }
    bool Loop() const { return fLoop; }
    void setLoop(bool value) { fLoop = value; }
    // 10, and 5 for each sound that has no working WAV yet.
    int calculateTicks() const;

protected:
    void Execute() override;

private:
    ISoundTrackPtr fSound1;
    ISoundTrackPtr fSound2;
    IFileInfoPtr fTarget;
    double fLevel1 = 1.0;
    double fLevel2 = 0.4;
    bool fLoop = true;
};

} // namespace tellora
