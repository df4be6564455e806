#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "platform/swf/SwfBitWriter.h"
#include "platform/swf/SwfMovieWriter.h"
#include "platform/swf/SwfReader.h"
#include "platform/swf/SwfShapeBuilder.h"
#include "platform/swf/SwfTags.h"
#include "platform/swf/TShockwaveFlash.h"
#include "platform/swf/tests/SwfAudioProbe.h"
#include "platform/swf/tests/SwfHostileMovies.h"
#include "platform/swf/tests/SwfTestMovies.h"
#include "testing/ExternalProgram.h"
#include "testing/Screenshots.h"

using namespace platform::swf;
using namespace swf_test;

namespace {

constexpr double kOutRate = 44100;

QByteArray qbytes(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QColor colourAt(QWidget& w, int x, int y)
{
    return w.grab().toImage().pixelColor(x, y);
}

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isBlue(QColor c)
{
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

// A control of the movie's size that the test steps itself, its sound and links collected.
struct Player {
    TShockwaveFlash flash;
    std::shared_ptr<CollectingOutput> audio = std::make_shared<CollectingOutput>();
    std::vector<QUrl> opened;

    explicit Player(int w = MakerMovie::kWidth, int h = MakerMovie::kHeight)
    {
        flash.resize(w, h);
        flash.setAutoAdvance(false);
        flash.setAudioOutput(audio);
        flash.setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        flash.show();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            flash.stepFrame();
    }
    void click(int x, int y) { QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(x, y)); }
    // The 440 Hz share of the sound written while frame `frame` (counted from the load) showed.
    double tone(std::size_t chunk) const { return toneShare(audio->chunks.at(chunk), 440, kOutRate); }
};

} // namespace

TEST(TShockwaveFlashTest, MakersMoviePlaysSlidesSoundAndButtons)
{
    Player p;
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(MakerMovie::bytes()), "file:///movie.swf"))
        << p.flash.lastError().toStdString();
    EXPECT_TRUE(isRed(colourAt(p.flash, 160, 120)));
    testing_support::saveGrab(p.flash, "TShockwaveFlash-red-slide");

    // Frame 0 is silent, the tone sounds from frame 1 on and ends with the blue slide.
    p.steps(MakerMovie::kRedFrames + 5);
    EXPECT_EQ(p.flash.player()->currentFrame(), MakerMovie::kRedFrames + 5);
    EXPECT_LT(rms(p.audio->chunks[0]), 1.0);
    for (int f = 2; f < MakerMovie::kRedFrames; ++f)
        EXPECT_GT(p.tone(f), 0.8) << "frame " << f;
    for (int f = MakerMovie::kRedFrames + 1; f < MakerMovie::kRedFrames + 5; ++f)
        EXPECT_LT(rms(p.audio->chunks[f]), 1.0) << "frame " << f;
    EXPECT_TRUE(isBlue(colourAt(p.flash, 160, 120)));
    testing_support::saveGrab(p.flash, "TShockwaveFlash-blue-slide");

    // The movie stops on its last frame, with the closing panel over the last slide.
    p.steps(MakerMovie::kLastFrame + 10);
    EXPECT_EQ(p.flash.player()->currentFrame(), MakerMovie::kLastFrame);
    EXPECT_FALSE(p.flash.player()->isPlaying());
    testing_support::saveGrab(p.flash, "TShockwaveFlash-closing-panel");

    // The link button hands its address over; Replay starts again with the tone.
    p.click(MakerMovie::kLinkX, MakerMovie::kLinkY);
    ASSERT_EQ(p.opened.size(), 1u);
    EXPECT_EQ(p.opened[0].toString().toStdString(), MakerMovie::kLinkUrl);
    p.click(MakerMovie::kReplayX, MakerMovie::kReplayY);
    EXPECT_EQ(p.flash.player()->currentFrame(), 0);
    EXPECT_TRUE(p.flash.player()->isPlaying());
    EXPECT_TRUE(isRed(colourAt(p.flash, 160, 120)));
    const std::size_t replayed = p.audio->chunks.size();
    p.steps(5);
    EXPECT_GT(p.tone(replayed + 3), 0.8);

    // The stop button stops the sound and the movie.
    p.click(MakerMovie::kStopX, MakerMovie::kStopY);
    EXPECT_FALSE(p.flash.player()->isPlaying());
    const int stoppedAt = p.flash.player()->currentFrame();
    p.steps(3);
    EXPECT_EQ(p.flash.player()->currentFrame(), stoppedAt);
    EXPECT_LT(rms(p.audio->chunks.back()), 1.0);
}

