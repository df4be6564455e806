/*
 * Builds, checks and serialises audio format records. pcm derives the dependent fields,
 * isConsistentPcm recomputes them to test a record made elsewhere, and toBytes and fromBytes write
 * and read the same field order.
 */
#include "platform/media/WaveFormat.h"

#include "platform/riff/LittleEndian.h"

namespace media {

WaveFormat WaveFormat::pcm(std::uint32_t samplesPerSec, std::uint16_t channels, std::uint16_t bitsPerSample)
{
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = samplesPerSec;
    f.bitsPerSample = bitsPerSample;
    // Sample widths round up to whole bytes: 12 bits take 2 bytes, and 24-bit stereo gives 3 * 2 =
    // 6 bytes a frame.
    f.blockAlign = static_cast<std::uint16_t>(channels * ((bitsPerSample + 7) / 8));
    f.avgBytesPerSec = samplesPerSec * f.blockAlign;
    return f;
}

bool WaveFormat::isConsistentPcm() const
{
    if (formatTag != WAVE_FORMAT_PCM || channels == 0 || samplesPerSec == 0)
        return false;
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return false;
    // For 16-bit stereo at 44100 this requires 4 and 176400. With zero channels already refused, a
    // record that passes has a nonzero blockAlign to divide by.
    return blockAlign == channels * (bitsPerSample / 8) && avgBytesPerSec == samplesPerSec * blockAlign;
}

namespace {
using platform::riff::le::get16;
using platform::riff::le::get32;
using platform::riff::le::put16;
using platform::riff::le::put32;
} // namespace

std::vector<std::uint8_t> WaveFormat::toBytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(18 + extra.size());
    put16(out, formatTag);
    put16(out, channels);
    put32(out, samplesPerSec);
    put32(out, avgBytesPerSec);
    put16(out, blockAlign);
    put16(out, bitsPerSample);
    // The count field has 16 bits, so extra must not exceed 65,535 bytes.
    put16(out, static_cast<std::uint16_t>(extra.size()));
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::optional<WaveFormat> WaveFormat::fromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 16)
        return std::nullopt;
    WaveFormat f;
    f.formatTag = get16(bytes, 0);
    f.channels = get16(bytes, 2);
    f.samplesPerSec = get32(bytes, 4);
    f.avgBytesPerSec = get32(bytes, 8);
    f.blockAlign = get16(bytes, 12);
    f.bitsPerSample = get16(bytes, 14);
    if (bytes.size() >= 18) {
        const std::size_t extraSize = get16(bytes, 16);
        // A count of 4 needs 22 bytes, so a 20-byte block is refused; bytes beyond the counted
        // ones are ignored.
        if (18 + extraSize > bytes.size())
            return std::nullopt;
        f.extra.assign(bytes.begin() + 18, bytes.begin() + 18 + static_cast<std::ptrdiff_t>(extraSize));
    }
    return f;
}

} // namespace media
