// RIFF and WAV files as every WAV reader of the system meets them: the chunk walker over the
// whole tree of lists, and the finder of a WAV file's format and audio.
#include "fuzz/FuzzCheck.h"
#include "platform/riff/RiffChunkWalker.h"
#include "platform/riff/WavChunks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace platform::riff;

namespace {

// Walks one level and the lists inside it; counts the chunks handed out. Every chunk must lie
// inside the source, and a chunk's data read whole must be as long as the chunk says it is.
void walk(RiffChunkWalker walker, std::uint64_t sourceSize, std::size_t& chunks)
{
    std::vector<std::uint8_t> bytes;
    while (const auto chunk = walker.next()) {
        ++chunks;
        TELLORA_FUZZ_REQUIRE(chunk->dataOffset == chunk->headerOffset + 8);
        TELLORA_FUZZ_REQUIRE(chunk->dataOffset + chunk->size <= sourceSize);
        TELLORA_FUZZ_REQUIRE(chunk->size <= chunk->declaredSize);
        if (chunk->isList()) {
            RiffChunkWalker inner = walker.children(*chunk);
            if (inner.ok())
                walk(std::move(inner), sourceSize, chunks);
            continue;
        }
        const RiffError error = walker.readData(*chunk, 1 << 16, bytes);
        if (error == RiffError::None)
            TELLORA_FUZZ_REQUIRE(bytes.size() == chunk->size);
        else
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemorySource source({ data, size });

    std::size_t chunks = 0;
    RiffChunkWalker form = RiffChunkWalker::form(source);
    if (form.ok())
        walk(std::move(form), size, chunks);
    // Every chunk takes at least its 8-byte header: more chunks than that would mean a walk
    // that steps backwards or in place.
    TELLORA_FUZZ_REQUIRE(chunks <= size / 8);

    const WavChunks wav = findWavChunks(source);
    if (wav.ok()) {
        TELLORA_FUZZ_REQUIRE(wav.format.size() >= WavChunks::kMinFormatSize);
        TELLORA_FUZZ_REQUIRE(wav.format.size() <= WavChunks::kMaxFormatSize);
        TELLORA_FUZZ_REQUIRE(wav.data.is("data"));
        TELLORA_FUZZ_REQUIRE(wav.data.dataOffset + wav.data.size <= size);
        TELLORA_FUZZ_REQUIRE(wav.data.size <= wav.data.declaredSize);
    }
    return 0;
}
