#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "platform/swf/SwfMovieWriter.h"
#include "platform/swf/SwfPlayer.h"
#include "platform/swf/SwfReader.h"
#include "platform/swf/SwfTags.h"
#include "platform/swf/tests/SwfHostileMovies.h"
#include "platform/swf/tests/SwfTestMovies.h"

using namespace platform::swf;
using namespace swf_test;

namespace {

SwfMovie movieOf(const Bytes& bytes)
{
    auto read = SwfReader::read(bytes);
    if (!read.movie)
        throw std::runtime_error(read.error);
    return std::move(*read.movie);
}

// Renders the stage one pixel a pixel, as the control's paints would: again while outlines
// are pending, a bounded number of times. Gives the number of renders.
int renderWhole(SwfPlayer& player, QImage& image, int maxRenders = 100)
{
    QTransform stageToDevice;
    stageToDevice.scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
    int renders = 0;
    do {
        QPainter painter(&image);
        player.render(painter, stageToDevice);
        ++renders;
    } while (player.outlinesPending() && renders < maxRenders);
    return renders;
}

bool isCharacterDefined(const SwfMovie& movie, std::uint16_t id)
{
    for (const auto& frame : movie.frames)
        for (const auto& e : frame.events)
            if (e.kind == SwfEvent::Define && e.id == id)
                return true;
    return false;
}

} // namespace

TEST(SwfHostileTest, ChainsOfGotosRunEachFrameOnceAFrameShown)
{
    // Each frame's actions go to the other two frames in turn; a goto only says where the
    // timeline goes, so a frame shown runs at most the actions of the three frames once.
    for (const int gotos : { 1, 8, 16, 160 }) {
        SCOPED_TRACE(gotos);
        SwfPlayer player(movieOf(actionChainMovie(gotos)));
        constexpr int kSteps = 5;
        for (int i = 0; i < kSteps; ++i)
            player.advance();
        EXPECT_GT(player.work().actionsRun, 0u);
        EXPECT_LE(player.work().actionsRun, std::uint64_t(3 * gotos * (kSteps + 1)));
        EXPECT_GE(player.currentFrame(), 0);
        EXPECT_LT(player.currentFrame(), 3);
    }
}

TEST(SwfHostileTest, GotosFromActionsTakeEffectWhenTheActionsEnd)
{
    // Frame 1 asks for frame 4 and then stops; frame 4 asks for the frame before it. The
    // stop is not lost to the goto, and frame 4's actions run once, after frame 1's.
    SwfMovieWriter movie({ 0, twips(100), 0, twips(100) }, 10);
    for (int f = 0; f < 6; ++f) {
        if (f == 1)
            movie.add(tags::doAction(SwfActions().gotoFrame(4).stop()));
        if (f == 4)
            movie.add(tags::doAction(SwfActions().previousFrame().play()));
        movie.add(tags::showFrame());
    }
    SwfPlayer player(movieOf(movie.bytes(false)));
    player.advance();
    EXPECT_EQ(player.currentFrame(), 3);
    EXPECT_TRUE(player.isPlaying()); // frame 4's play came last
    EXPECT_EQ(player.work().actionsRun, 4u);
}

TEST(SwfHostileTest, OutlinesAreJoinedInWorkLinearInTheirEdgesAndInSteps)
{
    struct Case {
        const char* name;
        int edges, styles;
    };
    const Case cases[] = {
        { "one style, edges up and down between two points", 40000, 1 },
        { "a style for every three edges", 30000, 10000 },
        { "more styles than 15-bit indexes reach", 70000, 35000 },
        { "a small shape", 4, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwfPlayer player(movieOf(outlineMovie(c.edges, c.styles)));
        QImage image(320, 240, QImage::Format_RGB32);
        const int renders = renderWhole(player, image);
        EXPECT_FALSE(player.outlinesPending());
        // Sorted once, joined once for its fill and once for its line.
        const auto edges = static_cast<std::uint64_t>(c.edges);
        EXPECT_EQ(player.work().edgesVisited, 3 * edges);
        EXPECT_EQ(renders, int(3 * edges / SwfPlayer::kEdgesPerRender) + 1);
        // The outline (a stroke at x = 50 from y = 50 to 150) is drawn once it is whole.
        EXPECT_LT(image.pixelColor(50, 100).lightness(), 200);
        EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));

        // The pictures of a movie keep their outlines: a second render joins nothing.
        renderWhole(player, image);
        EXPECT_EQ(player.work().edgesVisited, 3 * edges);
    }
}

