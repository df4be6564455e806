#pragma once

#include "sounds/SoundsExport.h"

#include <cstdint>

namespace tellora {

// The format of a stored sound file, as its format chunk or header gives it. Format tags are the
// WAVE numbers: 1 PCM, 2 ADPCM, 85 MPEG layer 3.
struct TELLORA_SOUNDS_EXPORT SoundFormatInfo {
    std::int32_t FormatTag = 0;
    std::int32_t Channels = 0;
    std::int32_t SamplesPerSec = 0;
    std::int32_t BitsPerSample = 0;

    bool operator==(const SoundFormatInfo&) const = default;
};

} // namespace tellora
