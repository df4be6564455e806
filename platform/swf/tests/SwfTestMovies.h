#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/swf/SwfMovieWriter.h"

// Movies for the tests of the reader, the player and the viewer, made with our own writer.
namespace swf_test {

using Bytes = std::vector<std::uint8_t>;

Bytes jpegOf(const QColor& color, int width, int height);
// A reader's problems in one line, for test messages and searches.
std::string joined(const std::vector<std::string>& problems);
// An MP3 file of a sine tone made by ffmpeg (libmp3lame), ID3 tag and Info frame included.
Bytes mp3Tone(double hz, double seconds, int rate);
// A movie as ffmpeg writes one (MJPEG frames of a red picture, an MP3 stream of a sine tone at
// 22050 Hz), two seconds long, at path. Throws when ffmpeg fails.
void ffmpegMovie(const QString& path, int hz);
// A movie of one frame around the tags given (stage 320 x 240, 20 frames a second).
Bytes oneFrameMovie(const std::vector<platform::swf::SwfTag>& tags, bool compressed = false);

// The layout of the movie maker's movies at 320 x 240 and 20 frames a second: a red slide
// with a 440 Hz MP3 tone started in its second frame, a blue slide that stops all sounds, the
// stop and play buttons, the closing panel with its replay and link buttons and their
// captions, and a last frame that stops the movie.
struct MakerMovie {
    static constexpr int kWidth = 320, kHeight = 240, kRate = 20;
    static constexpr int kRedFrames = 40; // slide 1: frames 0..39, tone from frame 1
    static constexpr int kBlueFrames = 20; // slide 2: frames 40..59
    static constexpr int kLastFrame = kRedFrames + kBlueFrames + 1; // the stop frame
    static constexpr double kToneSeconds = 3.0; // longer than slide 1, so the stop cuts it
    static constexpr int kPanelLeft = (kWidth - 250) / 2, kPanelTop = (kHeight - 92) / 2;
    inline static const std::string kLinkUrl = "https://tellora.example/get";

    // Centres of the buttons in stage pixels.
    static constexpr int kStopX = 4 + 16, kStopY = kHeight - 40 + 16;
    static constexpr int kPlayX = 40 + 16, kPlayY = kHeight - 40 + 16;
    static constexpr int kReplayX = kPanelLeft + 125, kReplayY = kPanelTop + 18;
    static constexpr int kLinkX = kPanelLeft + 125, kLinkY = kPanelTop + 55 + 18;

    static Bytes bytes(bool compressed = true);
};

} // namespace swf_test
