/*
 * Checks what SwfReader makes of well-formed, rule-breaking and damaged movies. Its result has two
 * levels: an error means there is no movie at all, while problems are objections to a movie that
 * can still be played, so the tests look at the movie first and then search the joined problems
 * for a phrase. Most inputs are built by the movie writer and then bent by hand, byte by byte. The
 * last test has ffprobe read the same layout as an independent judge.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <zlib.h>

#include "testing/Ffprobe.h"

#include "platform/swf/SwfMovieWriter.h"
#include "platform/swf/SwfReader.h"
#include "platform/swf/SwfTags.h"
#include "platform/swf/tests/SwfTestMovies.h"

using namespace platform::swf;
using namespace swf_test;

namespace {

// The SOF0 marker's height and width of a JPEG made by Qt, set to other values.
Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height)
{
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // Takes baseline and progressive frame headers alike; in both, the height comes before the
        // width. The pixel data stays as it was, so only the declared size changes.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    throw std::runtime_error("no SOF marker");
}

// A CWS movie declaring 0xFFFFFFFF bytes whose data inflates to far more than any movie may
// hold; deflated in pieces so that the test itself never holds the inflated size.
Bytes cwsBomb()
{
    // Signature, version and the length, low byte first. These eight bytes stay uncompressed, and
    // the zlib stream starts right behind them.
    Bytes out { 'C', 'W', 'S', 6, 0xFF, 0xFF, 0xFF, 0xFF };
    z_stream z {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const Bytes zeros(1 << 20);
    Bytes chunk(1 << 16);
    // The limit in units of 1 MiB plus 8. The loop below includes its upper bound, so it feeds one
    // piece more than this number, and the data is past the limit whatever that limit is.
    const std::size_t megabytes = (SwfReader::kMaxMovieBytes >> 20) + 8;
    for (std::size_t i = 0; i <= megabytes; ++i) {
        // The cast is for zlib's non-const input pointer; deflate only reads from it, so the same
        // zeros serve each round.
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        // Only the last piece finishes the stream. Finishing earlier would end it before the limit
        // is passed.
        const int flush = i == megabytes ? Z_FINISH : Z_NO_FLUSH;
        // A full chunk may mean that more output is waiting, so deflate is called again until it
        // leaves room. Only then may the next piece replace the input.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.insert(out.end(), chunk.begin(), chunk.end() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Takes the movie by value, so the caller's bytes stay intact for further cases. The movie must be
// uncompressed and end in its two-byte End tag, or the erase would cut into something else.
Bytes withTail(Bytes movie, const Bytes& tail)
{
    // Drops the End tag and appends raw bytes in its place; the header's length stays.
    movie.erase(movie.end() - 2, movie.end());
    movie.insert(movie.end(), tail.begin(), tail.end());
    return movie;
}

} // namespace

// Runs the same checks on both forms, so compression must make no difference to what is read. The
// stage is in twips, 20 to a pixel: 6400 x 4800 is 320 x 240.
TEST(SwfReaderTest, StrictReaderAcceptsTheMakersLayout)
{
    for (bool compressed : { false, true }) {
        SCOPED_TRACE(compressed ? "CWS" : "FWS");
        const auto result = SwfReader::read(MakerMovie::bytes(compressed));
        ASSERT_TRUE(result.movie) << result.error;
        EXPECT_TRUE(result.problems.empty()) << joined(result.problems);
        const auto& movie = *result.movie;
        EXPECT_EQ(movie.frames.size(), std::size_t(MakerMovie::kLastFrame + 1));
        EXPECT_EQ(movie.frameRate, 20.0);
        EXPECT_EQ(movie.stage, (SwfRect { 0, 6400, 0, 4800 }));
        // The tone starts in the red slide's second frame.
        bool started = false;
        // The start may stand anywhere among the frame's events, so all of them are searched.
        for (const auto& e : movie.frames[1].events)
            started |= e.kind == SwfEvent::StartSound;
        EXPECT_TRUE(started);
    }
}

TEST(SwfReaderTest, StrictReaderObjectsToBrokenRules)
{
    const auto jpeg = jpegOf(Qt::red, 8, 8);
    struct Case {
        const char* name;
        std::vector<SwfTag> tags;
        const char* problem;
    };
    // Each case breaks one rule. The case with two objects at one depth first defines its bitmap
    // and shape, so that the second placement is what draws the objection and not a missing
    // character.
    const Case cases[] = {
        { "undefined character", { tags::placeObject2({ 1, std::uint16_t(9), std::nullopt, false }) },
            "before it is defined" },
        { "fill of an undefined bitmap", { tags::defineBitmapShape(2, 1, 8, 8) }, "before it is defined" },
        { "two objects at one depth",
            { tags::defineBitsJpeg2(1, jpeg), tags::defineBitmapShape(2, 1, 8, 8),
                tags::placeObject2({ 1, std::uint16_t(2), std::nullopt, false }),
                tags::placeObject2({ 1, std::uint16_t(2), std::nullopt, false }) },
            "second object" },
        { "removal from an empty depth", { tags::removeObject2(4) }, "empty depth" },
        { "start of an undefined sound", { tags::startSound(3) }, "before it is defined" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SwfReader::read(oneFrameMovie(c.tags));
        // A broken rule is reported but does not cost the movie, so a movie must be there in each
        // case.
        ASSERT_TRUE(result.movie) << result.error;
        EXPECT_NE(joined(result.problems).find(c.problem), std::string::npos) << joined(result.problems);
    }
}

TEST(SwfReaderTest, DamagedMoviesGiveAReasonOrPlayWhatIsComplete)
{
    const auto good = oneFrameMovie({ tags::setBackgroundColor({ 1, 2, 3 }) });
    // The top five bits of 0xF8 are 31, the widest a field can be. The rectangle then needs 5 + 4
    // x 31 = 129 bits, or 17 bytes, and 21 are there, so it is the stage's values that are refused
    // and not a lack of data.
    Bytes badRect { 'F', 'W', 'S', 6, 0, 0, 0, 0, 0xF8 }; // 31-bit fields, all ones after
    badRect.insert(badRect.end(), 20, 0x7F);
    Bytes rateZero = good;
    rateZero[17] = rateZero[18] = 0; // the 8-byte stage of 320 x 240, then the rate
    // The character id, then the alpha offset low byte first. A real JPEG follows, so the offset
    // is what is wrong with the tag.
    Bytes alphaPastTag { 1, 0, 0, 0, 0xFF, 0xFF }; // alpha at 0xFFFF0000
    const auto jpeg = jpegOf(Qt::red, 8, 8);
    alphaPastTag.insert(alphaPastTag.end(), jpeg.begin(), jpeg.end());

    struct Case {
        const char* name;
        Bytes movie;
        const char* error; // a reason, or null when the movie plays
        const char* problem; // what the strict reader objects to, or null for nothing
    };
    // The two tails start with a tag header whose low six bits are the length and the rest the
    // code. 0x3F 0x03 is 0x033F: code 12 with length 63, which announces a 32-bit length, here
    // 0xFFFFFFFF. 0x0A 0x03 is code 12 with length 10, but a single byte follows.
    const Case cases[] = {
        { "empty", {}, "empty", nullptr },
        { "5 bytes", { 'F', 'W', 'S', 6, 0 }, "too short", nullptr },
        { "bad signature", { 'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0 }, "not a Flash movie", nullptr },
        { "LZMA", { 'Z', 'W', 'S', 13, 0, 0, 0, 0, 0, 0, 0, 0 }, "LZMA", nullptr },
        { "CWS bomb", cwsBomb(), "too large", nullptr },
        { "CWS garbage", { 'C', 'W', 'S', 6, 100, 0, 0, 0, 1, 2, 3, 4, 5 }, "damaged", nullptr },
        { "tag length 0xFFFFFFFF", withTail(good, { 0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0 }), nullptr,
            "past the end" },
        { "tag past the end", withTail(good, { 0x0A, 0x03, 0 }), nullptr, "past the end" },
        { "31-bit RECT fields", badRect, "stage size", nullptr },
        { "rate 0", rateZero, nullptr, "frame rate is 0" },
        { "60000 x 60000 JPEG",
            oneFrameMovie({ tags::defineBitsJpeg2(1, withJpegSize(jpegOf(Qt::red, 16, 16), 60000, 60000)) }),
            nullptr, "too large" },
        { "JPEG3 alpha past its tag", oneFrameMovie({ tags::raw(kTagDefineBitsJpeg3, alphaPastTag) }),
            nullptr, "past its tag" },
        { "ActionScript 3", oneFrameMovie({ tags::raw(kTagFileAttributes, { 0x08, 0, 0, 0 }) }),
            "ActionScript 3", nullptr },
        { "truncated DefineSound", oneFrameMovie({ tags::raw(kTagDefineSound, { 1, 0, 0x2A }) }), nullptr,
            "damaged" },
        { "truncated button", oneFrameMovie({ tags::raw(kTagDefineButton2, { 1, 0, 0, 9, 0, 0x0F, 2 }) }),
            nullptr, "damaged" },
        { "glyph offsets outside the font",
            oneFrameMovie({ tags::raw(kTagDefineFont2, { 1, 0, 0, 0, 0, 1, 0, 0xF0, 0xFF, 0xFF, 0xFF }) }),
            nullptr, "damaged" },
        { "font code table outside the font",
            oneFrameMovie({ tags::raw(kTagDefineFont2, { 1, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF }) }), nullptr,
            "damaged" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SwfReader::read(c.movie);
        // A refused movie has only its reason to check; going on would dereference a movie that is
        // not there.
        if (c.error) {
            EXPECT_FALSE(result.movie);
            EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
            continue;
        }
        ASSERT_TRUE(result.movie) << result.error;
        // Damage inside a tag or behind the last frame must neither lose the frame nor add one.
        EXPECT_EQ(result.movie->frames.size(), 1u);
        if (c.problem) {
            EXPECT_NE(joined(result.problems).find(c.problem), std::string::npos) << joined(result.problems);
        }
    }
}

// A seam is a pair of end and start markers left in front of the picture, in either order. Both
// forms must come out as the plain JPEG, and a JPEG without a seam must come back unchanged.
TEST(SwfReaderTest, JpegSeamsAreRemoved)
{
    const auto jpeg = jpegOf(Qt::green, 4, 4);
    Bytes ffmpegStyle { 0xFF, 0xD8, 0xFF, 0xD9 };
    ffmpegStyle.insert(ffmpegStyle.end(), jpeg.begin(), jpeg.end());
    Bytes erroneousHeader { 0xFF, 0xD9, 0xFF, 0xD8 };
    erroneousHeader.insert(erroneousHeader.end(), jpeg.begin(), jpeg.end());
    for (const auto& data : { ffmpegStyle, erroneousHeader, jpeg }) {
        const auto clean = SwfReader::cleanJpeg(data);
        EXPECT_EQ(Bytes(clean.begin(), clean.end()), jpeg);
    }
}

TEST(SwfReaderTest, FfprobeReadsTheMakersLayout)
{
    const auto bytes = MakerMovie::bytes(true);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "maker.swf";
    {
        // The inner block closes the stream, so the whole movie is on disk before ffprobe opens
        // it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const auto probe = testing_support::ffprobe(path);
    // These are assertions because the lines after them dereference the result; the exit code
    // comes first so that ffprobe's own messages are shown when it fails.
    ASSERT_TRUE(probe);
    ASSERT_EQ(probe->exitCode, 0) << probe->errors;
    EXPECT_EQ(probe->formatValue("format_name"), "swf");
    const auto* video = probe->stream("video");
    ASSERT_TRUE(video);
    // The JPEG pictures show up as a video stream and the movie's sound as an mp3 stream, so both
    // kinds of data are found by a foreign parser.
    EXPECT_EQ(video->at("codec_name"), "mjpeg");
    const auto* audio = probe->stream("audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->at("codec_name"), "mp3");
    EXPECT_EQ(audio->at("sample_rate"), "22050");
}
