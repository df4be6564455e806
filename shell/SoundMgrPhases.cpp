/*
 * Classifies sound manager states: idle means being the one shared idle object, recording is
 * judged by dynamic type, and a null state counts as neither.
 */
#include "shell/SoundMgrPhases.h"

#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"

namespace tellora {

bool isIdleState(const SoundMgrState* state)
{
    return state && state == SoundMgrIdle::instance();
}

bool isRecordingPhase(const SoundMgrState* state)
{
    return dynamic_cast<const SoundMgrRecordingPhase*>(state) != nullptr;
}

SoundMgrState* currentSoundMgrState()
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    return mgr ? mgr->State() : nullptr;
}

} // namespace tellora
