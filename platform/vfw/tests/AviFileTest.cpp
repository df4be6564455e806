/*
 * Drives AviFile through open, createStream, setFormat, write and commit in scratch folders, then
 * parses the finished file with readRiff and checks what it holds. OpenAvi supplies an opened
 * file, and its addVideo adds a 2x2 video stream with a format, ready for writing. The order of
 * calls is itself under test: a stream needs its format before its first chunk, the target changes
 * at commit, and a committed file refuses further writes.
 */
#include "platform/vfw/AviFile.h"
#include "platform/vfw/FourCC.h"
#include "platform/vfw/tests/DibFixtures.h"
#include "platform/vfw/tests/RiffTree.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::vfw;
using namespace vfw_fixtures;
using testing_support::readFileBytes;
using testing_support::TestEnvironment;
namespace fs = std::filesystem;

namespace {

// Rate over scale gives frames a second: 100 ms becomes 1000 / 100, ten frames a second, which the
// main header must show as 100000 microseconds a frame.
AviStreamInfo videoInfo(std::uint32_t msPerFrame, std::int16_t width, std::int16_t height)
{
    AviStreamInfo info;
    info.fccType = fourCC("vids");
    info.fccHandler = fourCC("DIB ");
    info.dwScale = msPerFrame;
    info.dwRate = 1000;
    info.dwQuality = 0;
    info.rcFrame = { 0, 0, width, height };
    return info;
}

// Rate over scale gives blocks a second: with 2-byte blocks at 8000 Hz, 16000 / 2 = 8000.
// dwSampleSize carries the fixed size of one block.
AviStreamInfo audioInfo(std::uint32_t rate, std::uint16_t blockAlign)
{
    AviStreamInfo info;
    info.fccType = fourCC("auds");
    info.dwScale = blockAlign;
    info.dwRate = rate * blockAlign;
    info.dwSampleSize = blockAlign;
    return info;
}

Bytes audioFormat(std::uint32_t rate, std::uint16_t bits)
{
    Bytes f = testing_support::pcmFormat(1, rate, bits);
    f.insert(f.end(), { 0, 0 }); // cbSize
    return f;
}

// Counts entries of every kind, so a temporary file left beside the target shows up in the number.
std::size_t filesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Members are initialised in the order they are declared, and target is built from folder, so
// folder has to stay first.
struct OpenAvi {
    fs::path folder = TestEnvironment::makeScratchDir("avi");
    fs::path target = folder / "movie.avi";
    std::unique_ptr<AviFile> file;
    int video = -1;

    explicit OpenAvi(std::uint64_t maxSize = kAvi10MaxFileSize)
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and does not
        // compile in a constructor.
        EXPECT_EQ(AviFile::open(target, OF_WRITE | OF_CREATE, file, maxSize), AVI_OK);
    }
    // A failed ASSERT in here ends only this helper; the calling test carries on.
    void addVideo(const Bytes& format)
    {
        ASSERT_EQ(file->createStream(videoInfo(100, 2, 2), video), AVI_OK);
        ASSERT_EQ(file->setFormat(video, format), AVI_OK);
    }
};

} // namespace

