#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/swf/SwfTags.h"

namespace platform::swf {

// 16-bit PCM as an event sound of the movie: at its own rate when the movie has that rate
// (5512, 11025, 22050, 44100 Hz), otherwise resampled (libswresample) to the next higher rate
// the movie has, or to 44100 Hz for anything above it. Mono or stereo as given.
struct SwfPcmSound {
    tags::SoundFormat format;
    std::uint32_t sampleCount = 0; // a channel
    std::vector<std::uint8_t> data; // little-endian samples, interleaved

    // Throws std::invalid_argument for a rate of 0 or a channel count other than 1 or 2, and
    // std::runtime_error when resampling fails.
    static SwfPcmSound fromPcm16(std::span<const std::int16_t> interleaved, int sampleRate, int channels);

    SwfTag defineSound(std::uint16_t id) const { return tags::defineSound(id, format, sampleCount, data); }
};

} // namespace platform::swf
