#pragma once

#include "platform/vfw/WaveFormatEx.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace zavrec {

// The samples of a WAV file, found by walking its chunks: each chunk header is checked against
// the file's length before it is trusted, so files with extra chunks (bext, LIST, JUNK) before
// or between "fmt " and "data" are read as well as canonical ones, and a file cut short is
// refused instead of read past its end.
class WavAudioSource {
public:
    enum class Status {
        Ok,
        CannotOpen, // missing or unreadable
        Malformed, // not a RIFF WAVE, no "fmt " or "data", or a chunk running past the end
        Unsupported, // samples other than plain PCM or IEEE float, or an inconsistent block size
    };

    Status open(const std::filesystem::path& file);

    const platform::vfw::WaveFormatEx& format() const { return fFormat; }
    // The sample data in whole blocks; a partial block at the end is left out.
    std::uint64_t dataBytes() const { return fDataBytes; }
    // Reads the next into.size() bytes of the sample data; false when they are not all there
    // (the file shrank since it was opened) or lie beyond the data.
    bool read(std::span<std::uint8_t> into);

private:
    std::ifstream fIn;
    platform::vfw::WaveFormatEx fFormat;
    std::uint64_t fDataBytes = 0;
    std::uint64_t fRemaining = 0;
};

} // namespace zavrec
