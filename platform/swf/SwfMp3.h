#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::swf {

// MPEG audio layer III as a movie carries it: the bare frames, without ID3 tags before or
// after them and without the encoder's Xing/Info frame, which a player would play as a frame
// of noise or silence.
struct SwfMp3 {
    std::vector<std::uint8_t> frames;
    int sampleRate = 0;
    int channels = 0;
    std::uint32_t samplesPerChannel = 0;

    // The rate code of DefineSound (1: 11025, 2: 22050, 3: 44100); none for a rate the movie
    // cannot carry as MP3 (those are decoded and resampled into PCM instead).
    std::optional<std::uint8_t> rateCode() const;
    // DefineSound's data: the seek samples (0) and the frames.
    std::vector<std::uint8_t> soundData() const;

    // The frames of an MP3 file; none when no frame of layer III is found. Frames of another
    // rate or channel count than the first, and a cut last frame, end the walk.
    static std::optional<SwfMp3> fromFile(std::span<const std::uint8_t> file);

    struct FrameHeader {
        int sampleRate = 0;
        int channels = 0;
        int samples = 0;
        std::size_t length = 0;
        bool mpeg1 = false;
    };
    static std::optional<FrameHeader> parseHeader(std::span<const std::uint8_t> at);
};

// The rate code of a PCM or ADPCM sound of this rate; none for a rate the movie lacks.
std::optional<std::uint8_t> swfRateCode(int sampleRate);
// The rate of a code (5512, 11025, 22050, 44100).
int swfRate(std::uint8_t code);

} // namespace platform::swf
