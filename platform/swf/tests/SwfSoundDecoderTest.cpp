#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <string>

#include "platform/swf/SwfSoundDecoder.h"

using namespace platform::swf;

namespace {

// Silent MPEG-1 Layer III frames of 32 kbit/s, each 1152 samples: a frame header and zero side
// information and data, which a decoder hears as silence.
QByteArray silentMp3Frames(int count, bool stereo, int sampleRate)
{
    const std::uint8_t rateIndex = sampleRate == 44100 ? 0 : sampleRate == 48000 ? 1 : 2;
    const int length = 144 * 32000 / sampleRate;
    QByteArray frame(length, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB); // MPEG-1, Layer III, no CRC
    frame[2] = char(0x10 | rateIndex << 2); // 32 kbit/s
    frame[3] = char(stereo ? 0x00 : 0xC0); // stereo or single channel
    return frame.repeated(count);
}

std::size_t decodedSamples(const QByteArray& data)
{
    SwfSound sound;
    sound.format = SwfSoundFormat::Mp3;
    sound.rateCode = 3;
    sound.stereo = true;
    sound.data = data;
    return SwfSoundDecoder::decode(sound).size();
}

} // namespace

// An MP3 stream made elsewhere may change its channels or rate between frames; the frames after
// the change are heard too, where they once sent the resampler reading a plane the frame did not
// have.
TEST(SwfSoundDecoderTest, Mp3FramesThatChangeFormatMidStreamAreAllHeard)
{
    struct Case {
        std::string name;
        bool firstStereo;
        int firstRate;
        bool thenStereo;
        int thenRate;
    };
    const Case cases[] = {
        { "stereo then mono", true, 44100, false, 44100 },
        { "mono then stereo", false, 44100, true, 44100 },
        { "44100 Hz then 32000 Hz", true, 44100, true, 32000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray first = silentMp3Frames(4, c.firstStereo, c.firstRate);
        const QByteArray then = silentMp3Frames(4, c.thenStereo, c.thenRate);
        const std::size_t firstOnly = decodedSamples(first);
        EXPECT_GT(firstOnly, 0u);
        // The four frames after the change add about 4 * 1152 stereo samples at 44100 Hz.
        const std::size_t added = decodedSamples(first + then) - firstOnly;
        EXPECT_GT(added, std::size_t(3 * 1152 * SwfSoundDecoder::kChannels * 32000 / 44100));
    }
}
