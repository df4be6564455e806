#pragma once

#include <cstdint>

namespace platform::wmf {

// Interleaved 16-bit PCM: the only sample layout the stand-in hands in and out.
struct PcmFormat {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;

    bool operator==(const PcmFormat&) const = default;
};

} // namespace platform::wmf
