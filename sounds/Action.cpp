/*
 * Builds a deferred request, moving the sound reference into the action.
 */
#include "sounds/Action.h"

#include <utility>

namespace tellora {

Action::Action(ActionType action, ISoundTrackPtr sound, int value)
    : fActType(action)
    , fSound(std::move(sound))
    , fValue(value)
{
}

} // namespace tellora
