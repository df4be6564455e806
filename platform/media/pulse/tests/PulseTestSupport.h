#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

// Support for the tests that talk to the private sound server test.sh starts.

// Skips the test when no private server was started for it.
#define SKIP_WITHOUT_PULSE_SERVER()                                                                          \
    do {                                                                                                     \
        if (!std::getenv("PULSE_SERVER"))                                                                    \
            GTEST_SKIP() << "PULSE_SERVER is not set: no private PulseAudio server to test against";         \
    } while (0)

namespace pulse_test {

inline std::vector<std::int16_t> toSamples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

// The amplitude of one frequency in mono samples (Goertzel over a Hann window), scaled so that
// a sine of amplitude A filling the range gives about A. The window keeps a loud tone of
// another frequency, which another test may be playing on the shared server at the same time,
// from leaking into the measure.
inline double toneAmplitude(const std::vector<std::int16_t>& samples, double frequency, double rate,
    std::size_t begin = 0, std::size_t end = SIZE_MAX)
{
    end = std::min(end, samples.size());
    if (end <= begin + 1)
        return 0.0;
    const std::size_t n = end - begin;
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    double weights = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1));
        weights += hann;
        const double s0 = hann * samples[begin + i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / weights;
}

// A sine tone with 10 ms fades at both ends, so its start and end do not splash over
// neighbouring frequencies.
inline std::vector<std::int16_t> fadedTone(
    double frequency, std::uint32_t rate, double seconds, double amplitude)
{
    const std::size_t count = static_cast<std::size_t>(seconds * rate);
    const std::size_t fade = rate / 100;
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (i < fade)
            gain = static_cast<double>(i) / fade;
        else if (count - i <= fade)
            gain = static_cast<double>(count - i - 1) / fade;
        out[i] = static_cast<std::int16_t>(
            std::lround(gain * amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate)));
    }
    return out;
}

} // namespace pulse_test
