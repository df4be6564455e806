#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <cstdint>

namespace tellora {

// The recorder component counts time in 100 ns units, the sound layer in seconds.
TELLORA_SOUNDS_EXPORT double hundredNsToSeconds(std::int64_t value);
// Truncates toward zero.
TELLORA_SOUNDS_EXPORT std::int64_t secondsToHundredNs(double seconds);

// "mm:ss", or "hh:mm:ss" from one hour on; the seconds are rounded (from a fraction above half)
// before the value is split, so 59.6 s reads 01:00. Below zero: "00:00".
TELLORA_SOUNDS_EXPORT QString formatDuration(double seconds);

// Seconds of samples in a WAV file; 0 when it is missing or cannot be read.
TELLORA_SOUNDS_EXPORT double wavFileSeconds(const IFileInfoPtr& file);

} // namespace tellora
