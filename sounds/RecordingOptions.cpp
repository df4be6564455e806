/*
 * Holds the options of the next recording and keeps them in step with the settings. The fields are
 * what is in force; the settings may already hold a newer choice, which fNeedsUpdate marks until
 * it is loaded. Options held for a special take replace the fields only, so the user's own come
 * back by reading the settings again. Whether a change may apply now is asked of the state probe.
 */
#include "sounds/RecordingOptions.h"

#include "common/AppProps.h"

namespace tellora {

namespace {
// Each flag is 1 shifted by the matching bit constant of the class (bits 0, 1 and 2); the two sets
// must be changed together.
constexpr int kDenoiseFlag = 1;
constexpr int kGainControlFlag = 2;
constexpr int kInstantRecordingFlag = 4;
} // namespace

RecordingOptions::RecordingOptions(StateProbe stateProbe, bool wantUnmodifiedFile)
    : fStateProbe(std::move(stateProbe))
{
    loadOptions();
    // The settings store no such choice, so it comes from the caller.
    fWantUnmodifiedFile = wantUnmodifiedFile;
}

void RecordingOptions::loadOptions()
{
    fRecMode = static_cast<TRecorderMode>(AppProps::getRecordingMode());
    const int bits = AppProps::getRecordingOptions();
    fDenoise = (bits & kDenoiseFlag) != 0;
    fGainControl = (bits & kGainControlFlag) != 0;
    fInstantRecording = (bits & kInstantRecordingFlag) != 0;
}

void RecordingOptions::saveOptions()
{
    AppProps::setRecordingOptions((fDenoise ? kDenoiseFlag : 0) | (fGainControl ? kGainControlFlag : 0)
        | (fInstantRecording ? kInstantRecordingFlag : 0));
}

void RecordingOptions::saveOptionBit(int bit, bool value)
{
    // With 5 stored, switching bit 1 on gives 7, and switching bit 0 off gives 4. The other bits
    // stay as stored, whatever the fields say.
    const int flag = 1 << bit;
    const int stored = AppProps::getRecordingOptions();
    AppProps::setRecordingOptions(value ? (stored | flag) : (stored & ~flag));
}

RecordingOptions::ManagerState RecordingOptions::managerState() const
{
    return fStateProbe ? fStateProbe() : ManagerState {};
}

bool RecordingOptions::mustDefer(bool switchingOn, bool otherOptionOn) const
{
    // Switching off is not deferred, nor is switching on a second option: the wait is only for the
    // first preprocessor option of a WAV take with its unprocessed copy.
    if (!switchingOn || otherOptionOn || fRecMode != rmWav || !fWantUnmodifiedFile)
        return false;
    const ManagerState state = managerState();
    return state.recordingPhase && state.recordingStarted;
}

bool RecordingOptions::setRecMode(TRecorderMode value)
{
    if (value == fRecMode)
        return true;
    AppProps::setRecordingMode(value);
    // For the mode a started recording is enough to make the change wait, whatever the mode or the
    // other options are.
    if (managerState().recordingStarted) {
        fNeedsUpdate = true;
        return false;
    }
    fRecMode = value;
    return true;
}

bool RecordingOptions::setDenoise(bool value)
{
    if (value == fDenoise)
        return true;
    if (mustDefer(value, fGainControl)) {
        saveOptionBit(kDenoiseBit, value);
        fNeedsUpdate = true;
        return false;
    }
    // The field must be set before saving, because saveApplied may write the whole set from the
    // fields.
    fDenoise = value;
    saveApplied(kDenoiseBit, value);
    return true;
}

bool RecordingOptions::setGainControl(bool value)
{
    if (value == fGainControl)
        return true;
    if (mustDefer(value, fDenoise)) {
        saveOptionBit(kGainControlBit, value);
        fNeedsUpdate = true;
        return false;
    }
    fGainControl = value;
    saveApplied(kGainControlBit, value);
    return true;
}

void RecordingOptions::setInstantRecording(bool value)
{
    fInstantRecording = value;
    saveApplied(kInstantRecordingBit, value);
}

void RecordingOptions::saveApplied(int bit, bool value)
{
    // A change that waits lives only in the settings, and held options never go there; writing
    // the whole set from the fields would silently take the one back or store the other.
    if (fNeedsUpdate || fHeld)
        saveOptionBit(bit, value);
    else
        saveOptions();
}

void RecordingOptions::update()
{
    // Held options are ended first, since the reload below is skipped while they are in force.
    if (fHeld && fHeldEnding)
        endHeldOptions();
    if (fNeedsUpdate && !fHeld)
        loadOptions();
}

void RecordingOptions::holdForTake(TRecorderMode mode, bool denoise, bool gainControl, bool instantRecording)
{
    // No copy of the replaced fields is kept; loadOptions brings the user's values back.
    fHeld = true;
    fHeldEnding = false;
    fRecMode = mode;
    fDenoise = denoise;
    fGainControl = gainControl;
    fInstantRecording = instantRecording;
}

void RecordingOptions::takeEnded()
{
    // Acts only if endHeldOptions() was called during the take. The probe is asked again there, so
    // the manager must have left the recording phase before calling this.
    if (fHeld && fHeldEnding)
        endHeldOptions();
}

void RecordingOptions::endHeldOptions()
{
    if (!fHeld)
        return;
    // The take they were held for is still ending and reads them to the end; the next take's
    // update() ends them.
    if (managerState().recordingPhase) {
        fHeldEnding = true;
        return;
    }
    fHeld = false;
    fHeldEnding = false;
    // A waiting change needs no further mark, as the load that follows takes it over.
    fNeedsUpdate = false;
    loadOptions();
}

} // namespace tellora
