#pragma once

#include <cstdint>

namespace zavrec {

// How a player reports that it played to its end, on the player's event thread. The object
// behind it (the recorder) outlives the players; no reference counting.
class IGraphCompletedEvent {
public:
    // graphId: 0 for the main player, 1 for the clip player.
    virtual void onGraphCompleted(std::uint8_t graphId) = 0;

protected:
    ~IGraphCompletedEvent() = default;
};

} // namespace zavrec