TEST(AviFile, HeadersChunksAndIndexAgreeInTheFinishedFile)
{
    OpenAvi avi;
    const DibShape picture { 2, 2, 24 };
    avi.addVideo(infoHeader(picture));
    int audio = -1;
    ASSERT_EQ(avi.file->createStream(audioInfo(8000, 1), audio), AVI_OK);
    ASSERT_EQ(avi.file->setFormat(audio, audioFormat(8000, 8)), AVI_OK);

    const auto frame = rows(picture, 5);
    ASSERT_EQ(avi.file->write(avi.video, 0, 1, frame, AVIIF_KEYFRAME), AVI_OK);
    // An empty chunk still takes a frame's place: it counts in the stream's length and gets an
    // index entry of length 0.
    ASSERT_EQ(avi.file->write(avi.video, 1, 1, {}, AVIIF_KEYFRAME), AVI_OK);
    // An odd length brings in RIFF's pad byte: the chunk's size field must stay 3 although 4 bytes
    // are taken up.
    const Bytes oddAudio { 1, 2, 3 };
    // Position -1 appends at the end of the stream, so the caller need not track the sample count.
    ASSERT_EQ(avi.file->write(audio, -1, 3, oddAudio, 0), AVI_OK);
    // Taken before commit, so the projection must already allow for whatever commit still adds, or
    // the comparison with the finished size fails.
    const auto projected = avi.file->projectedSize();
    EXPECT_FALSE(fs::exists(avi.target)) << "nothing stands under the target's name before commit";
    ASSERT_EQ(avi.file->commit(), AVI_OK);

    const auto bytes = readFileBytes(avi.target);
    EXPECT_EQ(bytes.size(), projected);
    EXPECT_EQ(filesIn(avi.folder), 1u) << "the temporary file became the target";
    const auto root = readRiff(bytes);
    EXPECT_EQ(root.listType, "AVI ");

    const auto* hdrl = root.find("hdrl");
    ASSERT_TRUE(hdrl);
    const auto* avih = hdrl->find("avih");
    ASSERT_TRUE(avih);
    EXPECT_EQ(avih->u32(0), 100000u); // microseconds a frame
    EXPECT_EQ(avih->u32(12) & 0x10, 0x10u); // has an index
    EXPECT_EQ(avih->u32(16), 2u); // frames
    EXPECT_EQ(avih->u32(24), 2u); // streams
    EXPECT_EQ(avih->u32(32), 2u); // width
    EXPECT_EQ(avih->u32(36), 2u); // height

    std::vector<const RiffChunk*> strls;
    for (const auto& c : hdrl->children)
        if (c.listType == "strl")
            strls.push_back(&c);
    // ASSERT, because strls[0] and strls[1] are used right after it.
    ASSERT_EQ(strls.size(), 2u);
    const auto* vstrh = strls[0]->find("strh");
    EXPECT_EQ(fourCCText(vstrh->u32(0)), "vids");
    EXPECT_EQ(fourCCText(vstrh->u32(4)), "DIB ");
    EXPECT_EQ(vstrh->u32(20), 100u); // scale
    EXPECT_EQ(vstrh->u32(24), 1000u); // rate
    EXPECT_EQ(vstrh->u32(32), 2u); // length in frames
    // The video stream's chunks are 16 and 0 bytes long, so this must be 16: two rows of 6 bytes,
    // each padded to 8.
    EXPECT_EQ(vstrh->u32(36), frame.size()); // suggested buffer: the largest chunk
    EXPECT_EQ(strls[0]->find("strf")->data, infoHeader(picture));
    const auto* astrh = strls[1]->find("strh");
    EXPECT_EQ(fourCCText(astrh->u32(0)), "auds");
    EXPECT_EQ(astrh->u32(32), 3u);
    EXPECT_EQ(strls[1]->find("strf")->data, audioFormat(8000, 8));

    const auto* movi = root.find("movi");
    ASSERT_TRUE(movi);
    ASSERT_EQ(movi->children.size(), 3u);
    // Chunks stand in the order they were written. The identifier is the stream number in two
    // digits and a type: "db" for uncompressed video, "wb" for audio.
    EXPECT_EQ(movi->children[0].id, "00db");
    EXPECT_EQ(movi->children[0].data, frame);
    EXPECT_EQ(movi->children[1].id, "00db");
    EXPECT_TRUE(movi->children[1].data.empty());
    EXPECT_EQ(movi->children[2].id, "01wb");
    EXPECT_EQ(movi->children[2].data, oddAudio);

    const auto* idx1 = root.find("idx1");
    ASSERT_TRUE(idx1);
    // An index entry is 16 bytes: identifier, flags, offset and length, four bytes each.
    ASSERT_EQ(idx1->data.size(), 3u * 16);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& chunk = movi->children[i];
        EXPECT_EQ(fourCCText(idx1->u32(i * 16)), chunk.id);
        // Entries 0 and 1 are the video chunks written with the key frame flag; entry 2 is the
        // audio chunk written with none.
        EXPECT_EQ(idx1->u32(i * 16 + 4), i < 2 ? AVIIF_KEYFRAME : 0u);
        // Offsets count from the "movi" identifier, 8 bytes into the LIST chunk.
        EXPECT_EQ(movi->offset + 8 + idx1->u32(i * 16 + 8), chunk.offset);
        // The length leaves out the pad byte: 3 for the audio chunk.
        EXPECT_EQ(idx1->u32(i * 16 + 12), chunk.data.size());
    }
}

