/*
 * Checks WaveFormat's derived fields and its conversion to and from bytes, and the rules by which
 * one MediaType matches another used as a pattern.
 */
#include <gtest/gtest.h>

#include "platform/media/MediaType.h"
#include "platform/media/WaveFormat.h"

using namespace media;

TEST(WaveFormat, PcmDerivesBlockAlignAndByteRate)
{
    const WaveFormat f = WaveFormat::pcm(22050, 2, 16);
    // Two channels of 2 bytes make a block of 4, and 4 * 22050 gives the 88200 bytes per second
    // below.
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.avgBytesPerSec, 88200u);
    EXPECT_TRUE(f.isConsistentPcm());

    WaveFormat lying = f;
    lying.avgBytesPerSec = 1;
    EXPECT_FALSE(lying.isConsistentPcm());
}

TEST(WaveFormat, BytesRoundTripKeepsExtraBytes)
{
    WaveFormat f = WaveFormat::pcm(44100, 1, 16);
    // The tag is changed only so that the format may carry extra bytes; the other fields stay as
    // pcm() set them.
    f.formatTag = WAVE_FORMAT_ADPCM;
    f.extra = { 1, 2, 3, 4, 5 };
    const auto bytes = f.toBytes();
    // The fixed part takes 18 bytes including cbSize, and the five extra bytes follow it.
    ASSERT_EQ(bytes.size(), 18u + 5u);
    EXPECT_EQ(WaveFormat::fromBytes(bytes), f);
}

TEST(WaveFormat, FromBytesTakesShortPcmFormAndRefusesOverlongExtra)
{
    const WaveFormat f = WaveFormat::pcm(8000, 1, 8);
    auto bytes = f.toBytes();
    bytes.resize(16); // PCMWAVEFORMAT: no cbSize
    EXPECT_EQ(WaveFormat::fromBytes(bytes), f);

    auto lying = f.toBytes();
    // cbSize is stored low byte first at offset 16, directly after the 16 bytes of the short form.
    lying[16] = 40; // cbSize claims 40 extra bytes that are not there
    EXPECT_FALSE(WaveFormat::fromBytes(lying).has_value());
    // One byte less than the short form is too little for any format.
    EXPECT_FALSE(WaveFormat::fromBytes(std::vector<std::uint8_t>(15)).has_value());
}

TEST(MediaType, PatternMatching)
{
    const MediaType pcm = MediaType::pcm(22050, 1, 16);
    MediaType anyAudio;
    anyAudio.majorType = MajorType::Audio;
    MediaType anyPcm = anyAudio;
    anyPcm.subtype = WAVE_FORMAT_PCM;
    const MediaType otherRate = MediaType::pcm(44100, 1, 16);

    // Fields left unset in the pattern match anything, so an empty pattern fits every type, while
    // a full one must agree in its format too.
    struct Case {
        const char* what;
        MediaType pattern;
        bool matches;
    } cases[] = {
        { "empty pattern", MediaType {}, true },
        { "major type", anyAudio, true },
        { "major and subtype", anyPcm, true },
        { "same full type", pcm, true },
        { "other format", otherRate, false },
        { "other major type", MediaType::stream(STREAM_SUBTYPE_WAVE), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcm.matches(c.pattern), c.matches) << c.what;
    // A major type and subtype without a format are still only a pattern.
    EXPECT_TRUE(anyPcm.isPartial());
    EXPECT_FALSE(pcm.isPartial());
}
