#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>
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

// Damaged copies of a WMA file. The offset of an ASF object (by its GUID as the file holds
// it) in the file, or the file's size when it has none.
inline std::size_t asfObjectAt(const testing_support::Bytes& file, const testing_support::Bytes& guid)
{
    return static_cast<std::size_t>(
        std::search(file.begin(), file.end(), guid.begin(), guid.end()) - file.begin());
}

// A field of an ASF object, little-endian, width 2 or 4; the file as it was without the object.
inline testing_support::Bytes withAsfField(testing_support::Bytes file, const testing_support::Bytes& object,
    std::size_t offset, std::uint32_t value, int width)
{
    const std::size_t at = asfObjectAt(file, object) + offset;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) && at + i < file.size(); ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return file;
}

// The File Properties' smallest and largest packet sizes both set to `size`.
inline testing_support::Bytes withAsfPacketSize(testing_support::Bytes file, std::uint32_t size)
{
    const testing_support::Bytes fileProperties
        = { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65 };
    return withAsfField(
        withAsfField(std::move(file), fileProperties, 92, size, 4), fileProperties, 96, size, 4);
}

// The File Properties' play and send durations set to 0: a header that states no length.
inline testing_support::Bytes withoutAsfDuration(testing_support::Bytes file)
{
    const testing_support::Bytes fileProperties
        = { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65 };
    for (const std::size_t offset : { 64, 68, 72, 76 })
        file = withAsfField(std::move(file), fileProperties, offset, 0, 4);
    return file;
}

// The header and the data object's own 50 bytes stay, and the first `keep` bytes of packets;
// every packet after them becomes noise.
inline testing_support::Bytes withNoisePackets(const testing_support::Bytes& file, std::size_t keep = 0)
{
    const testing_support::Bytes dataObject
        = { 0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
    const std::size_t packets = std::min(file.size(), asfObjectAt(file, dataObject) + 50 + keep);
    testing_support::Bytes noise(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(packets));
    std::uint32_t seed = 12345;
    while (noise.size() < file.size())
        noise.push_back(static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16));
    return noise;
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
