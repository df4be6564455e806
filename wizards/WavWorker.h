#pragma once

#include "wizards/WizardsExport.h"

#include "common/SelfFreeingWorker.h"
#include "sounds/ISoundTrack.h"

namespace tellora {

class TCoVoiceRecorder;

// Decodes a sound's stored file into its working WAV copy (the file the sound's getOriginal
// names, set by the maker) on a thread of its own, so that a recording can be continued at its
// end. Made not started; the maker sets the recorder client (the sound manager's, made on the
// main thread) and the terminate handler, then starts it; it frees itself after the handler.
// A conversion that fails leaves ErrorMessage set; the working copy may then be missing or
// short, and only the handler knows to drop it.
class TELLORA_WIZARDS_EXPORT WavWorker : public SelfFreeingWorker {
public:
    explicit WavWorker(const ISoundTrackPtr& sound);
    ~WavWorker() override;

    ISoundTrackPtr Sound() const { return fSound; }
    void setRecorder(TCoVoiceRecorder* recorder) { fRecorder = recorder; }

protected:
    void Execute() override;

private:
    ISoundTrackPtr fSound;
    // Not owned.
    TCoVoiceRecorder* fRecorder = nullptr;
};

} // namespace tellora
