#pragma once

#include "addin-pages/AddinPagesExport.h"

namespace tellora {

class SoundMgrState;

// What the recorder window's transport shows for a state of the sound manager: which buttons are
// shown, pressed and enabled, the level meter, the seek bar and the position timer. Pure
// functions of the state's button bits and the playlist's answers, so that the window and its
// tests agree on every state.
namespace sound_dialog_transport {

enum class Phase {
    Idle,
    InitializingRecord,
    PausingPlay,
    PausingRecord,
    Playing,
    Recording,
    StoppingPlay,
    Stoppingrecord,
    RecorderPlayback,
};

// The phase of one of the manager's states; Idle for none.
TELLORA_ADDIN_PAGES_EXPORT Phase phaseOf(const SoundMgrState* state);

struct Inputs {
    Phase phase = Phase::Idle;
    int selected = 0; // the state's getSelected
    int enabled = 0; // the state's getEnabled
    // The playlist's answers; all true without a playlist.
    bool recordAllowed = true;
    bool deleteAllowed = true;
    bool nextAllowed = true;
    bool previousAllowed = true;
    bool recordingDisabled = false;
    bool hasSound = false; // the window has a current sound
};

struct ButtonLook {
    bool shown = true;
    bool down = false;
    bool enabled = false;
    bool operator==(const ButtonLook&) const = default;
};

struct Display {
    ButtonLook play, pausePlay, record, pauseRec, stop, deleteButton, next, previous;
    // The record ring is hidden now; while a take pauses the blink owns it.
    bool hideRecordRing = true;
    bool meterShown = false;
    bool seekShown = false;
    bool seekEnabled = false;
    // The position timer's interval in milliseconds; 0: it stands still.
    int timerInterval = 0;
};

TELLORA_ADDIN_PAGES_EXPORT Display transportDisplay(const Inputs& in);

// The volume slider runs from 0 to 60; the sound manager's volume from -6000 to 0 (hundredths of a
// decibel). Positions outside the slider's range are taken as its nearest end.
TELLORA_ADDIN_PAGES_EXPORT int volumeForSliderPosition(int position);
TELLORA_ADDIN_PAGES_EXPORT int sliderPositionForVolume(int volume);

// The blink of a paused take: every tick shows the record button when the pause-record button
// (with the ring) was shown, and the other way round.
struct BlinkLook {
    bool recordShown;
    bool pauseRecShown;
    bool ringShown;
};
TELLORA_ADDIN_PAGES_EXPORT BlinkLook blinkAfter(bool recordShownBefore);

} // namespace sound_dialog_transport
} // namespace tellora
