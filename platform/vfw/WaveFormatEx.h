#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::vfw {

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;

// The audio format record of WAV "fmt " chunks and of AVI audio stream formats.
struct WaveFormatEx {
    static constexpr std::size_t kBaseSize = 16; // without cbSize, as PCM "fmt " chunks often are
    static constexpr std::size_t kSize = 18;

    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;

    // Reads the 16 base bytes (and cbSize when present); nullopt when fewer are given.
    static std::optional<WaveFormatEx> read(std::span<const std::uint8_t> bytes);
    // The 18-byte record.
    void appendTo(std::vector<std::uint8_t>& out) const;

    // Equal as far as the samples are concerned: tag, channels, rate, byte rate, block, bits.
    bool sameSampleLayout(const WaveFormatEx& other) const;
};

} // namespace platform::vfw
