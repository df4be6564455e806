#include "platform/media/WaveFormat.h"

namespace media {

WaveFormat WaveFormat::pcm(std::uint32_t samplesPerSec, std::uint16_t channels, std::uint16_t bitsPerSample)
{
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = samplesPerSec;
    f.bitsPerSample = bitsPerSample;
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
    return blockAlign == channels * (bitsPerSample / 8) && avgBytesPerSec == samplesPerSec * blockAlign;
}

namespace {
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    putU16(out, static_cast<std::uint16_t>(v));
    putU16(out, static_cast<std::uint16_t>(v >> 16));
}
std::uint16_t getU16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t getU32(std::span<const std::uint8_t> b, std::size_t at)
{
    return getU16(b, at) | (static_cast<std::uint32_t>(getU16(b, at + 2)) << 16);
}
} // namespace

std::vector<std::uint8_t> WaveFormat::toBytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(18 + extra.size());
    putU16(out, formatTag);
    putU16(out, channels);
    putU32(out, samplesPerSec);
    putU32(out, avgBytesPerSec);
    putU16(out, blockAlign);
    putU16(out, bitsPerSample);
    putU16(out, static_cast<std::uint16_t>(extra.size()));
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::optional<WaveFormat> WaveFormat::fromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 16)
        return std::nullopt;
    WaveFormat f;
    f.formatTag = getU16(bytes, 0);
    f.channels = getU16(bytes, 2);
    f.samplesPerSec = getU32(bytes, 4);
    f.avgBytesPerSec = getU32(bytes, 8);
    f.blockAlign = getU16(bytes, 12);
    f.bitsPerSample = getU16(bytes, 14);
    if (bytes.size() >= 18) {
        const std::size_t extraSize = getU16(bytes, 16);
        if (18 + extraSize > bytes.size())
            return std::nullopt;
        f.extra.assign(bytes.begin() + 18, bytes.begin() + 18 + static_cast<std::ptrdiff_t>(extraSize));
    }
    return f;
}

} // namespace media
