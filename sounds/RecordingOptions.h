#pragma once

#include "sounds/SoundsExport.h"
#include "zavrec/VoiceRecorder.h"

#include <functional>

namespace tellora {

// How the next recording is made: recorder mode, noise reduction, automatic gain, instant
// recording, and whether a WAV take also keeps an unprocessed copy. Kept in the settings
// (RecordingMode, RecordingOptions); a change that cannot take effect during a running recording
// is written to the settings at once and taken over by update() before the next one.
class TELLORA_SOUNDS_EXPORT RecordingOptions {
public:
    // What the options need to know of the sound manager's current state.
    struct ManagerState {
        bool recordingPhase = false; // one of the states of a recording
        bool recordingStarted = false; // the state reports that the recording has started
    };
    using StateProbe = std::function<ManagerState()>;

    // Reads the settings. Without a probe no recording counts as started. The unprocessed copy
    // is kept on every system we run on.
    explicit RecordingOptions(StateProbe stateProbe = {}, bool wantUnmodifiedFile = true);

    // The sound manager installs the probe once it exists.
    void setStateProbe(StateProbe stateProbe) { fStateProbe = std::move(stateProbe); }

    TRecorderMode RecMode() const { return fRecMode; }
    bool Denoise() const { return fDenoise; }
    bool GainControl() const { return fGainControl; }
    bool WantUnmodifiedFile() const { return fWantUnmodifiedFile; }
    bool InstantRecording() const { return fInstantRecording; }

    // True when the change took effect at once (or changed nothing); false when it was written
    // to the settings and waits for update().
    bool setRecMode(TRecorderMode value);
    bool setDenoise(bool value);
    bool setGainControl(bool value);
    // Takes effect at once and is saved.
    void setInstantRecording(bool value);

    // Takes over the settings when a change has waited. Once one has, every later update reads
    // the settings again. Held options stay until they are ended.
    void update();

    // Options for a take that is not the user's own (the microphone test): in force until
    // endHeldOptions(), never written to the settings, so the user's options survive whatever
    // becomes of the take, the program ending during it included.
    void holdForTake(TRecorderMode mode, bool denoise, bool gainControl, bool instantRecording);
    // The settings' options again; nothing when none are held. During a take (still stopping, say)
    // they stay until the next update().
    void endHeldOptions();
    bool OptionsHeld() const { return fHeld; }
    // The manager left its take: held options that were ended during it end now.
    void takeEnded();

private:
    static constexpr int kDenoiseBit = 0;
    static constexpr int kGainControlBit = 1;
    static constexpr int kInstantRecordingBit = 2;

    void loadOptions();
    void saveOptions();
    void saveOptionBit(int bit, bool value);
    void saveApplied(int bit, bool value);
    ManagerState managerState() const;
    // Switching one preprocessor option on while a WAV recording with its unprocessed copy runs
    // and the other option is off would change the take midway; such a change waits.
    bool mustDefer(bool switchingOn, bool otherOptionOn) const;

    StateProbe fStateProbe;
    TRecorderMode fRecMode = rmWav;
    bool fDenoise = false;
    bool fGainControl = false;
    bool fWantUnmodifiedFile = true;
    bool fNeedsUpdate = false;
    bool fInstantRecording = false;
    bool fHeld = false;
    // Ended while their take was still ending.
    bool fHeldEnding = false;
};

} // namespace tellora
