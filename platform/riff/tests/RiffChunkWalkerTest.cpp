/*
 * Builds small RIFF images, well-formed and damaged, and checks what the walker reports for them.
 * The shape test turns each walk into a line of text and expects the same line from memory and
 * from a file on disk. The other tests cover nested lists and their depth limit, reading a chunk's
 * data under a limit, and the errno values that FileSource gives back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/riff/LittleEndian.h"
#include "platform/riff/RiffChunkWalker.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace platform::riff;
using testing_support::Bytes;
using testing_support::RiffBuilder;

namespace {

// A chunk header with any size, for sizes a builder would never write.
Bytes rawChunk(const char* id, std::uint32_t size, std::size_t payload)
{
    // The stated size and the payload length are independent, and no pad byte is added, so a
    // header can claim more than follows it.
    Bytes out(id, id + 4);
    le::put32(out, size);
    out.resize(out.size() + payload, 0x5A);
    return out;
}

// The RIFF size is 0 unless given, which the walker accepts because it runs to the end of the
// source. Chunks are joined without padding, so an odd-sized one belongs last.
Bytes riffOf(const std::vector<Bytes>& chunks, std::uint32_t riffSize = 0)
{
    Bytes out { 'R', 'I', 'F', 'F' };
    le::put32(out, riffSize);
    out.insert(out.end(), { 'W', 'A', 'V', 'E' });
    for (const auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// What a walk of the top level saw, as text: "id:size" per chunk, "/cut" when cut, then the error.
std::string walk(const ByteSource& source)
{
    auto walker = RiffChunkWalker::form(source, "WAVE");
    std::string seen;
    while (auto chunk = walker.next()) {
        seen += std::string(chunk->id.data(), 4) + ":" + std::to_string(chunk->size);
        if (chunk->cut())
            seen += "/cut";
        seen += " ";
    }
    // The error appears as its enumerator's number: 0 is None and 2 is NotRiff. Reordering
    // RiffError changes the expected strings below.
    seen += "error=" + std::to_string(static_cast<int>(walker.error()));
    return seen;
}

const Bytes kFmt = testing_support::pcmFormat(1, 8000, 16);

TEST(RiffChunkWalker, FilesAndMemoryGiveTheSameWalkOfEveryShape)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string seen;
    };
    // Sizes in the expected text can be worked out from the bytes. JUNK:28 is its own 4 bytes plus
    // the 24 of the whole fmt chunk after it, swallowed by the oversized claim. LIST:18 is 4 for
    // the type, 8 for the child's header, 5 of data and 1 pad byte.
    const Case cases[] = {
        { "canonical", RiffBuilder().chunk("fmt ", kFmt).chunk("data", Bytes(6)).bytes(),
            "fmt :16 data:6 error=0" },
        { "odd chunk with its pad byte",
            RiffBuilder().chunk("JUNK", Bytes(3)).chunk("fmt ", kFmt).chunk("data", Bytes(2)).bytes(),
            "JUNK:3 fmt :16 data:2 error=0" },
        { "odd last chunk without its pad byte", riffOf({ rawChunk("data", 3, 3) }), "data:3 error=0" },
        { "data size past the end", riffOf({ rawChunk("fmt ", 16, 16), rawChunk("data", 1000, 10) }),
            "fmt :16 data:10/cut error=0" },
        { "a size that would wrap a 32-bit offset ends the walk",
            riffOf({ rawChunk("JUNK", 0xFFFFFFF8u, 4), rawChunk("fmt ", 16, 16) }), "JUNK:28/cut error=0" },
        { "zero-length fmt", riffOf({ rawChunk("fmt ", 0, 0), rawChunk("data", 2, 2) }),
            "fmt :0 data:2 error=0" },
        { "nested LIST is one chunk of the level",
            RiffBuilder()
                .list(RiffBuilder("INFO").chunk("INAM", Bytes(5)))
                .chunk("fmt ", kFmt)
                .chunk("data", Bytes(4))
                .bytes(),
            "LIST:18 fmt :16 data:4 error=0" },
        { "stray bytes after the last chunk",
            [] {
                // Three bytes cannot hold an 8-byte header, so the walk ends without an error.
                auto b = riffOf({ rawChunk("data", 2, 2) });
                b.insert(b.end(), { 1, 2, 3 });
                return b;
            }(),
            "data:2 error=0" },
        { "not RIFF", Bytes { 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }, "error=2" },
        { "another form", Bytes { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ' }, "error=2" },
        { "shorter than the RIFF header", Bytes { 'R', 'I', 'F', 'F' }, "error=2" },
    };
    const auto dir = testing_support::TestEnvironment::makeScratchDir("riff");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary source lives until the whole expression ends, which is long enough for the
        // walker that points to it inside walk().
        EXPECT_EQ(walk(MemorySource(c.bytes)), c.seen);
        const auto path = dir / "file.wav";
        testing_support::writeFileBytes(path, c.bytes);
        FileSource file;
        ASSERT_EQ(file.open(path), 0);
        EXPECT_EQ(walk(file), c.seen);
    }
}

TEST(RiffChunkWalker, ListsAreWalkedInsideTheirOwnBoundsAndNotTooDeep)
{
    const Bytes bytes = RiffBuilder()
                            .list(RiffBuilder("INFO").chunk("INAM", Bytes(5)).chunk("ICMT", Bytes(2)))
                            .chunk("data", Bytes(2))
                            .bytes();
    MemorySource source(bytes);
    auto top = RiffChunkWalker::form(source, "WAVE");
    const auto list = top.next();
    ASSERT_TRUE(list && list->is("LIST") && list->hasListType("INFO"));
    // children() is const and leaves the parent's position alone; next() had already moved `top`
    // past the list, so the find below starts at the data chunk.
    auto inner = top.children(*list);
    std::string names;
    while (auto c = inner.next())
        names += std::string(c->id.data(), 4) + ":" + std::to_string(c->size) + " ";
    EXPECT_EQ(names, "INAM:5 ICMT:2 ");
    EXPECT_TRUE(top.find("data")) << "the level goes on after the list";

    // A child that claims more than its LIST holds is cut at the LIST's end, not the file's.
    Bytes listBody { 'I', 'N', 'F', 'O' };
    // The child states 100 bytes but has 4, which makes the list body 4 + 8 + 4 = 16 bytes. The
    // 200 bytes of data placed after the list mean the file could supply all 100, so only the
    // list's own end can cut the child to 4.
    const Bytes child = rawChunk("INAM", 100, 4);
    listBody.insert(listBody.end(), child.begin(), child.end());
    const Bytes cutChild = riffOf({ [&] {
                                       Bytes l { 'L', 'I', 'S', 'T' };
                                       // The list states its true size, so it is whole itself and
                                       // the parent's walk can go on.
                                       le::put32(l, static_cast<std::uint32_t>(listBody.size()));
                                       l.insert(l.end(), listBody.begin(), listBody.end());
                                       return l;
                                   }(),
        rawChunk("data", 200, 200) });
    MemorySource cutSource(cutChild);
    auto level = RiffChunkWalker::form(cutSource);
    const auto l = level.next();
    ASSERT_TRUE(l);
    auto in = level.children(*l);
    const auto c = in.next();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->size, 4u);
    EXPECT_TRUE(c->cut());
    EXPECT_TRUE(level.find("data")) << "a cut child does not end its parent's walk";

    // LIST in LIST in LIST ... one level past the limit is refused.
    RiffBuilder deepest("DEEP");
    deepest.chunk("leaf", Bytes(2));
    // Each round wraps the previous list in another. With the innermost one that makes 17 nested
    // lists, one more than kMaxDepth.
    for (int i = 0; i < RiffChunkWalker::kMaxDepth; ++i) {
        RiffBuilder outer("DEEP");
        outer.list(deepest);
        deepest = outer;
    }
    const Bytes deepBytes = RiffBuilder().list(deepest).bytes();
    MemorySource deepSource(deepBytes);
    auto walker = RiffChunkWalker::form(deepSource);
    auto chunk = walker.next();
    int depth = 0;
    RiffChunkWalker level2 = walker;
    while (chunk && chunk->isList()) {
        // The form is at depth 0 and each call goes one deeper. The walker at depth 16 still hands
        // out the 17th list; the one made for its inside is at 17 and starts out failed, so the
        // leaf is never reached and the count ends at 17.
        level2 = level2.children(*chunk);
        ++depth;
        chunk = level2.next();
    }
    EXPECT_EQ(level2.error(), RiffError::TooDeep);
    EXPECT_EQ(depth, RiffChunkWalker::kMaxDepth + 1);
}

TEST(RiffChunkWalker, ReadsAChunkWholeOnlyWithinTheLimitAndTheFile)
{
    const Bytes bytes
        = riffOf({ rawChunk("fmt ", 16, 16), rawChunk("big ", 64, 64), rawChunk("data", 50, 8) });
    MemorySource source(bytes);
    // Shared by the cases on purpose of the check on its size: the 16 bytes left from the first
    // case must be gone after the refusal in the second.
    std::vector<std::uint8_t> out;
    struct Case {
        const char* id;
        std::size_t limit;
        RiffError error;
        // The limit of 63 is one below the 64 bytes of the chunk, and the last case has only 8 of
        // the 50 bytes it states.
        std::size_t got;
    } cases[] = { { "fmt ", 4096, RiffError::None, 16 }, { "big ", 63, RiffError::TooLarge, 0 },
        { "data", 4096, RiffError::ChunkCut, 0 } };
    for (const auto& c : cases) {
        // An error ends a walk and stays in the walker, so each case needs a new one.
        auto walker = RiffChunkWalker::form(source);
        const auto chunk = walker.find(c.id);
        ASSERT_TRUE(chunk) << c.id;
        EXPECT_EQ(walker.readData(*chunk, c.limit, out), c.error) << c.id;
        EXPECT_EQ(out.size(), c.got) << c.id;
        EXPECT_EQ(walker.error(), c.error) << c.id;
    }
}

TEST(FileSource, ReportsTheSystemErrorOfWhatItCannotOpen)
{
    const auto dir = testing_support::TestEnvironment::makeScratchDir("open");
    FileSource file;
    EXPECT_EQ(file.open(dir / "missing.wav"), ENOENT);
    EXPECT_EQ(file.open(dir), EISDIR);
    EXPECT_FALSE(file.isOpen());

    // A file that shrinks after it was opened fails the read instead of handing out stale bytes.
    const auto path = dir / "shrinks.wav";
    testing_support::writeFileBytes(path, riffOf({ rawChunk("data", 8, 8) }));
    ASSERT_EQ(file.open(path), 0);
    // The file had 12 + 8 + 8 = 28 bytes, and size() still says so, so form() gets past its length
    // check. The read of the 12-byte header then finds only 10 and reports EIO.
    std::filesystem::resize_file(path, 10);
    auto walker = RiffChunkWalker::form(file);
    EXPECT_FALSE(walker.next());
    EXPECT_EQ(walker.error(), RiffError::ReadFailed);
    EXPECT_EQ(walker.systemError(), EIO);
}

} // namespace
