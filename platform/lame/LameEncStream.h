#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/lame/LameEncInterface.h"
#include "platform/lame/LameRuntime.h"

// One encoder stream behind an HBE_STREAM handle: a libmp3lame encoder configured from a
// BE_CONFIG record, with the sizes it promised its caller.
class LameEncStream {
public:
    // Builds a stream, or answers the BE_ERR that explains why not (stream stays null).
    static BE_ERR create(const LameRuntime& runtime, const BE_CONFIG& config, LameEncStream*& stream);
    ~LameEncStream();
    LameEncStream(const LameEncStream&) = delete;
    LameEncStream& operator=(const LameEncStream&) = delete;

    std::uint32_t samplesPerChunk() const { return fSamplesPerChunk; }
    std::uint32_t bufferSize() const { return fBufferSize; }

    BE_ERR encode(std::uint32_t samples, const std::int16_t* pcm, std::uint8_t* out, std::uint32_t& written);
    BE_ERR flush(std::uint8_t* out, std::uint32_t& written);
    // Ends the stream; answers whether it must stay alive for writeInfoTag.
    bool close();
    BE_ERR writeInfoTag(const char* fileName);

private:
    LameEncStream(const LameRuntime& runtime, LameRuntime::Handle encoder);

    const LameRuntime& fRuntime;
    LameRuntime::Handle fEncoder;
    int fChannels = 1;
    bool fWantsInfoTag = false;
    bool fFlushed = false;
    bool fClosed = false;
    std::uint32_t fSamplesPerChunk = 0;
    std::uint32_t fBufferSize = 0;
};
