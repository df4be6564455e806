#pragma once

namespace tellora {

class SoundMgrState;

// Which phase a sound manager state belongs to, as the windows ask it.
bool isIdleState(const SoundMgrState* state);
// InitializingRecord, Recording, PausingRecord, Stoppingrecord and RecorderPlayback.
bool isRecordingPhase(const SoundMgrState* state);
// The manager's state now, or null while no manager exists.
SoundMgrState* currentSoundMgrState();

} // namespace tellora