TEST(TShockwaveFlashTest, AddressesOpenOnlyFromAClickAndOnlyForTheWeb)
{
    SwfMovieWriter movie({ 0, twips(100), 0, twips(100) }, 10);
    movie.add(tags::defineBitsJpeg2(1, jpegOf(Qt::gray, 50, 50)));
    movie.add(tags::defineBitmapShape(2, 1, 50, 50));
    tags::ButtonCondition fileLink, webLink;
    fileLink.actions.getUrl("file:///etc/passwd", "_blank");
    webLink.actions.getUrl("http://example.org/", "_blank");
    movie.add(tags::defineButton2(3, { { tags::kAllStates, 2, 1, {} } }, { fileLink }));
    movie.add(tags::defineButton2(4, { { tags::kAllStates, 2, 1, {} } }, { webLink }));
    movie.add(tags::placeObject2({ 1, std::uint16_t(3), SwfMatrix::translation(0, 0), false }));
    movie.add(
        tags::placeObject2({ 2, std::uint16_t(4), SwfMatrix::translation(twips(50), twips(50)), false }));
    movie.add(tags::doAction(SwfActions().getUrl("http://example.org/frame", "_blank")));
    movie.add(tags::showFrame());
    movie.add(tags::showFrame());

    Player p(100, 100);
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(movie.bytes(false)), "file:///m.swf"));
    p.steps(3); // the frame action runs at every loop
    p.click(25, 25);
    EXPECT_TRUE(p.opened.empty());
    p.click(75, 75);
    ASSERT_EQ(p.opened.size(), 1u);
    EXPECT_EQ(p.opened[0], QUrl("http://example.org/"));
}

