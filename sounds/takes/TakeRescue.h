#pragma once

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

class RunningTake;

// Where a take goes whose stored file could not be written or is not to be trusted (a full disk,
// a read-only folder, a conversion that failed or could not run).
//
// The take's PCM (the working WAV of WAV mode and of continued takes) is copied as a .wav into
// the sound's folder, or into the voice-message folder when the sound's folder takes nothing;
// the sound then is that copy. When neither takes it, the take stays in its record's folder of
// the take journal, which no clean-up touches, and the next start of a program of the suite puts
// it into the voice-message folder. A WMA take has no PCM: what its writer finished in the
// record (the whole take, or the part written before a failure) is put under the take's own
// reserved name, mended where it was cut, else under a name of its own in the sound's folder or
// the voice-message folder; when none takes it, it stays whole in its record for the next start.
class TELLORA_SOUNDS_EXPORT TakeRescue {
public:
    struct Outcome {
        // Where the take is now; null when nothing of it could be found.
        IFileInfoPtr file;
        // file lies where the user keeps sounds (else in the take journal, for the next start).
        bool placed = false;
        // What the user is told.
        QString message;
    };

    // take: the running take's files (null without a record); failure: why the stored file
    // failed, in the failure's own words (empty when it only does not read).
    static Outcome rescue(const ISoundTrackPtr& sound, RunningTake* take, const QString& failure);
};

} // namespace tellora
