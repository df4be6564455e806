#pragma once

#include <cstdint>

namespace platform::speech {

// The PCM layout of an audio stream as the recogniser describes it (the fields of a
// WAVEFORMATEX that matter for plain PCM).
struct SpeechAudioFormat {
    std::uint32_t samplesPerSec = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;

    std::uint16_t blockAlign() const { return static_cast<std::uint16_t>(channels * bitsPerSample / 8); }
    std::uint32_t avgBytesPerSec() const { return samplesPerSec * blockAlign(); }
};

// What the engine decodes: every input is decoded and resampled to this before it is heard,
// and stream positions count bytes of it.
inline constexpr SpeechAudioFormat kEngineFormat { 16000, 1, 16 };

} // namespace platform::speech
