/*
 * Walks the top level of a WAVE form until it has met both a format and a data chunk, then turns
 * the walker's error into a Problem. The format bytes are copied, while for the audio only the
 * chunk's place and size are kept.
 */
#include "platform/riff/WavChunks.h"

namespace platform::riff {

WavChunks findWavChunks(const ByteSource& source)
{
    WavChunks found;
    auto walker = RiffChunkWalker::form(source, "WAVE");
    bool haveFormat = false;
    bool haveData = false;
    while (!(haveFormat && haveData)) {
        const auto chunk = walker.next();
        if (!chunk)
            break;
        // A repeated chunk of either kind matches neither branch and is passed over, so the first
        // one counts.
        if (chunk->is("fmt ") && !haveFormat) {
            if (chunk->size < WavChunks::kMinFormatSize) {
                found.problem = WavChunks::Problem::BadFormat;
                return found;
            }
            if (walker.readData(*chunk, WavChunks::kMaxFormatSize, found.format) != RiffError::None)
                break;
            haveFormat = true;
        } else if (chunk->is("data") && !haveData) {
            found.data = *chunk;
            haveData = true;
        }
    }
    // Running out of chunks is no walker error, so missing chunks are told apart after this
    // switch.
    switch (walker.error()) {
    case RiffError::None:
        break;
    case RiffError::ReadFailed:
        found.problem = WavChunks::Problem::CannotRead;
        found.systemError = walker.systemError();
        return found;
    case RiffError::NotRiff:
        found.problem = WavChunks::Problem::NotWave;
        return found;
    default: // a format chunk cut or too large to be one
        found.problem = WavChunks::Problem::BadFormat;
        return found;
    }
    if (!haveFormat)
        found.problem = WavChunks::Problem::BadFormat;
    else if (!haveData)
        found.problem = WavChunks::Problem::NoData;
    return found;
}

} // namespace platform::riff
