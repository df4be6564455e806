/*
 * Keeps a RIFF chunk's header in memory as the base for blocks that know their content: reading
 * steps over the content, and writeHeader emits the eight header bytes that a derived block
 * follows with its own.
 */
#include "sounds/WavBlock.h"

#include "platform/riff/LittleEndian.h"
#include "sounds/WavFileStream.h"

#include <vector>

namespace tellora {

QString chunkIdText(std::uint32_t id)
{
    // The low byte comes first: 0x20746D66 gives "fmt ".
    const char text[4] = { char(id), char(id >> 8), char(id >> 16), char(id >> 24) };
    return QString::fromLatin1(text, 4);
}

WavBlock::WavBlock(std::uint32_t size)
{
    fChunk.Size = size;
}

void WavBlock::read(WavFileStream& stream)
{
    stream.skip(fChunk.Size);
}

void WavBlock::write(WavFileStream& stream)
{
    // The generic block holds no content: only a header can be written back.
    writeHeader(stream);
}

void WavBlock::writeHeader(WavFileStream& stream) const
{
    std::vector<std::uint8_t> header;
    platform::riff::le::put32(header, fChunk.Id);
    platform::riff::le::put32(header, fChunk.Size);
    stream.write(header);
}

QString WavBlock::ToString() const
{
    return QStringLiteral("%1 (%2 bytes)").arg(chunkIdText(fChunk.Id)).arg(fChunk.Size);
}

} // namespace tellora
