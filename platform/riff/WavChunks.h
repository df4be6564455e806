#pragma once

#include <cstdint>
#include <vector>

#include "platform/riff/RiffChunkWalker.h"

namespace platform::riff {

// Where the format and the audio of a WAV file are: the first "fmt " and the first "data" chunk
// of the WAVE form, in either order, with everything else (bext, JUNK, LIST, fact, chunks we do
// not know) stepped over. Chunks inside a LIST are not looked into. Every WAV reader of the
// system finds them here, so a damaged file gets the same answer whichever reader meets it.
struct WavChunks {
    enum class Problem {
        None,
        CannotRead, // the file could not be read; systemError holds the errno
        NotWave, // not a RIFF WAVE file
        BadFormat, // no "fmt " chunk before the end, or one that is cut, shorter than the 16
                   // bytes of a PCM format or longer than kMaxFormatSize
        NoData, // no "data" chunk
    };

    // A format block longer than this is not a wave format; nothing we read needs more.
    static constexpr std::size_t kMaxFormatSize = 4096;
    // The fields up to wBitsPerSample; a shorter block cannot say how large a sample is.
    static constexpr std::size_t kMinFormatSize = 16;
    // The sample rates sound is recorded and played at; a header outside them is damaged (a
    // rate of 1 Hz or 0xFFFFFFFF samples a second is no audio any player or encoder takes).
    static constexpr std::uint32_t kMinSampleRate = 1000;
    static constexpr std::uint32_t kMaxSampleRate = 768000;

    Problem problem = Problem::None;
    int systemError = 0;
    std::vector<std::uint8_t> format; // the "fmt " chunk's bytes
    // The "data" chunk; a chunk that claims more than the file holds (a recording cut short) is
    // cut to what is there: data.size is what may be read, data.declaredSize what it claims.
    RiffChunk data;

    bool ok() const { return problem == Problem::None; }
};

WavChunks findWavChunks(const ByteSource& source);

} // namespace platform::riff
