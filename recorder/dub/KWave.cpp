#include "dub/KWave.h"

#include "platform/riff/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace zavrec {

using media::WaveFormat;

namespace {

bool sameLayout(const WaveFormat& a, const WaveFormat& b)
{
    return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec
        && a.avgBytesPerSec == b.avgBytesPerSec && a.blockAlign == b.blockAlign
        && a.bitsPerSample == b.bitsPerSample;
}

std::int32_t readSample(const std::uint8_t* p, std::uint16_t bits)
{
    if (bits == 8)
        return *p;
    return platform::riff::le::getS16({ p, 2 }, 0);
}

// Samples keep the width they were read with until they are written: 8-bit samples are
// unsigned around 128, 16-bit samples signed.
void writeSample(std::uint8_t* p, std::int32_t sample, std::uint16_t fromBits, std::uint16_t toBits)
{
    if (toBits == 8) {
        const std::int32_t v = fromBits == 8 ? sample : sample / 256 + 128;
        *p = static_cast<std::uint8_t>(v);
        return;
    }
    const std::int32_t v = fromBits == 16 ? sample : (sample - 128) * 256;
    const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    p[0] = static_cast<std::uint8_t>(word & 0xFF);
    p[1] = static_cast<std::uint8_t>(word >> 8);
}

} // namespace

bool KWave::isSupportedPcm(const WaveFormat& f)
{
    if (f.channels != 1 && f.channels != 2)
        return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return false;
    if (f.samplesPerSec == 0)
        return false;
    if (f.blockAlign != f.channels * f.bitsPerSample / 8)
        return false;
    return static_cast<std::uint64_t>(f.blockAlign) * f.samplesPerSec == f.avgBytesPerSec;
}

bool KWave::setInput(const WaveFormat& format, std::span<const std::uint8_t> data)
{
    if (!isSupportedPcm(format))
        return false;
    fInputFormat = format;
    fInput = data;
    fHasInput = true;
    return true;
}

bool KWave::convertTo(const WaveFormat& out, std::span<const std::uint8_t>& result)
{
    result = {};
    if (!isSupportedPcm(out) || !fHasInput)
        return false;
    const WaveFormat& in = fInputFormat;
    if (sameLayout(in, out)) {
        result = fInput;
        return true;
    }

    const double ratio = static_cast<double>(out.samplesPerSec) / in.samplesPerSec;
    const std::size_t frames = fInput.size() / in.blockAlign;
    // Every frame the position produces is written, also the one it carries in from the last
    // buffer: a stream cut into buffers loses nothing at the cuts. One frame of room is spare
    // for the rounding of the position.
    const std::size_t capacity
        = (static_cast<std::size_t>(fPosition + static_cast<double>(frames) * ratio) + 1) * out.blockAlign;
    if (fOutput.size() < capacity)
        fOutput.resize(capacity);

    std::size_t written = 0;
    const std::uint8_t* src = fInput.data();
    for (std::size_t frame = 0; frame < frames; ++frame, src += in.blockAlign) {
        std::int32_t s0 = readSample(src, in.bitsPerSample);
        std::int32_t s1 = in.channels == 2 ? readSample(src + in.bitsPerSample / 8, in.bitsPerSample) : 0;
        fPosition += ratio;
        if (fPosition < 1.0)
            continue;
        if (in.channels == 1 && out.channels == 2) {
            s1 = s0;
        } else if (in.channels == 2 && out.channels == 1) {
            // The average rounded toward minus infinity, as an arithmetic shift gives it.
            s0 = (s0 + s1) >> 1;
            s1 = 0;
        }
        for (; fPosition >= 1.0; fPosition -= 1.0) {
            if (written + out.blockAlign > capacity)
                continue;
            std::uint8_t* dst = fOutput.data() + written;
            writeSample(dst, s0, in.bitsPerSample, out.bitsPerSample);
            if (out.channels == 2)
                writeSample(dst + out.bitsPerSample / 8, s1, in.bitsPerSample, out.bitsPerSample);
            written += out.blockAlign;
        }
    }
    // What goes out is what was written, never a stale tail of the buffer.
    result = std::span<const std::uint8_t>(fOutput.data(), written);
    return true;
}

} // namespace zavrec
