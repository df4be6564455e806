#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/media/FilterGraph.h"
#include "platform/media/MediaEvent.h"
#include "platform/wmf/WmaWriter.h"
#include "testing/RiffBuilder.h"

// Sound files for the tests of the file filters and the players, made by the tests
// themselves: PCM whose every sample tells its own position, so a skipped or repeated stretch
// shows, and WMA files through our own writer.
namespace file_fixtures {

// Sample i (of each channel) is i * 7 taken modulo 2^16 as a signed value: no value comes
// back within 9362 samples, so a part played twice or left out never matches by chance.
inline std::vector<std::int16_t> ramp(std::size_t frames, std::uint16_t channels = 1)
{
    std::vector<std::int16_t> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::uint16_t c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<std::int16_t>(static_cast<std::uint16_t>(i * 7));
    return out;
}

// The frames [from, to) of interleaved samples.
inline std::vector<std::int16_t> slice(
    const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, std::uint16_t channels = 1)
{
    return { s.begin() + static_cast<std::ptrdiff_t>(from * channels),
        s.begin() + static_cast<std::ptrdiff_t>(to * channels) };
}

inline std::vector<std::int16_t> asSamples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

inline void writeWma(const std::filesystem::path& file, std::uint32_t rate, std::uint16_t channels,
    const std::vector<std::int16_t>& samples, std::uint32_t bitrate = 32000)
{
    platform::wmf::WmaWriter writer(
        file, platform::wmf::WmProfile { "", rate, channels, bitrate, "" }, { rate, channels });
    writer.write(samples.data(), samples.size() / channels);
    writer.finish();
}

// The next event of one of the given codes within the timeout (others are passed over);
// code 0 when none came.
inline media::MediaEvent waitForEvent(
    media::FilterGraph& graph, std::initializer_list<long> codes, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        media::MediaEvent e;
        if (graph.events().get(e, left) != media::S_OK)
            return {};
        for (long code : codes)
            if (e.code == code)
                return e;
    }
}

} // namespace file_fixtures
