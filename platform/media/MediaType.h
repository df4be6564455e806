#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/media/WaveFormat.h"

namespace media {

enum class MajorType : std::uint8_t {
    Any, // only in patterns and proposals: matches every major type
    Audio, // audio samples; the subtype is the WAVE format tag
    Stream, // bytes of a file (a parser's or decoder's input); the subtype names the container
};

// Container subtypes of MajorType::Stream.
inline constexpr std::uint32_t STREAM_SUBTYPE_WAVE = 1;
inline constexpr std::uint32_t STREAM_SUBTYPE_ASF = 2;
inline constexpr std::uint32_t STREAM_SUBTYPE_MP3 = 3;

// The media type a pin offers, accepts or is connected with. A type whose major type is Any,
// whose subtype is 0 or that has no format is partial: it serves as a pattern when a
// connection is proposed, never as a connection's type.
struct MediaType {
    MajorType majorType = MajorType::Any;
    std::uint32_t subtype = 0;
    std::optional<WaveFormat> format;
    bool fixedSizeSamples = true;
    std::uint32_t sampleSize = 0; // bytes per sample for fixed-size types (the block align)

    static MediaType audio(const WaveFormat& format);
    static MediaType pcm(std::uint32_t samplesPerSec, std::uint16_t channels, std::uint16_t bitsPerSample);
    static MediaType stream(std::uint32_t containerSubtype);

    bool isPartial() const;
    // True when every field the pattern fixes has this type's value.
    bool matches(const MediaType& pattern) const;
    bool isPcm() const { return majorType == MajorType::Audio && subtype == WAVE_FORMAT_PCM && format; }

    std::string describe() const;

    bool operator==(const MediaType&) const = default;
};

} // namespace media