TEST(AviFile, TargetStaysAsItWasUntilCommitAndAnAbandonedFileLeavesNothing)
{
    OpenAvi avi;
    testing_support::writeFileBytes(avi.target, { 'o', 'l', 'd' });
    // Drops the file the fixture opened, so that the next open meets a target that already exists.
    avi.file.reset();
    ASSERT_EQ(AviFile::open(avi.target, OF_WRITE | OF_CREATE, avi.file), AVI_OK);
    avi.addVideo(infoHeader({ 2, 2, 24 }));
    ASSERT_EQ(avi.file->write(avi.video, 0, 1, rows({ 2, 2, 24 }, 1), AVIIF_KEYFRAME), AVI_OK);
    // The old target and the temporary file stand side by side while writing goes on.
    EXPECT_EQ(filesIn(avi.folder), 2u);
    // Destroying the object without a commit is what abandons the file: the temporary file must go
    // and the old target stay.
    avi.file.reset();

    EXPECT_EQ(readFileBytes(avi.target), (Bytes { 'o', 'l', 'd' }));
    EXPECT_EQ(filesIn(avi.folder), 1u);

    ASSERT_EQ(AviFile::open(avi.target, OF_WRITE | OF_CREATE, avi.file), AVI_OK);
    avi.addVideo(infoHeader({ 2, 2, 24 }));
    // No chunk has been written; a stream with just a format must still commit to a file that
    // parses.
    ASSERT_EQ(avi.file->commit(), AVI_OK);
    EXPECT_NO_THROW(readRiff(readFileBytes(avi.target)));
    // The object outlives its commit, but from then on calls must be refused and not touch the
    // finished file.
    EXPECT_EQ(avi.file->commit(), AVIERR_BADHANDLE);
    EXPECT_EQ(avi.file->write(avi.video, -1, 1, {}, 0), AVIERR_BADHANDLE);
}

TEST(AviFile, OpenRefusesModesItDoesNotServeAndTargetsItCannotWrite)
{
    const auto folder = TestEnvironment::makeScratchDir("open");
    struct Case {
        const char* name;
        fs::path target;
        std::uint32_t mode;
        std::int32_t expected;
    };
    // The first three cases fail on the mode alone, with a target in a folder that exists; the
    // last three have a valid mode and a target that cannot be opened as a file.
    const Case cases[] = {
        { "reading", folder / "a.avi", 0, AVIERR_BADFLAGS },
        { "write without create", folder / "a.avi", OF_WRITE, AVIERR_BADFLAGS },
        { "unknown flag", folder / "a.avi", OF_WRITE | OF_CREATE | 0x40, AVIERR_BADFLAGS },
        { "missing folder", folder / "no" / "a.avi", OF_WRITE | OF_CREATE, AVIERR_FILEOPEN },
        { "a folder of that name", folder, OF_WRITE | OF_CREATE, AVIERR_FILEOPEN },
        { "empty name", fs::path(), OF_WRITE | OF_CREATE, AVIERR_FILEOPEN },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AviFile> file;
        EXPECT_EQ(AviFile::open(c.target, c.mode, file), c.expected);
        EXPECT_FALSE(file);
    }
    // Checked after all the cases, so a temporary file left behind by any refused open is caught.
    EXPECT_EQ(filesIn(folder), 0u);
}

TEST(AviFile, StreamAndWriteCallsCheckTheirArguments)
{
    using Call = std::function<std::int32_t(AviFile&, int video)>;
    struct Case {
        const char* name;
        Call call;
        std::int32_t expected;
    };
    // Declared before the cases because their lambdas capture it by reference. A 2x2 picture of 24
    // bits takes 16 bytes, yet the loop expects these 12 to be accepted: write is not expected to
    // measure a chunk against the format.
    const Bytes frame(12, 0);
    const Case cases[] = {
        { "write with an unknown flag", [&](AviFile& f, int v) { return f.write(v, 0, 1, frame, 0x20); },
            AVIERR_BADFLAGS },
        { "write past the stream's end", [&](AviFile& f, int v) { return f.write(v, 5, 1, frame, 0); },
            AVIERR_BADPARAM },
        { "write to no stream", [&](AviFile& f, int) { return f.write(7, 0, 1, frame, 0); },
            AVIERR_BADPARAM },
        { "write a negative count", [&](AviFile& f, int v) { return f.write(v, 0, -1, frame, 0); },
            AVIERR_BADPARAM },
        { "write before the format is set",
            [&](AviFile& f, int) {
                // This stream never gets a format, and the commit at the end of the loop is still
                // expected to succeed.
                int s = -1;
                f.createStream(audioInfo(8000, 1), s);
                return f.write(s, 0, 1, frame, 0);
            },
            AVIERR_BADFORMAT },
        { "a text stream",
            [&](AviFile& f, int) {
                int s = -1;
                auto info = videoInfo(100, 2, 2);
                info.fccType = fourCC("txts");
                return f.createStream(info, s);
            },
            AVIERR_UNSUPPORTED },
        { "a stream without time scale",
            [&](AviFile& f, int) {
                int s = -1;
                // Zero milliseconds a frame ends up as dwScale 0, which would leave the rate
                // without a divisor.
                auto info = videoInfo(0, 2, 2);
                return f.createStream(info, s);
            },
            AVIERR_BADPARAM },
        { "a second format",
            [&](AviFile& f, int v) {
                // The same bytes as the first format; even an identical one is refused, since a
                // stream takes its format once.
                return f.setFormat(v, infoHeader({ 2, 2, 24 }));
            },
            AVIERR_UNSUPPORTED },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, so streams added by one call cannot affect the next.
        OpenAvi avi;
        avi.addVideo(infoHeader({ 2, 2, 24 }));
        EXPECT_EQ(c.call(*avi.file, avi.video), c.expected);
        // A refused call leaves the file usable.
        EXPECT_EQ(avi.file->write(avi.video, -1, 1, frame, AVIIF_KEYFRAME), AVI_OK);
        EXPECT_EQ(avi.file->commit(), AVI_OK);
        EXPECT_NO_THROW(readRiff(readFileBytes(avi.target)));
    }
}

