#pragma once

#include <cstdint>
#include <vector>

#include "platform/swf/SwfMovie.h"

namespace platform::swf {

// Turns a movie's sound (MP3, ADPCM or PCM) into the player's output format: interleaved
// 16-bit stereo at 44100 Hz, through FFmpeg's decoders fed from memory and libswresample.
// MP3 decodes at the rate its frames carry, whatever the sound's rate code says. Damaged data
// decodes to what could be decoded, possibly nothing; the count of samples the
// movie declares is never used, and no sound decodes to more than kMaxSeconds.
class SwfSoundDecoder {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kMaxSeconds = 600;

    static std::vector<std::int16_t> decode(const SwfSound& sound);
};

} // namespace platform::swf
