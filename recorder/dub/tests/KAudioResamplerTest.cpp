/*
 * Checks the resampler, and KWave directly where its result matters without the resampler around
 * it. Input and output formats are set first, then each buffer is converted by holding or skipping
 * whole frames, with channels and sample width adapted on the way. The fraction of a frame left
 * over carries into the next buffer until a reset, so several tests compare a stream in pieces
 * with the same stream in one. A format that can't be converted gives an empty result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dub/KAudioResampler.h"
#include "dub/KWave.h"

using namespace zavrec;
using namespace media;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes words(const std::vector<std::int16_t>& samples)
{
    Bytes out(samples.size() * 2);
    if (!out.empty()) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

std::vector<std::int16_t> toWords(std::span<const std::uint8_t> bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Sends one buffer through the resampler and copies the result out as words, so the caller can
// keep it across later conversions.
std::vector<std::int16_t> convert(KAudioResampler& resampler, const Bytes& input)
{
    MediaSample sample(input.size());
    sample.assign(input);
    const SamplePtr out = resampler.convert(sample);
    return toWords(out->data());
}

struct ConversionCase {
    std::string name;
    WaveFormat input;
    Bytes data;
    std::uint32_t outRate;
    std::uint16_t outChannels;
    std::vector<std::int16_t> expected;
};

} // namespace

TEST(KAudioResamplerTest, ConvertsRatesChannelsAndWidths)
{
    // Widening is (v - 128) * 256, so 200 gives 18432 and 255 gives 32512, not 32767. The average
    // of -3 and 0 is -3 >> 1 = -2, where a division would give -1. From 11025 Hz the ratio is 4,
    // so the one stereo frame is written four times. Five bytes of 16-bit mono hold two frames,
    // and the fifth byte is ignored.
    const std::vector<ConversionCase> cases {
        { "22050 Hz mono doubles every sample into both channels", WaveFormat::pcm(22050, 1, 16),
            words({ 100, -200, 300 }), 44100, 2,
            { 100, 100, 100, 100, -200, -200, -200, -200, 300, 300, 300, 300 } },
        { "8-bit samples widen around 128", WaveFormat::pcm(44100, 1, 8), Bytes { 200, 0, 128, 255 }, 44100,
            2, { 18432, 18432, -32768, -32768, 0, 0, 32512, 32512 } },
        { "stereo to mono averages toward minus infinity", WaveFormat::pcm(44100, 2, 16),
            words({ -3, 0, 5, 6, -32768, -32767 }), 44100, 1, { -2, 5, -32768 } },
        { "a partial frame at the end is not used", WaveFormat::pcm(22050, 1, 16), Bytes { 1, 0, 2, 0, 3 },
            44100, 2, { 1, 1, 1, 1, 2, 2, 2, 2 } },
        { "11025 Hz stereo 8-bit", WaveFormat::pcm(11025, 2, 8), Bytes { 129, 127 }, 44100, 2,
            { 256, -256, 256, -256, 256, -256, 256, -256 } },
        { "24-bit input gives nothing", WaveFormat::pcm(44100, 1, 24), Bytes(30, 7), 44100, 2, {} },
        { "6 channels give nothing", WaveFormat::pcm(44100, 6, 16), Bytes(48, 7), 44100, 2, {} },
        { "a block alignment that does not fit the channels gives nothing",
            WaveFormat { WAVE_FORMAT_PCM, 2, 44100, 44100 * 2, 2, 16, {} }, Bytes(40, 7), 44100, 2, {} },
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        KAudioResampler resampler;
        // Setting succeeds for the unsupported layouts in the table too. They are turned down only
        // at conversion, which then gives no bytes.
        ASSERT_EQ(resampler.setInputFormat(c.input), S_OK);
        // Eight bits are asked for on purpose: the resampler takes rate and channels from this
        // format but puts out 16-bit samples regardless.
        ASSERT_EQ(resampler.setOutputFormat(WaveFormat::pcm(c.outRate, c.outChannels, 8)), S_OK);
        EXPECT_EQ(resampler.outputFormat(), WaveFormat::pcm(c.outRate, c.outChannels, 16));
        EXPECT_EQ(convert(resampler, c.data), c.expected);
    }
}

TEST(KAudioResamplerTest, EqualFormatsPassTheBytesThroughUntouched)
{
    const Bytes input = words({ 1, -2, 3, -4, 32767, -32768 });
    KWave wave;
    ASSERT_TRUE(wave.setInput(WaveFormat::pcm(44100, 2, 16), input));
    std::span<const std::uint8_t> out;
    ASSERT_TRUE(wave.convertTo(WaveFormat::pcm(44100, 2, 16), out));
    // The same address, not just equal bytes: with equal formats KWave hands back the caller's own
    // view and copies nothing, so the input must outlive the result.
    EXPECT_EQ(out.data(), input.data());
    EXPECT_EQ(out.size(), input.size());

    KAudioResampler resampler;
    ASSERT_EQ(resampler.setInputFormat(WaveFormat::pcm(44100, 2, 16)), S_OK);
    ASSERT_EQ(resampler.setOutputFormat(WaveFormat::pcm(44100, 2, 16)), S_OK);
    MediaSample sample(input.size());
    sample.assign(input);
    // The times belong to the sample and not to its bytes, so the resampler has to carry them over
    // to the sample it returns.
    sample.setTime(1000, 2000);
    const SamplePtr converted = resampler.convert(sample);
    EXPECT_EQ(Bytes(converted->data().begin(), converted->data().end()), input);
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    ASSERT_EQ(converted->getTime(start, stop), S_OK);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(stop, 2000);
}

TEST(KAudioResamplerTest, NarrowsSixteenBitSamplesToEightBits)
{
    const Bytes input = words({ -32768, 32767, -512, 256, -255 });
    KWave wave;
    ASSERT_TRUE(wave.setInput(WaveFormat::pcm(8000, 1, 16), input));
    std::span<const std::uint8_t> out;
    ASSERT_TRUE(wave.convertTo(WaveFormat::pcm(8000, 1, 8), out));
    // Narrowing is v / 256 + 128 with the division cut toward zero: -32768 gives 0, 32767 gives
    // 127 + 128 = 255, -512 gives 126, and -255 gives 0 + 128 = 128.
    EXPECT_EQ(Bytes(out.begin(), out.end()), (Bytes { 0, 255, 126, 129, 128 }));
}

TEST(KAudioResamplerTest, DownsamplingHoldsEachInputFrameOnceOrNever)
{
    std::vector<std::int16_t> ramp(4800);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i);
    KAudioResampler resampler;
    ASSERT_EQ(resampler.setInputFormat(WaveFormat::pcm(48000, 1, 16)), S_OK);
    ASSERT_EQ(resampler.setOutputFormat(WaveFormat::pcm(44100, 1, 16)), S_OK);
    const auto out = convert(resampler, words(ramp));
    // 4800 * 44100 / 48000 is 4410. One frame either way is allowed, because the position is a sum
    // of rounded doubles and may end just under or over a whole frame.
    EXPECT_GE(out.size(), 4409u);
    EXPECT_LE(out.size(), 4411u);
    // The ramp rises by one for each frame, so an equal neighbour would mean a frame written
    // twice. Larger steps are the frames that were skipped.
    for (std::size_t i = 1; i < out.size(); ++i)
        ASSERT_GT(out[i], out[i - 1]) << "at " << i;
}

TEST(KAudioResamplerTest, PositionCarriesWithinAStreamAndResetsForTheNext)
{
    std::vector<std::int16_t> ramp(999);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i * 3);
    const Bytes whole = words(ramp);
    auto make = [] {
        // The ratio is 44100 / 32000 = 1.378125, so nearly every buffer ends with a fraction of a
        // frame left in the position.
        auto r = std::make_unique<KAudioResampler>();
        r->setInputFormat(WaveFormat::pcm(32000, 1, 16));
        r->setOutputFormat(WaveFormat::pcm(44100, 2, 16));
        return r;
    };
    const auto reference = convert(*make(), whole);
    ASSERT_FALSE(reference.empty());

    // Cut into uneven pieces, the stream converts as in one piece.
    auto pieces = make();
    std::vector<std::int16_t> joined;
    for (std::size_t at = 0; at < whole.size();) {
        // Pieces of 7 or 151 frames, the last one shorter. The byte counts stay even because a
        // frame cut in two would be dropped at the end of its piece and not completed by the next.
        const std::size_t n = std::min<std::size_t>(at % 3 == 0 ? 14 : 302, whole.size() - at);
        const auto part = convert(*pieces, Bytes(whole.begin() + at, whole.begin() + at + n));
        joined.insert(joined.end(), part.begin(), part.end());
        at += n;
    }
    EXPECT_EQ(joined, reference);

    // A converter's position is its own, and a reset starts the next stream afresh.
    auto used = make();
    // One frame moves the position to 1.378125 and writes one frame, which leaves 0.378125 behind.
    // Without the reset below, the next stream would start from there and repeat its frames at
    // other places.
    convert(*used, words({ 5 }));
    auto other = make();
    EXPECT_EQ(convert(*other, whole), reference);
    used->reset();
    EXPECT_EQ(convert(*used, whole), reference);
}

TEST(KAudioResamplerTest, RefusesFormatsWithoutChannelsOrRate)
{
    KAudioResampler resampler;
    // No channels or no rate is refused when the format is set, unlike the layouts that only fail
    // at conversion.
    for (const WaveFormat& f : { WaveFormat { WAVE_FORMAT_PCM, 0, 44100, 0, 0, 16, {} },
             WaveFormat { WAVE_FORMAT_PCM, 2, 0, 0, 4, 16, {} } }) {
        EXPECT_EQ(resampler.setInputFormat(f), E_FAIL);
        EXPECT_EQ(resampler.setOutputFormat(f), E_FAIL);
    }
    // Never set up: every buffer converts to nothing rather than to garbage.
    EXPECT_TRUE(convert(resampler, words({ 1, 2, 3, 4 })).empty());
}

TEST(KAudioResamplerTest, AnUnsupportedBufferNeverConvertsTheOneBefore)
{
    KAudioResampler resampler;
    ASSERT_EQ(resampler.setInputFormat(WaveFormat::pcm(44100, 1, 16)), S_OK);
    ASSERT_EQ(resampler.setOutputFormat(WaveFormat::pcm(44100, 2, 16)), S_OK);
    EXPECT_EQ(convert(resampler, words({ 7 })), (std::vector<std::int16_t> { 7, 7 }));
    // Three frames of 24 bits are accepted as a format but not by KWave, whose setInput changes
    // nothing when it refuses. The sample converted before must not come out again in their place.
    ASSERT_EQ(resampler.setInputFormat(WaveFormat::pcm(44100, 1, 24)), S_OK);
    EXPECT_TRUE(convert(resampler, Bytes(9, 1)).empty());
}