TEST(TShockwaveFlashTest, DamagedMoviesPlayWithoutCrashing)
{
    const auto red = jpegOf(Qt::red, 320, 240);
    Bytes garbage(4000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    struct Case {
        const char* name;
        std::vector<SwfTag> tags;
    };
    const Case cases[] = {
        { "a sound of 2^32 - 1 samples",
            { tags::defineSound(1, {}, 0xFFFFFFFF, Bytes(64, 1)), tags::startSound(1) } },
        { "garbage MP3",
            { tags::defineSound(1, { SwfSoundFormat::Mp3, 2, true, false }, 1000, garbage),
                tags::startSound(1) } },
        { "garbage ADPCM",
            { tags::defineSound(1, { SwfSoundFormat::Adpcm, 1, true, true }, 1000, garbage),
                tags::startSound(1) } },
        { "an undefined character", { tags::placeObject2({ 1, std::uint16_t(42), std::nullopt, false }) } },
        { "GotoFrame 65535", { tags::doAction(SwfActions().gotoFrame(65535)) } },
        { "a shape filled from an undefined bitmap",
            { tags::defineBitmapShape(2, 9, 320, 240),
                tags::placeObject2({ 1, std::uint16_t(2), std::nullopt, false }) } },
        { "a bitmap that is no picture",
            { tags::defineBitsJpeg2(1, garbage), tags::defineBitmapShape(2, 1, 320, 240),
                tags::placeObject2({ 1, std::uint16_t(2), std::nullopt, false }) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwfMovieWriter movie({ 0, twips(320), 0, twips(240) }, 20);
        movie.add(tags::defineBitsJpeg2(100, red));
        movie.add(tags::defineBitmapShape(101, 100, 320, 240));
        movie.add(tags::placeObject2({ 0, std::uint16_t(101), std::nullopt, false }));
        for (const auto& t : c.tags)
            movie.add(t);
        movie.add(tags::showFrame());
        movie.add(tags::showFrame());
        Player p;
        ASSERT_TRUE(p.flash.loadMovieData(qbytes(movie.bytes(true)), "file:///m.swf"));
        p.steps(5);
        EXPECT_TRUE(isRed(colourAt(p.flash, 10, 10)));
        EXPECT_EQ(p.audio->chunks.size(), 5u);
    }

    // A movie at rate 0 plays at 12 frames a second, its sound paced to match.
    SwfMovieWriter still({ 0, twips(320), 0, twips(240) }, 0.0);
    still.add(tags::showFrame());
    still.add(tags::showFrame());
    Player p;
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(still.bytes(false)), "file:///still.swf"));
    EXPECT_EQ(p.flash.player()->frameRate(), 12.0);
    p.steps(12);
    std::size_t samples = 0;
    for (const auto& chunk : p.audio->chunks)
        samples += chunk.size();
    EXPECT_EQ(samples, 44100u);
}

TEST(TShockwaveFlashTest, FfmpegMovieShowsRedAndGivesTheTone)
{
    const QString path = QDir::temp().filePath("ffmpeg.swf");
    ASSERT_NO_THROW(swf_test::ffmpegMovie(path, 440));
    Player p;
    p.flash.LoadMovie(0, "file://" + path);
    ASSERT_TRUE(p.flash.player()) << p.flash.lastError().toStdString();
    p.steps(20);
    EXPECT_TRUE(isRed(colourAt(p.flash, 160, 120)));
    testing_support::saveGrab(p.flash, "TShockwaveFlash-ffmpeg-movie");
    double best = 0;
    for (std::size_t i = 5; i < p.audio->chunks.size(); ++i)
        best = std::max(best, p.tone(i));
    EXPECT_GT(best, 0.8);
}

TEST(TShockwaveFlashTest, WithoutASoundServerPicturesAndOneWarning)
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    static int warnings = 0;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && text.contains("without sound"))
            ++warnings;
    });
    TShockwaveFlash flash;
    flash.resize(320, 240);
    flash.setAutoAdvance(false);
    ASSERT_TRUE(flash.loadMovieData(qbytes(MakerMovie::bytes()), "file:///a.swf"));
    ASSERT_TRUE(flash.loadMovieData(qbytes(MakerMovie::bytes()), "file:///b.swf"));
    for (int i = 0; i < 3; ++i)
        flash.stepFrame();
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(isRed(colourAt(flash, 160, 120)));
}

TEST(TShockwaveFlashTest, ScaleModesPlaceTheStage)
{
    Player p(640, 480);
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(MakerMovie::bytes()), "file:///m.swf"));
    // Show all: the 320 x 240 stage fills 640 x 480.
    EXPECT_TRUE(isRed(colourAt(p.flash, 5, 5)));
    p.flash.setScaleMode(TShockwaveFlash::NoScale);
    // No scale: the stage at its own size in the middle, white around it.
    EXPECT_EQ(colourAt(p.flash, 5, 5), QColor(Qt::white));
    EXPECT_TRUE(isRed(colourAt(p.flash, 165, 125)));
    testing_support::saveGrab(p.flash, "TShockwaveFlash-no-scale");
}

