/*
 * Builds RIFF and WAV data in memory and moves such bytes to and from disk. The builder collects
 * finished chunks in one body, and the outer header is added only when the bytes are asked for, so
 * its size field fits whatever was appended. The PCM helpers stack on this: samples become
 * little-endian bytes, a format block and a data chunk make a WAV, and two variants then patch the
 * size fields at fixed offsets. Those offsets hold only while the fmt chunk has 16 bytes of
 * payload and comes directly before data. File helpers throw when a file cannot be opened.
 */
#include "testing/RiffBuilder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace testing_support {

namespace {
void putId(Bytes& out, const std::string& id)
{
    // Checked before anything is appended, so a bad identifier leaves the output as it was.
    if (id.size() != 4)
        throw std::invalid_argument("a RIFF identifier has four characters: " + id);
    out.insert(out.end(), id.begin(), id.end());
}
} // namespace

void putU16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(Bytes& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

std::uint32_t readU32(const Bytes& in, std::size_t offset)
{
    std::uint32_t v = 0;
    // Goes from the highest byte down: 10 27 00 00 gives 0x2710, or 10000. An offset too near the
    // end makes at() throw std::out_of_range.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | in.at(offset + static_cast<std::size_t>(i));
    return v;
}

RiffBuilder::RiffBuilder(std::string formType)
    : fFormType(std::move(formType))
{
}

RiffBuilder& RiffBuilder::chunk(const std::string& id, const Bytes& payload)
{
    putId(fBody, id);
    // The stored size leaves out the pad byte: a payload of 3 bytes records 3 but takes 12 in the
    // body, 4 + 4 + 3 + 1.
    putU32(fBody, static_cast<std::uint32_t>(payload.size()));
    fBody.insert(fBody.end(), payload.begin(), payload.end());
    if (payload.size() % 2)
        fBody.push_back(0);
    return *this;
}

RiffBuilder& RiffBuilder::list(const RiffBuilder& inner)
{
    Bytes payload;
    // The list type is the first four bytes of the payload, so the LIST size counts it. The inner
    // chunks are already padded and are copied as they stand.
    putId(payload, inner.fFormType);
    payload.insert(payload.end(), inner.fBody.begin(), inner.fBody.end());
    return chunk("LIST", payload);
}

Bytes RiffBuilder::bytes() const
{
    Bytes out;
    putId(out, "RIFF");
    // Counts the form type and the body but not the 8 bytes of "RIFF" and the size itself: a body
    // of 12 bytes gives 16, in 24 bytes altogether.
    putU32(out, static_cast<std::uint32_t>(4 + fBody.size()));
    putId(out, fFormType);
    out.insert(out.end(), fBody.begin(), fBody.end());
    return out;
}

void RiffBuilder::writeTo(const std::filesystem::path& file) const
{
    writeFileBytes(file, bytes());
}

Bytes pcmFormat(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample)
{
    // Bytes of one frame over all channels: 2 channels of 16 bits give 4, and at 44100 Hz a byte
    // rate of 176400.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    Bytes fmt;
    putU16(fmt, 1); // PCM
    putU16(fmt, channels);
    putU32(fmt, sampleRate);
    putU32(fmt, sampleRate * blockAlign);
    putU16(fmt, blockAlign);
    putU16(fmt, bitsPerSample);
    return fmt;
}

std::vector<std::int16_t> sineSamples(
    double frequency, std::uint32_t sampleRate, double seconds, double amplitude, std::uint16_t channels)
{
    // Frames, not samples: 0.5 s at 44100 Hz is 22050 frames, which in stereo makes 44100 samples.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<std::int16_t> out;
    out.reserve(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / sampleRate);
        // The amplitude must stay within 32767 for the rounded value to fit 16 bits.
        for (std::uint16_t c = 0; c < channels; ++c)
            out.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
    return out;
}

Bytes pcmBytes(const std::vector<std::int16_t>& samples)
{
    Bytes out;
    out.reserve(samples.size() * 2);
    // The cast keeps the two's complement bits: -2 becomes 0xFFFE, written as FE FF.
    for (std::int16_t s : samples)
        putU16(out, static_cast<std::uint16_t>(s));
    return out;
}

Bytes pcmWav(std::uint32_t sampleRate, std::uint16_t channels, const std::vector<std::int16_t>& samples)
{
    return RiffBuilder()
        .chunk("fmt ", pcmFormat(channels, sampleRate, 16))
        .chunk("data", pcmBytes(samples))
        .bytes();
}

void writePcmWav(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint16_t channels,
    const std::vector<std::int16_t>& samples)
{
    writeFileBytes(file, pcmWav(sampleRate, channels, samples));
}

Bytes pcmWavWithoutSizes(
    std::uint32_t sampleRate, std::uint16_t channels, const std::vector<std::int16_t>& samples)
{
    Bytes bytes = pcmWav(sampleRate, channels, samples);
    // The RIFF size, and the data chunk's after "RIFF....WAVE", the 24-byte fmt chunk and "data".
    for (const std::size_t at : { std::size_t(4), std::size_t(40) })
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = 0;
    return bytes;
}

void writeSparsePcmWav(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint16_t channels,
    const std::vector<std::int16_t>& samples, std::uint64_t dataBytes)
{
    Bytes bytes = pcmWav(sampleRate, channels, samples);
    // The RIFF and data sizes of the canonical header, then the length.
    const auto setU32 = [&bytes](std::size_t at, std::uint64_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // With dataBytes 1000 the fields hold 1036 and 1000. Only the low 32 bits are stored, so 36 +
    // dataBytes has to stay below 4 GiB for them to match the file.
    setU32(4, 36 + dataBytes);
    setU32(40, dataBytes);
    writeFileBytes(file, bytes);
    // Growing the file past the 44 header bytes and the samples fills it with zeros, which are
    // silence in 16-bit PCM. A dataBytes smaller than the samples cuts them off instead.
    std::filesystem::resize_file(file, 44 + dataBytes);
}

Bytes readFileBytesAt(const std::filesystem::path& file, std::uint64_t offset, std::size_t count)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    Bytes bytes(count);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A read that meets the end sets the fail state, and gcount() then tells how many bytes did
    // arrive; an offset at the end gives an empty result, not an exception.
    bytes.resize(in ? count : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

Bytes readFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace testing_support
