#include "mp3/MonoMix.h"

#include <cmath>

namespace zavrec {

void mixToMono(const std::int16_t* in, std::size_t frames, unsigned channels, std::int16_t* out)
{
    if (channels == 0)
        return;
    for (std::size_t f = 0; f < frames; ++f) {
        std::int32_t sum = 0;
        for (unsigned c = 0; c < channels; ++c)
            sum += in[f * channels + c];
        // The mean of values within the 16-bit range stays within it.
        out[f] = static_cast<std::int16_t>(std::lround(static_cast<double>(sum) / channels));
    }
}

} // namespace zavrec