namespace {

// A JPEG split as older movies store it: the tables (DQT, DHT) in a JPEGTables tag of their
// own, the rest of the picture in DefineBits.
std::pair<Bytes, Bytes> splitJpeg(const Bytes& jpeg)
{
    Bytes tables { 0xFF, 0xD8 }, image { 0xFF, 0xD8 };
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xDA) { // the scan runs to the end
            image.insert(image.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
            break;
        }
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        auto& to = (marker == 0xDB || marker == 0xC4) ? tables : image;
        to.insert(to.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
            jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    tables.insert(tables.end(), { 0xFF, 0xD9 });
    return { tables, image };
}

SwfTag fullStageShape3(std::uint16_t id, SwfRgba color)
{
    SwfBitWriter w;
    w.writeU16(id);
    w.writeRect({ 0, twips(320), 0, twips(240) });
    w.writeU8(1);
    w.writeU8(0x00);
    w.writeRgba(color);
    w.writeU8(0);
    SwfShapeBuilder shape(1, 0);
    shape.moveTo(0, 0);
    shape.setFill0(1);
    shape.lineTo(0, twips(240));
    shape.lineTo(twips(320), twips(240));
    shape.lineTo(twips(320), 0);
    shape.lineTo(0, 0);
    shape.writeShape(w);
    return tags::raw(kTagDefineShape3, w.bytes());
}

SwfTag placeObject1(std::uint16_t id, std::uint16_t depth)
{
    SwfBitWriter w;
    w.writeU16(id);
    w.writeU16(depth);
    w.writeMatrix({});
    return tags::raw(kTagPlaceObject, w.bytes());
}

} // namespace

TEST(TShockwaveFlashTest, OlderTagKindsDraw)
{
    const auto [tables, image] = splitJpeg(jpegOf(Qt::blue, 320, 240));
    Bytes defineBits { 1, 0 };
    defineBits.insert(defineBits.end(), image.begin(), image.end());
    const auto red = jpegOf(Qt::red, 320, 240);
    SwfBitWriter jpeg3;
    jpeg3.writeU16(1);
    jpeg3.writeU32(static_cast<std::uint32_t>(red.size()));
    jpeg3.writeBytes(red);
    jpeg3.writeBytes(SwfMovieWriter::deflate(Bytes(320 * 240, 0))); // fully transparent

    struct Case {
        const char* name;
        std::vector<SwfTag> tags;
        QColor expected;
    };
    const Case cases[] = {
        { "DefineBits with JPEGTables, PlaceObject",
            { tags::raw(kTagJpegTables, tables), tags::raw(kTagDefineBits, defineBits),
                tags::defineBitmapShape(2, 1, 320, 240), placeObject1(2, 1) },
            Qt::blue },
        { "DefineShape3 with a fill on its left",
            { fullStageShape3(2, { 0, 255, 0, 255 }), placeObject1(2, 1) }, Qt::green },
        { "DefineBitsJPEG3 with its alpha",
            { tags::setBackgroundColor({ 0, 0, 255 }), tags::raw(kTagDefineBitsJpeg3, jpeg3.bytes()),
                tags::defineBitmapShape(2, 1, 320, 240), placeObject1(2, 1) },
            Qt::blue },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        ASSERT_TRUE(p.flash.loadMovieData(qbytes(oneFrameMovie(c.tags)), "file:///old.swf"));
        const QColor got = colourAt(p.flash, 160, 120);
        EXPECT_LT(std::abs(got.red() - c.expected.red()) + std::abs(got.green() - c.expected.green())
                + std::abs(got.blue() - c.expected.blue()),
            60)
            << got.name().toStdString();
    }
}

TEST(TShockwaveFlashTest, FrameActionsStepTheTimeline)
{
    SwfMovieWriter movie({ 0, twips(100), 0, twips(100) }, 10);
    for (int f = 0; f < 6; ++f) {
        if (f == 1)
            movie.add(tags::doAction(SwfActions().gotoFrame(4)));
        if (f == 4)
            movie.add(tags::doAction(SwfActions().previousFrame()));
        movie.add(tags::showFrame());
    }
    Player p(100, 100);
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(movie.bytes(false)), "file:///steps.swf"));
    p.steps(1); // frame 1 goes on to 4, whose action goes back one and stops
    EXPECT_EQ(p.flash.player()->currentFrame(), 3);
    EXPECT_FALSE(p.flash.player()->isPlaying());

    // Two frames that go to each other: the player goes on rather than looping for ever.
    SwfMovieWriter pingPong({ 0, twips(100), 0, twips(100) }, 10);
    pingPong.add(tags::doAction(SwfActions().gotoFrame(1)));
    pingPong.add(tags::showFrame());
    pingPong.add(tags::doAction(SwfActions().gotoFrame(0)));
    pingPong.add(tags::showFrame());
    Player q(100, 100);
    ASSERT_TRUE(q.flash.loadMovieData(qbytes(pingPong.bytes(false)), "file:///pingpong.swf"));
    q.steps(3);
    EXPECT_EQ(q.audio->chunks.size(), 3u);
}

