/*
 * Converts the audio format record between little-endian bytes and the struct. read takes it with
 * or without cbSize, while appendTo writes the full 18 bytes, so a 16-byte record comes out two
 * bytes longer.
 */
#include "platform/vfw/WaveFormatEx.h"

#include "platform/vfw/LittleEndian.h"

namespace platform::vfw {

std::optional<WaveFormatEx> WaveFormatEx::read(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kBaseSize)
        return std::nullopt;
    WaveFormatEx f;
    f.wFormatTag = le::get16(bytes, 0);
    f.nChannels = le::get16(bytes, 2);
    f.nSamplesPerSec = le::get32(bytes, 4);
    f.nAvgBytesPerSec = le::get32(bytes, 8);
    f.nBlockAlign = le::get16(bytes, 12);
    f.wBitsPerSample = le::get16(bytes, 14);
    // With 16 or 17 bytes cbSize keeps its default of 0.
    if (bytes.size() >= kSize)
        f.cbSize = le::get16(bytes, 16);
    return f;
}

void WaveFormatEx::appendTo(std::vector<std::uint8_t>& out) const
{
    le::put16(out, wFormatTag);
    le::put16(out, nChannels);
    le::put32(out, nSamplesPerSec);
    le::put32(out, nAvgBytesPerSec);
    le::put16(out, nBlockAlign);
    le::put16(out, wBitsPerSample);
    le::put16(out, cbSize);
}

bool WaveFormatEx::sameSampleLayout(const WaveFormatEx& o) const
{
    // cbSize is left out, so a record read from 16 bytes can equal one read from 18.
    return wFormatTag == o.wFormatTag && nChannels == o.nChannels && nSamplesPerSec == o.nSamplesPerSec
        && nAvgBytesPerSec == o.nAvgBytesPerSec && nBlockAlign == o.nBlockAlign
        && wBitsPerSample == o.wBitsPerSample;
}

} // namespace platform::vfw
