#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/media/MediaResult.h"
#include "platform/media/WaveFormat.h"
#include "platform/riff/RiffChunkWalker.h"

namespace media::acm {

// Reads the audio of a WAV file: the "fmt " and "data" chunks as platform/riff/WavChunks finds
// them, everything else stepped over. Every size is checked against the file before it is used,
// so a damaged or truncated header cannot send a read outside the file: a data chunk that claims
// more than the file holds is cut to what is there. The file stays open until the parser goes.
class WavFileParser {
public:
    WavFileParser() = default;
    ~WavFileParser();
    WavFileParser(const WavFileParser&) = delete;
    WavFileParser& operator=(const WavFileParser&) = delete;

    // The file cannot be opened or read: its errno as 0x8007xxxx. Not a WAV file we can read
    // (no RIFF/WAVE header, no format before the data, a format block that does not hold
    // together, no data chunk): kInvalidFileFormat. Nothing stays open after a failure.
    HRESULT open(const std::filesystem::path& file);
    bool isOpen() const { return fFile.isOpen(); }
    void close();

    const WaveFormat& format() const { return fFormat; }
    // The audio bytes: whole blocks for PCM, as the file holds them for other formats.
    std::uint64_t dataSize() const { return fDataSize; }
    // Where the audio starts in the file.
    std::uint64_t dataOffset() const { return fDataOffset; }

    // Reads audio from `offset` (counted from the start of the audio) into `out`; `got` is what
    // was read, short only at the end of the audio. 0x8007xxxx for a read error.
    HRESULT read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) const;

private:
    HRESULT walk();

    platform::riff::FileSource fFile;
    WaveFormat fFormat;
    std::uint64_t fDataOffset = 0;
    std::uint64_t fDataSize = 0;
};

} // namespace media::acm