TEST(TShockwaveFlashTest, ABitmapDefinedAnewShowsItsNewPicture)
{
    // As ffmpeg's movies do: the one shape fills from bitmap 1, which each frame frees and
    // defines again with the next picture.
    SwfMovieWriter movie({ 0, twips(64), 0, twips(48) }, 10);
    movie.add(tags::defineBitsJpeg2(1, jpegOf(Qt::red, 64, 48)));
    movie.add(tags::defineBitmapShape(2, 1, 64, 48));
    movie.add(tags::placeObject2({ 1, std::uint16_t(2), std::nullopt, false }));
    movie.add(tags::showFrame());
    movie.add(tags::raw(3, { 1, 0 })); // FreeCharacter
    movie.add(tags::defineBitsJpeg2(1, jpegOf(Qt::blue, 64, 48)));
    movie.add(tags::showFrame());
    const auto bytes = movie.bytes(false);
    const auto read = SwfReader::read(bytes);
    ASSERT_TRUE(read.movie);
    EXPECT_TRUE(read.problems.empty());

    Player p(64, 48);
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(bytes), "file:///anew.swf"));
    EXPECT_TRUE(isRed(colourAt(p.flash, 32, 24)));
    p.steps(1);
    EXPECT_TRUE(isBlue(colourAt(p.flash, 32, 24)));
    p.steps(1); // and back round the loop
    EXPECT_TRUE(isRed(colourAt(p.flash, 32, 24)));
}

TEST(TShockwaveFlashTest, ALargeOutlineIsDrawnOffTheWindowThreadWhileTheWindowAnswers)
{
    // 600,000 edge visits and a shape of 200,000 edges, drawn on the control's worker: the
    // window shows white until the picture is finished, its event loop turning meanwhile.
    Player p;
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(outlineMovie(200000, 1)), "file:///outline.swf"));
    const QImage first = testing_support::saveGrab(p.flash, "TShockwaveFlash_outline_first_paint");
    EXPECT_TRUE(p.flash.framePending());
    EXPECT_EQ(first.pixelColor(50, 100), QColor(Qt::white));

    int turns = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turns; });
    counter.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flash.framePending(); }, 10000));
    EXPECT_GT(turns, 0); // the loop ran other work while the frame was drawn
    const QImage done = testing_support::saveGrab(p.flash, "TShockwaveFlash_outline_done");
    EXPECT_LT(done.pixelColor(50, 100).lightness(), 200);
    EXPECT_EQ(p.flash.player()->work().edgesVisited, 3 * 200000u);

    // Painted again for the same frame, the window shows the finished picture and draws nothing.
    const QImage again = p.flash.grab().toImage();
    EXPECT_FALSE(p.flash.framePending());
    EXPECT_EQ(again, done);
}

