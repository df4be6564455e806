// Flash movies as SwfPeek opens them from files and the web: the reader checks every field
// against its tag and every tag against the movie, and the player plays and draws the first
// frames of what it accepts with work in proportion to the movie, never past its limits.
#include "fuzz/FuzzCheck.h"
#include "fuzz/QtApplication.h"
#include "platform/swf/SwfPlayer.h"
#include "platform/swf/SwfReader.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace platform::swf;

namespace {

// Enough frames to run the first actions, show the first pictures and loop a short movie; but no
// more than a few seconds of the movie's time, since each frame mixes its time's worth of sound
// (a movie of 1/256 frame a second mixes 256 s a frame, as the real player does once in 256 s).
constexpr int kFramesPlayed = 12;
constexpr double kSecondsPlayed = 4;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tellora::fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SwfReadResult result = SwfReader::read(std::span<const std::uint8_t>(data, size));
    if (!result.movie)
        return 0;
    TELLORA_FUZZ_REQUIRE(result.error.empty());
    // Every frame ends in a ShowFrame tag of at least two bytes.
    TELLORA_FUZZ_REQUIRE(result.movie->frames.size() <= SwfReader::kMaxMovieBytes / 2);

    SwfPlayer player(std::move(*result.movie));
    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    const SwfRect& stage = player.movie().stage;
    const double width = std::max<double>(1, double(stage.xMax) - stage.xMin);
    const double height = std::max<double>(1, double(stage.yMax) - stage.yMin);
    const QTransform toPicture = QTransform::fromTranslate(-double(stage.xMin), -double(stage.yMin))
        * QTransform::fromScale(80 / width, 60 / height);
    int renders = 0;
    const int frames = std::clamp(int(kSecondsPlayed * player.frameRate()), 1, kFramesPlayed);
    for (int frame = 0; frame < frames; ++frame) {
        QPainter painter(&picture);
        player.render(painter, toPicture);
        painter.end();
        ++renders;
        if (frame + 1 < frames)
            player.advance();
    }
    const SwfPlayer::Work work = player.work();
    TELLORA_FUZZ_REQUIRE(work.edgesVisited <= std::uint64_t(renders + 1) * SwfPlayer::kEdgesPerRender);
    TELLORA_FUZZ_REQUIRE(work.bytesDecoded <= std::uint64_t(renders) * SwfReader::kMaxPicturesBytes);
    return 0;
}
