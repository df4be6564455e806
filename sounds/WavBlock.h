#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <cstdint>

namespace tellora {

class WavFileStream;

// A RIFF chunk header: the four identifier characters as a little-endian word, and the number of
// content bytes that follow.
struct TELLORA_SOUNDS_EXPORT WavChunk {
    std::uint32_t Id = 0;
    std::uint32_t Size = 0;
};

// "RIFF", "fmt " and the like as the word a chunk header holds.
constexpr std::uint32_t chunkId(const char (&id)[5])
{
    return std::uint32_t(std::uint8_t(id[0])) | std::uint32_t(std::uint8_t(id[1])) << 8
        | std::uint32_t(std::uint8_t(id[2])) << 16 | std::uint32_t(std::uint8_t(id[3])) << 24;
}

// The four characters of a chunk identifier.
TELLORA_SOUNDS_EXPORT QString chunkIdText(std::uint32_t id);

// A chunk held in memory to be read from a file and written back in place. The chunk keeps the
// size it was read with, so rewriting it never moves what follows it in the file.
class TELLORA_SOUNDS_EXPORT WavBlock {
public:
    explicit WavBlock(std::uint32_t size);
    virtual ~WavBlock() = default;

    // Reads the content from the stream's position, which stands behind the chunk header. This
    // generic block keeps nothing and steps over the content.
    virtual void read(WavFileStream& stream);
    // Writes the header and the content at the stream's position.
    virtual void write(WavFileStream& stream);
    // The size stays what it was read with: a block is only ever rewritten in place.
    virtual void recalculateSize() { }
    // The identifier, " (", the size and " bytes)".
    virtual QString ToString() const;

    const WavChunk& chunk() const { return fChunk; }

protected:
    void writeHeader(WavFileStream& stream) const;

    WavChunk fChunk;
};

} // namespace tellora
