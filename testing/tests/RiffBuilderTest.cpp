/*
 * Checks the bytes that the RIFF helpers produce at fixed offsets: the header of a PCM WAV, the
 * padding and nesting of chunks, and the length and peak of a generated sine.
 */
#include <gtest/gtest.h>

#include "testing/RiffBuilder.h"

using namespace testing_support;

namespace {
// Reads a little-endian 32-bit value; at + 3 must lie inside b. The top byte is widened to
// unsigned first, since a byte of 128 or more shifted by 24 would not fit an int.
std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
} // namespace

TEST(RiffBuilder, CanonicalWavHasTheFortyFourByteLayout)
{
    const Bytes wav = pcmWav(22050, 1, std::vector<std::int16_t>(100, 7));
    // 100 mono samples of 2 bytes make the 200 data bytes.
    ASSERT_EQ(wav.size(), 44u + 200u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u32At(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32At(wav, 16), 16u);
    EXPECT_EQ(u32At(wav, 24), 22050u); // sample rate
    EXPECT_EQ(u32At(wav, 28), 44100u); // bytes a second
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32At(wav, 40), 200u);
}

TEST(RiffBuilder, OddChunksArePaddedAndListsNest)
{
    const Bytes b = RiffBuilder()
                        .chunk("odd ", Bytes { 1, 2, 3 })
                        .list(RiffBuilder("INFO").chunk("INAM", Bytes { 'x' }))
                        .bytes();
    // RIFF header 12, odd chunk 8+3+1 pad, LIST 8 + "INFO" 4 + INAM 8+1+1 pad
    ASSERT_EQ(b.size(), 12u + 12u + 22u);
    EXPECT_EQ(u32At(b, 16), 3u);
    EXPECT_EQ(b[23], 0u);
    EXPECT_EQ(std::string(b.begin() + 24, b.begin() + 28), "LIST");
    // The LIST size leaves out its own 8-byte header: 4 for "INFO" and 10 for the padded INAM
    // chunk.
    EXPECT_EQ(u32At(b, 28), 14u);
}

TEST(RiffBuilder, SineHasTheRequestedLengthAndPeak)
{
    const auto s = sineSamples(1000.0, 8000, 0.5, 1000.0, 2);
    // Half a second at 8000 Hz is 4000 frames, each with 2 interleaved samples.
    ASSERT_EQ(s.size(), 8000u);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[0], s[1]);
    EXPECT_EQ(s[4], 1000); // a quarter period at 1 kHz / 8 kHz is frame 2
}