TEST(TShockwaveFlashTest, EveryMovieEndsShowingItsFrameAsDrawnForTheWindowsSize)
{
    // The window is resized while the first frame is drawn; what it shows in the end is the
    // frame drawn for the new size, as the player draws it, whether the window drew it itself
    // (a small movie) or its worker did (a large outline, a picture of 5,600 x 5,600 pixels).
    struct Case {
        const char* name;
        Bytes movie;
        bool drawnByTheWorker;
    };
    const Case cases[] = {
        { "slides", MakerMovie::bytes(), false },
        { "outline of one style", outlineMovie(200000, 1), true },
        { "outline of many styles", outlineMovie(60000, 20000), true },
        { "large picture", hugeJpegMovie(1), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(400, 300);
        ASSERT_TRUE(p.flash.loadMovieData(qbytes(c.movie), "file:///m.swf"));
        const QImage first = p.flash.grab().toImage();
        EXPECT_EQ(p.flash.framePending(), c.drawnByTheWorker);
        if (c.drawnByTheWorker) { // nothing drawn yet, and the picture not decoded on this thread
            QImage white(first.size(), first.format());
            white.fill(Qt::white);
            EXPECT_EQ(first, white);
        }
        p.flash.resize(320, 240);
        p.flash.grab();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flash.framePending(); }, 20000));
        const QImage shown = testing_support::saveGrab(
            p.flash, QStringLiteral("TShockwaveFlash_resized_%1").arg(c.name).replace(' ', '_'));

        QImage expected(320, 240, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        do
            p.flash.player()->render(painter, p.flash.stageTransform());
        while (p.flash.player()->outlinesPending());
        painter.end();
        EXPECT_EQ(
            shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(TShockwaveFlashTest, FramesSteppedWhileOneIsDrawnEndInTheNewest)
{
    // A zigzag of 40,000 edges stays on the stage while every frame gives the stage another
    // background. Frames stepped while the first is drawn on the worker wait there only as the
    // newest, and the window ends showing the last frame; earlier pictures never replace it.
    SwfMovieWriter movie({ 0, twips(320), 0, twips(240) }, 20);
    SwfShapeBuilder zigzag(1, 1);
    zigzag.moveTo(twips(20), twips(20));
    zigzag.setFill1(1);
    zigzag.setLine(1);
    for (int i = 1; i <= 40000; ++i)
        zigzag.lineTo(twips(20) + i / 200, i % 2 ? twips(200) : twips(20));
    zigzag.lineTo(twips(20), twips(20));
    movie.add(tags::defineShape(1, { 0, twips(320), 0, twips(240) },
        { SwfFillStyle::solid({ 0, 0, 0, 255 }) }, { SwfLineStyle { 20, { 0, 0, 0, 255 } } }, zigzag));
    movie.add(tags::placeObject2({ 1, std::uint16_t(1), std::nullopt, false }));
    const SwfRgba backgrounds[]
        = { { 255, 255, 255, 255 }, { 255, 0, 0, 255 }, { 0, 128, 0, 255 }, { 0, 0, 255, 255 } };
    for (const auto& colour : backgrounds) {
        movie.add(tags::setBackgroundColor(colour));
        movie.add(tags::showFrame());
    }
    Player p(320, 240);
    ASSERT_TRUE(p.flash.loadMovieData(qbytes(movie.bytes(false)), "file:///zigzag.swf"));
    p.flash.grab();
    ASSERT_TRUE(p.flash.framePending());
    for (int f = 1; f < 4; ++f) {
        p.steps(1);
        p.flash.grab();
    }
    ASSERT_EQ(p.flash.player()->currentFrame(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flash.framePending(); }, 20000));
    const QImage shown = testing_support::saveGrab(p.flash, "TShockwaveFlash_newest_frame");
    EXPECT_TRUE(isBlue(shown.pixelColor(300, 220)));
    EXPECT_LT(shown.pixelColor(25, 100).lightness(), 60); // the zigzag
    // Nothing else arrives after it.
    QTest::qWait(200);
    EXPECT_FALSE(p.flash.framePending());
    EXPECT_EQ(p.flash.grab().toImage(), shown);
}
