#include "component/RecorderLevels.h"

#include <algorithm>
#include <cmath>

namespace zavrec {

namespace {
constexpr double kFullScale = 32768.0;
constexpr double kSilentVolume = -6000.0;
} // namespace

double boostedLevel(double level, double audioBoost)
{
    return std::min(level * audioBoost, kFullScale);
}

std::int32_t dubbFactorToVolume(double factor)
{
    // NaN compares false everywhere; treat it as silence rather than let it through.
    if (!(factor > 0.0))
        return static_cast<std::int32_t>(kSilentVolume);
    const double volume = std::clamp(3000.0 * std::log10(100.0 * factor) - 6000.0, kSilentVolume, 0.0);
    return static_cast<std::int32_t>(std::trunc(volume));
}

std::int32_t amplitudeFromPeak(double peak)
{
    if (std::isnan(peak))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(peak), -32768.0, 32767.0));
}

} // namespace zavrec
