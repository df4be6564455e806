#pragma once

#include <cstdint>
#include <span>

namespace platform::swf {

// Where the player's mixed sound goes, one frame's worth at a time: interleaved 16-bit stereo
// at 44100 Hz. The player's own output is the sound server; tests collect it.
class SwfAudioOutput {
public:
    virtual ~SwfAudioOutput() = default;
    virtual void write(std::span<const std::int16_t> stereo) = 0;
};

} // namespace platform::swf
