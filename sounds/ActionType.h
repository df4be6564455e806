#pragma once

namespace tellora {

// A request the sound manager defers until its state allows it; also names the action that
// failed in sound errors and in a playlist's actionFailed.
enum ActionType {
    atRecord = 0,
    atPlay = 1,
    atStop = 2,
    atPause = 3,
    atDelete = 4,
};

} // namespace tellora
