#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

// Signal measurements for codec tests: lossy round trips are compared by alignment, level of
// the difference and frequency, never sample by sample.
namespace signal_check {

// A rising tone (200 Hz to 2 kHz over ten seconds): unlike a sine it lines up with a
// shifted copy of itself at one offset only, so an off-by-a-frame shows.
inline std::vector<std::int16_t> sweep(std::uint32_t rate, double seconds, std::uint16_t channels = 1)
{
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<std::int16_t> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = 10000.0 * std::sin(2 * std::numbers::pi * (200.0 + 90.0 * t) * t);
        for (std::uint16_t c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<std::int16_t>(v);
    }
    return out;
}

// The first channel of interleaved samples.
inline std::vector<double> channel0(const std::vector<std::int16_t>& s, std::uint16_t channels)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < s.size(); i += channels)
        out.push_back(s[i]);
    return out;
}

// The offset of b against a (b[i + lag] matches a[i]) in -maxLag..maxLag, by cross-correlation
// over a stretch in the middle.
inline int bestLag(const std::vector<double>& a, const std::vector<double>& b, int maxLag)
{
    const std::size_t from = a.size() / 4, to = a.size() / 2;
    double best = -1e300;
    int bestLag = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) {
            const long j = static_cast<long>(i) + lag;
            if (j >= 0 && j < static_cast<long>(b.size()))
                sum += a[i] * b[static_cast<std::size_t>(j)];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

// Root mean square of a - b over the common length, leaving out a margin at both ends.
inline double rmsDifference(const std::vector<double>& a, const std::vector<double>& b, std::size_t margin)
{
    const std::size_t n = std::min(a.size(), b.size());
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = margin; i + margin < n; ++i, ++count)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return count ? std::sqrt(sum / count) : 0.0;
}

// The frequency of a steady tone, from its rising zero crossings.
inline double toneFrequency(const std::vector<double>& s, std::uint32_t rate)
{
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first)
                         : 0.0;
}

} // namespace signal_check
