/*
 * Builds the media and whole movies that the tests play and read back. Pictures are encoded in
 * memory by Qt and tones come from an ffmpeg process, and a failure of either is thrown as
 * std::runtime_error. A tag belongs to the frame closed by the next ShowFrame, so the order of the
 * add calls is the timeline. The slide movie takes its character ids from one running counter,
 * which keeps them distinct.
 */
#include "platform/swf/tests/SwfTestMovies.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <stdexcept>

#include "platform/swf/SwfFontBuilder.h"
#include "platform/swf/SwfMp3.h"
#include "platform/swf/SwfTags.h"
#include "testing/ExternalProgram.h"

namespace swf_test {

using namespace platform::swf;

// A picture of one colour at quality 90. JPEG is lossy, so compare the drawn colour with a
// tolerance.
Bytes jpegOf(const QColor& color, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 90))
        throw std::runtime_error("cannot make a JPEG");
    return Bytes(data.begin(), data.end());
}

// Each problem is followed by "; ", the last one too; no problems give an empty string.
std::string joined(const std::vector<std::string>& problems)
{
    std::string out;
    for (const auto& p : problems)
        out += p + "; ";
    return out;
}

Bytes mp3Tone(double hz, double seconds, int rate)
{
    // The name holds the pitch and rate but not the length, so tones that differ only in length
    // share one file, which -y overwrites.
    const QString path = QDir::temp().filePath(QStringLiteral("tone-%1-%2.mp3").arg(hz).arg(rate));
    const auto run = testing_support::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f",
        "lavfi", "-i", "sine=frequency=" + std::to_string(hz) + ":duration=" + std::to_string(seconds), "-ar",
        std::to_string(rate), "-ac", "1", "-c:a", "libmp3lame", "-b:a", "64k", path.toStdString() });
    QFile file(path);
    // The exit code is checked as well as the file, because a file left by an earlier run would
    // still open.
    if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("ffmpeg made no MP3: " + run.err);
    const auto data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// No output format is named, so ffmpeg picks it from the extension of path.
void ffmpegMovie(const QString& path, int hz)
{
    const auto run
        = testing_support::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
            "-i", "color=red:s=320x240:d=2", "-f", "lavfi", "-i", "sine=f=" + std::to_string(hz) + ":d=2",
            "-c:v", "mjpeg", "-c:a", "libmp3lame", "-ar", "22050", path.toStdString() });
    if (run.exitCode != 0)
        throw std::runtime_error("ffmpeg made no movie: " + run.err);
}

Bytes oneFrameMovie(const std::vector<SwfTag>& tags, bool compressed)
{
    SwfMovieWriter movie({ 0, twips(320), 0, twips(240) }, 20.0);
    for (const auto& t : tags)
        movie.add(t);
    movie.add(tags::showFrame());
    return movie.bytes(compressed);
}

namespace {

// A button of one bitmap shape in all four states.
void addButton(SwfMovieWriter& movie, std::uint16_t& nextId, const QColor& color, int w, int h, int x, int y,
    std::uint16_t depth, SwfActions actions)
{
    // Takes three ids in a row and moves the caller's counter past them: from 3 the bitmap is 3,
    // the shape 4, the button 5, and the next free id is 6.
    const std::uint16_t bitmap = nextId++, shape = nextId++, button = nextId++;
    movie.add(tags::defineBitsJpeg2(bitmap, jpegOf(color, w, h)));
    movie.add(tags::defineBitmapShape(shape, bitmap, w, h));
    tags::ButtonCondition click;
    click.actions = std::move(actions);
    movie.add(tags::defineButton2(button, { { tags::kAllStates, shape, 1, {} } }, { click }));
    movie.add(tags::placeObject2({ depth, button, SwfMatrix::translation(twips(x), twips(y)), false }));
}

} // namespace

