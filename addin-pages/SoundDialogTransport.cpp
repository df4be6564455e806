#include "addin-pages/SoundDialogTransport.h"

#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"

#include <algorithm>

namespace tellora::sound_dialog_transport {

Phase phaseOf(const SoundMgrState* state)
{
    // Without a manager every instance is none: none must not match the first of them.
    if (!state)
        return Phase::Idle;
    if (state == SoundMgrInitializingRecord::instance())
        return Phase::InitializingRecord;
    if (state == SoundMgrPausingPlay::instance())
        return Phase::PausingPlay;
    if (state == SoundMgrPausingRecord::instance())
        return Phase::PausingRecord;
    if (state == SoundMgrPlaying::instance())
        return Phase::Playing;
    if (state == SoundMgrRecording::instance())
        return Phase::Recording;
    if (state == SoundMgrStoppingPlay::instance())
        return Phase::StoppingPlay;
    if (state == SoundMgrStoppingrecord::instance())
        return Phase::Stoppingrecord;
    if (state == SoundMgrRecorderPlayback::instance())
        return Phase::RecorderPlayback;
    return Phase::Idle;
}

Display transportDisplay(const Inputs& in)
{
    Display d;
    const auto has = [](int bits, int bit) { return (bits & bit) != 0; };

    // Record side: while a take is selected its pause button stands in for Record when pausing is
    // possible.
    d.record.down = has(in.selected, sbRecord);
    if (d.record.down) {
        d.pauseRec.shown = has(in.enabled, sbPause);
        d.record.enabled = true;
        d.hideRecordRing = in.phase != Phase::PausingRecord;
    } else {
        d.pauseRec.shown = false;
        d.record.enabled = in.recordAllowed && !in.recordingDisabled && has(in.enabled, sbRecord);
    }
    d.record.shown = !d.pauseRec.shown;
    d.pauseRec.enabled = true;

    d.meterShown = in.phase == Phase::Recording;

    d.play.down = has(in.selected, sbPlay);
    if (d.play.down) {
        d.pausePlay.shown = has(in.enabled, sbPause);
        d.play.enabled = true;
    } else {
        d.pausePlay.shown = false;
        d.play.enabled = has(in.enabled, sbPlay);
    }
    d.play.shown = !d.pausePlay.shown;
    d.pausePlay.enabled = true;

    d.stop.enabled = has(in.enabled, sbStop);
    d.pauseRec.down = d.pauseRec.shown && has(in.selected, sbPause);
    d.pausePlay.down = d.pausePlay.shown && has(in.selected, sbPause);

    d.deleteButton.enabled = in.deleteAllowed && has(in.enabled, sbDelete);
    // The state says whether stepping is possible at all, the playlist whether there is an item to
    // step to: both must agree, or the first item would offer a Previous that does nothing.
    d.next.enabled = has(in.enabled, sbNext) && in.nextAllowed;
    d.previous.enabled = has(in.enabled, sbPrevious) && in.previousAllowed;

    const bool takeRunning = in.phase == Phase::InitializingRecord || in.phase == Phase::Recording
        || in.phase == Phase::Stoppingrecord;
    d.seekShown = in.phase != Phase::Idle || in.hasSound;
    d.seekEnabled = d.seekShown && !takeRunning;

    if (in.phase != Phase::Idle && in.phase != Phase::PausingPlay)
        d.timerInterval = in.phase == Phase::PausingRecord ? 501 : 50;
    return d;
}

int volumeForSliderPosition(int position)
{
    return std::clamp(position, 0, 60) * 100 - 6000;
}

int sliderPositionForVolume(int volume)
{
    return std::clamp((volume + 6000) / 100, 0, 60);
}

BlinkLook blinkAfter(bool recordShownBefore)
{
    if (recordShownBefore)
        return { false, true, true };
    return { true, false, false };
}

} // namespace tellora::sound_dialog_transport
