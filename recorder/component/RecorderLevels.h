#pragma once

#include <cstdint>

namespace zavrec {

// The level a client is sent: the meter's level times the audio boost, never above full scale.
double boostedLevel(double level, double audioBoost);

// The dub renderer's volume in hundredths of a decibel for a mix factor: 3000 * log10(100 * f) - 6000,
// limited to -6000 ... 0 and truncated toward zero; -6000 for a factor of 0 or below.
std::int32_t dubbFactorToVolume(double factor);

// The peak the level meters keep, as getMaxAmplitude reports it: truncated, within 16 bits.
std::int32_t amplitudeFromPeak(double peak);

} // namespace zavrec
