#pragma once

#include "shell/ShellExport.h"

namespace tellora {

class SoundMgrState;

// Which phase a sound manager state belongs to, as the windows ask it.
TELLORA_SHELL_EXPORT bool isIdleState(const SoundMgrState* state);
// InitializingRecord, Recording, PausingRecord, Stoppingrecord and RecorderPlayback.
TELLORA_SHELL_EXPORT bool isRecordingPhase(const SoundMgrState* state);
// The manager's state now, or null while no manager exists.
TELLORA_SHELL_EXPORT SoundMgrState* currentSoundMgrState();

} // namespace tellora
