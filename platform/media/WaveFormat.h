#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace media {

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 0x0001;
inline constexpr std::uint16_t WAVE_FORMAT_ADPCM = 0x0002;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr std::uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
inline constexpr std::uint16_t WAVE_FORMAT_WMAUDIO2 = 0x0161;

// The audio format record carried by audio media types: the fields of WAVEFORMATEX followed by
// the codec's extra bytes (cbSize is the size of `extra`).
struct WaveFormat {
    std::uint16_t formatTag = WAVE_FORMAT_PCM;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::vector<std::uint8_t> extra;

    // Integer PCM with the derived fields filled in.
    static WaveFormat pcm(std::uint32_t samplesPerSec, std::uint16_t channels, std::uint16_t bitsPerSample);

    // True for integer PCM whose derived fields agree with each other; filters that read the
    // samples check this rather than trusting a peer's arithmetic.
    bool isConsistentPcm() const;

    // The little-endian WAVEFORMATEX layout (18 bytes and the extra bytes), as file headers and
    // codecs store it, and back. fromBytes accepts the 16-byte PCMWAVEFORMAT form too and
    // refuses a block whose cbSize runs past its end.
    std::vector<std::uint8_t> toBytes() const;
    static std::optional<WaveFormat> fromBytes(std::span<const std::uint8_t> bytes);

    bool operator==(const WaveFormat&) const = default;
};

} // namespace media
