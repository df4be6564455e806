#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// Builds RIFF files chunk by chunk, for fixtures: canonical WAV files, WAV files with extra
// chunks (bext, JUNK, LIST), odd-sized chunks and, by cutting the bytes, truncated files.
class RiffBuilder {
public:
    explicit RiffBuilder(std::string formType = "WAVE");

    // Appends a chunk; an odd payload gets its pad byte, as RIFF asks.
    RiffBuilder& chunk(const std::string& id, const Bytes& payload);
    // Appends a LIST chunk holding the chunks of inner (its form type becomes the list type).
    RiffBuilder& list(const RiffBuilder& inner);

    // "RIFF", the size of what follows, the form type and the chunks.
    Bytes bytes() const;
    void writeTo(const std::filesystem::path& file) const;

private:
    std::string fFormType;
    Bytes fBody;
};

// Little-endian writers for payloads.
void putU16(Bytes& out, std::uint16_t v);
void putU32(Bytes& out, std::uint32_t v);
// The little-endian value at `offset` (which must leave four bytes).
std::uint32_t readU32(const Bytes& in, std::size_t offset);

// A PCM format block (WAVEFORMATEX without the extra size field, 16 bytes).
Bytes pcmFormat(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample);

// Interleaved 16-bit samples of a sine tone; every channel carries the same tone.
std::vector<std::int16_t> sineSamples(double frequency, std::uint32_t sampleRate, double seconds,
    double amplitude = 10000.0, std::uint16_t channels = 1);
Bytes pcmBytes(const std::vector<std::int16_t>& samples);

// A canonical 16-bit PCM WAV: fmt and data chunks only.
Bytes pcmWav(std::uint32_t sampleRate, std::uint16_t channels, const std::vector<std::int16_t>& samples);
void writePcmWav(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint16_t channels,
    const std::vector<std::int16_t>& samples);
// The same as the recorder leaves it when its program is killed before it completes the header:
// the RIFF and data sizes still 0, the samples after them.
Bytes pcmWavWithoutSizes(
    std::uint32_t sampleRate, std::uint16_t channels, const std::vector<std::int16_t>& samples);

// A canonical 16-bit PCM WAV whose data chunk holds dataBytes: the samples, then silence that is
// a hole of the file (it takes no room on the disk), so a file of gibibytes costs nothing.
void writeSparsePcmWav(const std::filesystem::path& file, std::uint32_t sampleRate, std::uint16_t channels,
    const std::vector<std::int16_t>& samples, std::uint64_t dataBytes);
// count bytes of a file from offset on, without reading the rest; fewer where the file ends.
Bytes readFileBytesAt(const std::filesystem::path& file, std::uint64_t offset, std::size_t count);

Bytes readFileBytes(const std::filesystem::path& file);
void writeFileBytes(const std::filesystem::path& file, const Bytes& bytes);

} // namespace testing_support
