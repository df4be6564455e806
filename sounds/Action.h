#pragma once

#include "sounds/ActionType.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// A deferred request of the sound manager: what to do, to which sound, with which value. The
// sound is held for as long as the action waits.
class TELLORA_SOUNDS_EXPORT Action {
public:
    Action(ActionType action, ISoundTrackPtr sound, int value);

    ActionType ActType() const { return fActType; }
    const ISoundTrackPtr& Sound() const { return fSound; }
    int Value() const { return fValue; }

private:
    ActionType fActType;
    ISoundTrackPtr fSound;
    int fValue;
};

} // namespace tellora
