/*
 * Helpers for sound tests: a collecting output keeps the player's samples, and two measures tell
 * how much of a tone they hold and how loud they are.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/swf/SwfAudioOutput.h"

namespace swf_test {

// The share of a signal's power at one frequency (Goertzel), 0..1.
inline double toneShare(std::span<const std::int16_t> mono, double hz, double rate)
{
    if (mono.empty())
        return 0;
    const double w = 2 * M_PI * hz / rate, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, power = 0;
    for (auto v : mono) {
        // Each step feeds a sample into a resonator tuned to hz, so only the last two states are
        // needed at the end.
        const double s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
        power += double(v) * v;
    }
    // Silence has no share of anything, and would divide by zero below.
    if (power <= 0)
        return 0;
    const double bin = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Scaled so that a pure sine gives 1: with amplitude A over N samples, bin is about (A * N /
    // 2)^2 and power N * A^2 / 2.
    return std::min(1.0, 2 * bin / (power * mono.size()));
}

inline double rms(std::span<const std::int16_t> samples)
{
    double sum = 0;
    for (auto v : samples)
        sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Keeps what the player writes, one chunk a frame; left channel only.
class CollectingOutput : public platform::swf::SwfAudioOutput {
public:
    void write(std::span<const std::int16_t> stereo) override
    {
        std::vector<std::int16_t> left;
        for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        chunks.push_back(std::move(left));
    }
    std::vector<std::vector<std::int16_t>> chunks;
};

} // namespace swf_test
