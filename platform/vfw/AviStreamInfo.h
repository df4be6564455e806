#pragma once

#include <cstdint>

namespace platform::vfw {

struct AviRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

// What a stream is; it becomes the stream's "strh" header. One sample lasts dwScale / dwRate
// seconds; dwLength is kept by the writer (the samples written).
struct AviStreamInfo {
    std::uint32_t fccType = 0; // "vids" or "auds"
    std::uint32_t fccHandler = 0; // "DIB " for uncompressed pictures, 0 for audio
    std::uint32_t dwFlags = 0;
    std::uint16_t wPriority = 0;
    std::uint16_t wLanguage = 0;
    std::uint32_t dwInitialFrames = 0;
    std::uint32_t dwScale = 1;
    std::uint32_t dwRate = 1;
    std::uint32_t dwStart = 0;
    std::uint32_t dwSuggestedBufferSize = 0; // raised to the largest chunk written
    std::uint32_t dwQuality = 0xFFFFFFFFu; // -1: the player's default
    std::uint32_t dwSampleSize = 0; // 0: one chunk a sample (video); block size for audio
    AviRect rcFrame;
};

} // namespace platform::vfw
