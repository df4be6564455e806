/*
 * Checks how WAV files are opened and read, first with the parser alone and then with the source
 * filter in a running graph. The parser tests write a file built in memory to a scratch directory,
 * open it and compare the result code, the format and the audio bytes with a table. Files with bad
 * content must give kInvalidFileFormat, while files that cannot be opened give an access error.
 * The last test loads an ADPCM file into the source, runs it into a collecting sink and compares
 * bytes, times and duration with the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/media/FilterGraph.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/acm/AcmResult.h"
#include "platform/media/acm/WavFileParser.h"
#include "platform/media/acm/WavParserSource.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "testing/MalformedWavFiles.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace media;
using namespace media::acm;
using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A recognisable audio payload: byte i is i % 251, so a read from the wrong offset shows.
Bytes pattern(std::size_t size)
{
    // 251 is prime, so even a shift by a power of two changes the values: byte 512 is 10, not 0.
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i % 251);
    return b;
}

Bytes u32le(std::uint32_t v)
{
    Bytes b;
    putU32(b, v);
    return b;
}

// Writes the RIFF bytes and patches the size field of the chunk with the given id, to make
// headers that lie about their sizes.
Bytes withChunkSize(Bytes bytes, const char* id, std::uint32_t size)
{
    // Starts behind the 12-byte RIFF header and tries every byte instead of walking the chunks.
    // The first match is patched, so the id must not occur earlier inside a payload.
    for (std::size_t at = 12; at + 8 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, id, 4) == 0) {
            const Bytes s = u32le(size);
            std::copy(s.begin(), s.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
            return bytes;
        }
    // Marks the test as failed but still returns the bytes, as the function has to return a value.
    ADD_FAILURE() << "no chunk " << id;
    return bytes;
}

struct ParseCase {
    const char* name;
    // Builds the file only when its case runs. The lambdas hold references to the local format and
    // audio, which must outlive the table.
    std::function<Bytes()> file;
    HRESULT result;
    std::uint64_t dataSize; // when it opens
};

} // namespace

// The walk finds fmt and data behind any other chunks, keeps every read inside the file, and
// refuses what is not a WAV file we can read with one clear result.
TEST(WavFileParser, WalksTheChunksAndChecksEverySize)
{
    const Bytes pcm22k = pcmFormat(1, 22050, 16);
    const Bytes audio = pattern(1000);
    const std::vector<ParseCase> cases = {
        { "canonical", [&] { return RiffBuilder().chunk("fmt ", pcm22k).chunk("data", audio).bytes(); }, S_OK,
            1000 },
        { "bext, odd JUNK and LIST around fmt",
            [&] {
                // A LIST holds chunks of its own; the walk has to step over it as a whole to reach
                // `data`.
                RiffBuilder info("INFO");
                info.chunk("INAM", Bytes { 'x', 0 });
                return RiffBuilder()
                    .chunk("bext", Bytes(802, 0))
                    .chunk("JUNK", Bytes(7, 0xEE)) // odd: followed by a pad byte
                    .chunk("fmt ", pcm22k)
                    .list(info)
                    .chunk("fact", u32le(500))
                    .chunk("data", audio)
                    .bytes();
            },
            S_OK, 1000 },
        { "data claims more than the file holds",
            [&] {
                // An oversized data chunk is still accepted, and its size is cut to the 1000 bytes
                // present.
                return withChunkSize(
                    RiffBuilder().chunk("fmt ", pcm22k).chunk("data", audio).bytes(), "data", 0x7FFFFFF0u);
            },
            S_OK, 1000 },
        { "a broken last sample frame is dropped",
            [&] { return RiffBuilder().chunk("fmt ", pcm22k).chunk("data", pattern(999)).bytes(); }, S_OK,
            998 },
        { "JUNK that claims to run past the end",
            [&] {
                // Unlike `data`, a skipped chunk with a false size is refused, since the next
                // chunk cannot be found. The payload starts at byte 44, and 44 + 0xFFFFFFF0 in 32
                // bits would wrap to 28, back into the file.
                return withChunkSize(
                    RiffBuilder().chunk("fmt ", pcm22k).chunk("JUNK", Bytes(4)).chunk("data", audio).bytes(),
                    "JUNK", 0xFFFFFFF0u);
            },
            kInvalidFileFormat, 0 },
        { "fmt that runs past the end",
            [&] { return withChunkSize(RiffBuilder().chunk("fmt ", pcm22k).bytes(), "fmt ", 4000); },
            kInvalidFileFormat, 0 },
        { "data before fmt", [&] { return RiffBuilder().chunk("data", audio).chunk("fmt ", pcm22k).bytes(); },
            S_OK, 1000 },
        { "no data", [&] { return RiffBuilder().chunk("fmt ", pcm22k).bytes(); }, kInvalidFileFormat, 0 },
        { "PCM whose sizes disagree",
            [&] {
                Bytes f = pcm22k;
                // Two bytes would be right here; the other fields stay consistent, so this one
                // alone must cause the refusal.
                f[12] = 4; // block align 4 for 16-bit mono
                return RiffBuilder().chunk("fmt ", f).chunk("data", audio).bytes();
            },
            kInvalidFileFormat, 0 },
        { "extra size beyond the format block",
            [&] {
                Bytes f = pcm22k;
                // The format block grows from 16 to 18 bytes and ends right after the field that
                // promises 40 more.
                putU16(f, 40); // cbSize 40, but nothing follows
                return RiffBuilder().chunk("fmt ", f).chunk("data", audio).bytes();
            },
            kInvalidFileFormat, 0 },
        { "another RIFF form", [&] { return RiffBuilder("AVI ").chunk("fmt ", pcm22k).bytes(); },
            kInvalidFileFormat, 0 },
        { "cut inside the header",
            [&] {
                Bytes b = RiffBuilder().chunk("fmt ", pcm22k).chunk("data", audio).bytes();
                // 30 bytes leave the RIFF header, the 8-byte chunk header and 10 of the 16 format
                // bytes.
                b.resize(30);
                return b;
            },
            kInvalidFileFormat, 0 },
        { "empty file", [] { return Bytes {}; }, kInvalidFileFormat, 0 },
    };

    const fs::path dir = TestEnvironment::makeScratchDir("parse");
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "case.wav";
        // Every case overwrites the same file; the parser of the case before is already destroyed.
        writeFileBytes(file, c.file());
        WavFileParser parser;
        ASSERT_EQ(parser.open(file), c.result);
        EXPECT_EQ(parser.isOpen(), c.result == S_OK);
        if (c.result != S_OK)
            continue;
        EXPECT_EQ(parser.format(), WaveFormat::pcm(22050, 1, 16));
        EXPECT_EQ(parser.dataSize(), c.dataSize);
        // The audio read is the data chunk's, from its first byte.
        Bytes read(2000);
        // The buffer is larger than the audio, so read itself must stop at the end of the chunk
        // and report the count in `got`.
        std::size_t got = 0;
        ASSERT_EQ(parser.read(0, read, got), S_OK);
        read.resize(got);
        // Also holds for the 999-byte case: its payload is a prefix of `audio`, and 499 whole
        // frames make 998 bytes.
        EXPECT_EQ(read, Bytes(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(c.dataSize)));
        // Reading at the end is no error: it succeeds with zero bytes.
        ASSERT_EQ(parser.read(c.dataSize, read, got), S_OK);
        EXPECT_EQ(got, 0u) << "nothing after the audio";
    }
}

// The damaged files every WAV reader of the system answers alike.
TEST(WavFileParser, DamagedFilesGetTheAnswerEveryWavReaderGives)
{
    const fs::path file = TestEnvironment::makeScratchDir("damaged") / "case.wav";
    for (const auto& c : malformedWavCases()) {
        SCOPED_TRACE(c.name);
        writeFileBytes(file, c.file);
        WavFileParser parser;
        ASSERT_EQ(parser.open(file), c.accepted ? S_OK : kInvalidFileFormat);
        // Checked for refused files too, so dataSize must be callable after a failed open and
        // match the table there as well.
        EXPECT_EQ(parser.dataSize(), c.dataBytes);
    }
}

TEST(WavFileParser, FilesItCannotOpenGiveTheirSystemError)
{
    const fs::path dir = TestEnvironment::makeScratchDir("open");
    WavFileParser parser;
    const HRESULT missing = parser.open(dir / "missing.wav");
    // The HRESULT form of Win32 error 2, file not found.
    EXPECT_EQ(missing, HRESULT(0x80070002u));
    EXPECT_TRUE(isFileAccessError(missing));
    // A directory exists but is no readable file; only the kind of error is checked, not its exact
    // code.
    EXPECT_TRUE(isFileAccessError(parser.open(dir)));
    EXPECT_FALSE(isFileAccessError(kInvalidFileFormat));
}

// The source sends the file's audio as the file stores it, in whole blocks, with times from
// the file's format, and ends the stream.
TEST(WavParserSource, SendsTheAudioInWholeBlocksAndEnds)
{
    const fs::path dir = TestEnvironment::makeScratchDir("source");
    WaveFormat adpcm;
    adpcm.formatTag = WAVE_FORMAT_ADPCM;
    adpcm.channels = 1;
    adpcm.samplesPerSec = 22050;
    adpcm.avgBytesPerSec = 11155;
    adpcm.blockAlign = 512;
    adpcm.bitsPerSample = 4;
    // 1012 samples a block and seven pairs, but no coefficients behind them: the source must hand
    // the block on as stored, without needing to decode it.
    adpcm.extra = { 0xF4, 0x03, 0x07, 0x00 };
    const Bytes audio = pattern(512 * 30 + 100); // a truncated last block is sent as it is
    const fs::path file = dir / "adpcm.wav";
    // The chunk in front moves the format and the audio away from their usual offsets.
    RiffBuilder()
        .chunk("bext", Bytes(802, 0))
        .chunk("fmt ", adpcm.toBytes())
        .chunk("data", audio)
        .writeTo(file);

    auto source = std::make_shared<WavParserSource>();
    ASSERT_EQ(source->load(file), S_OK);
    ASSERT_TRUE(source->outputType());
    EXPECT_EQ(*source->outputType()->format, adpcm);

    FilterGraph graph;
    auto sink = std::make_shared<media_testing::CollectingRenderer>();
    // Without a clock nothing paces the stream, so the test need not last as long as the audio.
    ASSERT_EQ(graph.setClock(nullptr), S_OK);
    ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
    ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
    ASSERT_EQ(graph.connectChain({ source.get(), sink.get() }), S_OK);
    ASSERT_EQ(graph.run(), S_OK);
    MediaEvent event;
    // Takes the first event the graph posts, so an error ahead of the completion fails the test.
    ASSERT_EQ(graph.events().get(event, 10s), S_OK);
    EXPECT_EQ(event.code, EC_COMPLETE);
    graph.stop();

    EXPECT_EQ(sink->allBytes(), audio);
    const auto samples = sink->samples();
    ASSERT_FALSE(samples.empty());
    REFERENCE_TIME expectedStart = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Only the last sample may end inside a block, with the 100 bytes left over.
        if (i + 1 < samples.size()) {
            EXPECT_EQ(samples[i].bytes.size() % 512, 0u) << "sample " << i;
        }
        EXPECT_EQ(samples[i].start, expectedStart) << "sample " << i;
        expectedStart = samples[i].stop;
    }
    REFERENCE_TIME duration = 0;
    ASSERT_EQ(graph.getDuration(duration), S_OK);
    // The duration follows from the byte rate, not from the blocks: 15460 bytes at 11155 a second
    // give 13859255 units, about 1.39 s.
    EXPECT_EQ(duration, REFERENCE_TIME(audio.size()) * 10'000'000 / 11155);
}