TEST(SwfHostileTest, PicturesOfAMovieHaveOneLimitTogether)
{
    struct Case {
        const char* name;
        Bytes movie;
        bool shown;
    };
    const auto side = 5600; // 125 MB decoded, under the limit of one picture
    Bytes redefined;
    {
        // As ffmpeg's movies do, one id defined anew in every frame: one picture at a time.
        SwfMovieWriter movie({ 0, twips(320), 0, twips(240) }, 20.0);
        for (int f = 0; f < 6; ++f) {
            if (f > 0)
                movie.add(tags::raw(3, { 1, 0 })); // FreeCharacter
            movie.add(tags::defineBitsJpeg2(1, wholeJpegOfSide(side)));
            movie.add(tags::showFrame());
        }
        redefined = movie.bytes(false);
    }
    const Case cases[] = {
        { "one huge picture", hugeJpegMovie(1, side), true },
        { "two huge pictures", hugeJpegMovie(2, side), false },
        { "sixteen huge pictures", hugeJpegMovie(16, side), false },
        { "a huge picture defined anew in each frame", redefined, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = SwfReader::read(c.movie);
        EXPECT_EQ(bool(read.movie), c.shown) << read.error;
        if (!c.shown) {
            EXPECT_EQ(read.error, "The movie's pictures are too large to show.");
        }
    }
}

TEST(SwfHostileTest, AJpegCutShortIsABrokenPicture)
{
    const auto whole = jpegOf(Qt::red, 64, 48);
    Bytes endedEarly = Bytes(whole.begin(), whole.end() - 40);
    endedEarly.insert(endedEarly.end(), { 0xFF, 0xD9 });
    struct Case {
        const char* name;
        Bytes jpeg;
        const char* problem; // nullptr: shown
    };
    const Case cases[] = {
        { "whole", whole, nullptr },
        { "cut in its scan", Bytes(whole.begin(), whole.end() - 40), "bitmap 1 is cut short" },
        { "without its end marker", Bytes(whole.begin(), whole.end() - 2), "bitmap 1 is cut short" },
        // The data ends early in an end marker: 225 bytes declaring 5,600 x 5,600 pixels, and a
        // picture whose last 40 bytes are missing.
        { "ending in its end marker, declaring 5,600 x 5,600", jpegDeclaring(5600), "bitmap 1 is damaged" },
        { "ending in its end marker, cut in its scan", endedEarly, "bitmap 1 is damaged" },
        { "a whole 5,600 x 5,600 picture of a few bytes a block", wholeJpegOfSide(5600), nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool shown = c.problem == nullptr;
        const auto bytes
            = oneFrameMovie({ tags::defineBitsJpeg2(1, c.jpeg), tags::defineBitmapShape(2, 1, 64, 48),
                tags::placeObject2({ 1, std::uint16_t(2), std::nullopt, false }) });
        const auto read = SwfReader::read(bytes);
        ASSERT_TRUE(read.movie) << read.error;
        EXPECT_EQ(joined(read.problems).find("bitmap 1 is") == std::string::npos, shown)
            << joined(read.problems);
        if (!shown) {
            EXPECT_NE(joined(read.problems).find(c.problem), std::string::npos) << joined(read.problems);
        }
        if (c.jpeg.size() > 100000)
            continue; // shown, and its decoding belongs to the limits' tests
        SwfPlayer player(*read.movie);
        QImage image(320, 240, QImage::Format_RGB32);
        renderWhole(player, image);
        EXPECT_EQ(player.work().bytesDecoded, shown ? 64u * 48u * 4u : 0u);
        EXPECT_EQ(image.pixelColor(32, 24).red() > 200 && image.pixelColor(32, 24).green() < 60, shown);
    }
}

TEST(SwfHostileTest, ShapesAndTextsBeyondTheCoordinateRangeAreDamaged)
{
    constexpr std::int32_t kNear2To30 = (1 << 30) - 1;
    struct Case {
        const char* name;
        Bytes movie;
        std::uint16_t id;
        const char* problem; // nullptr: none about the coordinates
    };
    const Case cases[] = {
        // 16,385 edges of +65,535 from 2^30 pass 2^31.
        { "a shape summed past 2^31", farShapeMovie(kNear2To30, 16385), 1,
            "the shape leaves the coordinate range" },
        { "a shape up to the edge of the range", farShapeMovie(kNear2To30, 16383), 1, nullptr },
        { "a text whose advances pass 2^31", farTextMovie(INT32_MAX, 2), 2,
            "the text leaves the coordinate range" },
        { "a text of ordinary advances", farTextMovie(240, 2), 2, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = SwfReader::read(c.movie);
        ASSERT_TRUE(read.movie) << read.error;
        const auto problems = joined(read.problems);
        if (c.problem) {
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
            EXPECT_FALSE(isCharacterDefined(*read.movie, c.id));
        } else {
            EXPECT_EQ(problems.find("coordinate"), std::string::npos) << problems;
            EXPECT_TRUE(isCharacterDefined(*read.movie, c.id));
        }
        // What is left plays without running past the range.
        SwfPlayer player(*read.movie);
        QImage image(320, 240, QImage::Format_RGB32);
        renderWhole(player, image);
    }
}