TEST(AviFile, SizeLimitRefusesTheChunkThatWouldPassItAndTheFileStaysSound)
{
    // Leaves room for ten chunks of 100 bytes and 50 bytes over. That remainder is too small for
    // chunkCost(100) but enough for chunkCost(10), which the two fits checks below rely on.
    constexpr std::uint64_t limit = 4096 + 12 + 8 + 10 * AviFile::chunkCost(100) + 50;
    OpenAvi avi(limit);
    avi.addVideo(infoHeader({ 2, 2, 24 }));
    const Bytes chunk(100, 7);
    int written = 0;
    std::int32_t hr = AVI_OK;
    // The write comes first in the condition, so hr keeps the code of the refused call. The bound
    // on written ends the loop should the limit never take effect.
    while ((hr = avi.file->write(avi.video, -1, 1, chunk, AVIIF_KEYFRAME)) == AVI_OK && written < 100)
        ++written;
    EXPECT_EQ(hr, AVIERR_BADSIZE);
    EXPECT_EQ(written, 10);
    EXPECT_FALSE(avi.file->fits(AviFile::chunkCost(100)));
    EXPECT_TRUE(avi.file->fits(AviFile::chunkCost(10)));
    // The refused chunk must leave no trace: the file commits with exactly the ten accepted chunks
    // and their ten index entries.
    ASSERT_EQ(avi.file->commit(), AVI_OK);

    const auto bytes = readFileBytes(avi.target);
    EXPECT_LE(bytes.size(), limit);
    const auto root = readRiff(bytes);
    EXPECT_EQ(root.find("movi")->children.size(), 10u);
    EXPECT_EQ(root.find("idx1")->data.size(), 10u * 16);

    OpenAvi huge(std::uint64_t { 1 } << 40);
    EXPECT_EQ(huge.file->maxFileSize(), kAvi10MaxFileSize) << "the limit can be lowered, never raised";
}

TEST(AviFile, HeaderRoomGrowsUntilTheFirstChunkAndIsFixedAfter)
{
    OpenAvi avi;
    const DibShape picture { 2, 2, 24 };
    int video = -1;
    ASSERT_EQ(avi.file->createStream(videoInfo(100, 2, 2), video), AVI_OK);
    Bytes bigFormat = infoHeader(picture);
    bigFormat.resize(5000, 0); // a format larger than the room first reserved
    ASSERT_EQ(avi.file->setFormat(video, bigFormat), AVI_OK);
    // The first chunk fixes where the chunk data begins, so from here on the headers must fit the
    // room already reserved.
    ASSERT_EQ(avi.file->write(video, 0, 1, rows(picture, 1), AVIIF_KEYFRAME), AVI_OK);

    int audio = -1;
    ASSERT_EQ(avi.file->createStream(audioInfo(8000, 1), audio), AVI_OK);
    // 4000 bytes no longer fit. The refusal must not use up the stream's one setFormat, as the
    // next call sets a small format on the same stream.
    EXPECT_EQ(avi.file->setFormat(audio, Bytes(4000, 0)), AVIERR_BUFFERTOOSMALL);
    ASSERT_EQ(avi.file->setFormat(audio, audioFormat(8000, 8)), AVI_OK);
    ASSERT_EQ(avi.file->write(audio, 0, 2, Bytes { 1, 2 }, 0), AVI_OK);
    ASSERT_EQ(avi.file->commit(), AVI_OK);

    const auto root = readRiff(readFileBytes(avi.target));
    EXPECT_EQ(root.find("hdrl")->children.size(), 3u); // avih and two strl
    EXPECT_EQ(root.find("movi")->children.size(), 2u);
}