Bytes MakerMovie::bytes(bool compressed)
{
    SwfMovieWriter movie({ 0, twips(kWidth), 0, twips(kHeight) }, kRate);
    std::uint16_t id = 1;
    // Frame 1 starts the tone again, so the old one is silenced before the jump; play comes last
    // to leave the movie running.
    auto replay = [] { return SwfActions().stopSounds().stop().gotoFrame(0).play(); };

    // Slide 1: red, with its sound from its second frame.
    movie.add(tags::defineBitsJpeg2(id, jpegOf(Qt::red, kWidth, kHeight)));
    movie.add(tags::defineBitmapShape(id + 1, id, kWidth, kHeight));
    movie.add(tags::placeObject2({ 0, std::uint16_t(id + 1), SwfMatrix::translation(0, 0), false }));
    id += 2;
    movie.add(tags::doAction(SwfActions().stopSounds()));
    // The buttons' depths from 5000 up keep them above both slides, at depths 0 and 1. This one
    // spans 32 pixels from (4, 200), so its centre is kStopX, kStopY = (20, 216).
    addButton(movie, id, Qt::darkGray, 32, 32, 4, kHeight - 40, 5000, SwfActions().stopSounds().stop());
    addButton(movie, id, Qt::darkGreen, 32, 32, 40, kHeight - 40, 5001, replay());
    movie.add(tags::showFrame());
    const auto mp3 = SwfMp3::fromFile(mp3Tone(440, kToneSeconds, 22050));
    if (!mp3)
        throw std::runtime_error("no MP3 frames");
    const std::uint16_t sound = id++;
    movie.add(tags::defineSound(sound, { SwfSoundFormat::Mp3, *mp3->rateCode(), true, false },
        mp3->samplesPerChannel, mp3->soundData()));
    movie.add(tags::startSound(sound));
    // Counts from 1 because the ShowFrame above already closed frame 0.
    for (int i = 1; i < kRedFrames; ++i)
        movie.add(tags::showFrame());

    // Slide 2: blue, at the next depth; the slide before goes, and so does its sound.
    movie.add(tags::defineBitsJpeg2(id, jpegOf(Qt::blue, kWidth, kHeight)));
    movie.add(tags::defineBitmapShape(id + 1, id, kWidth, kHeight));
    movie.add(tags::placeObject2({ 1, std::uint16_t(id + 1), SwfMatrix::translation(0, 0), false }));
    id += 2;
    // The red slide goes in the same frame that places the blue one, so no frame is without a
    // slide.
    movie.add(tags::removeObject2(0));
    movie.add(tags::doAction(SwfActions().stopSounds()));
    for (int i = 0; i < kBlueFrames; ++i)
        movie.add(tags::showFrame());

    // The closing panel and the stop at the end.
    SwfFontBuilder font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
        QStringLiteral("DejaVu Sans"), true);
    // Both captions are added before defineFont2 writes the font that their text tags refer to.
    font.addText(QStringLiteral("Replay"));
    font.addText(QStringLiteral("Get Tellora (free!)"));
    const std::uint16_t fontId = id++;
    movie.add(font.defineFont2(fontId));
    // The panel starts at (35, 74). Its second button lies 55 lower and is 37 high, which makes up
    // the 92 that kPanelTop centres.
    addButton(movie, id, QColor(0x33, 0x66, 0x99), 250, 37, kPanelLeft, kPanelTop, 5002, replay());
    movie.add(font.defineText(
        id, fontId, QStringLiteral("Replay"), kPanelLeft + 34, kPanelTop + 11 + 15, 15, { 255, 255, 255 }));
    // The id is advanced only here, so the definition above and this placement name the same text.
    // The caption lies one depth above its button.
    movie.add(tags::placeObject2({ 5003, id++, std::nullopt, false }));
    addButton(movie, id, QColor(0x33, 0x99, 0x33), 250, 37, kPanelLeft, kPanelTop + 55, 5004,
        SwfActions().getUrl(kLinkUrl, "_blank"));
    movie.add(font.defineText(id, fontId, QStringLiteral("Get Tellora (free!)"), kPanelLeft + 34,
        kPanelTop + 66 + 15, 15, { 255, 255, 255 }));
    movie.add(tags::placeObject2({ 5005, id++, std::nullopt, false }));
    movie.add(tags::showFrame());
    // This action belongs to frame 61, kLastFrame; the panel itself appeared in frame 60.
    movie.add(tags::doAction(SwfActions().stop()));
    movie.add(tags::showFrame());
    return movie.bytes(compressed);
}

} // namespace swf_test
