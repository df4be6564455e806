#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "filters/OzAutoGainFilter.h"
#include "platform/media/testing/FilterHarness.h"
#include "testing/RiffBuilder.h"

using namespace zavrec;
using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kGainRate = 44100;
constexpr std::size_t kFrame = 1024; // the preprocessor frame at 44100 Hz

std::vector<std::int16_t> noisyTone(
    std::size_t count, double frequency, std::uint32_t seed, double noise = 1500.0)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double n = (static_cast<double>((seed >> 8) % 65536) / 32768.0 - 1.0) * noise;
        samples[i] = static_cast<std::int16_t>(2500.0 * std::sin(2 * M_PI * frequency * i / kGainRate) + n);
    }
    return samples;
}

std::vector<std::int16_t> toSamples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

double energy(std::span<const std::int16_t> samples)
{
    double sum = 0;
    for (std::int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return sum;
}

// Runs samples through a fresh filter in pieces of the given sizes (cycled), then ends the
// stream; returns everything that came out.
std::vector<std::int16_t> process(const std::vector<std::int16_t>& samples, std::vector<std::size_t> pieces,
    std::uint16_t channels = 1, bool request = true, void (*midway)(OzAutoGainFilter&) = nullptr)
{
    FilterHarness harness;
    auto filter = std::make_shared<OzAutoGainFilter>();
    if (request)
        filter->setOptions(true, true, 20000);
    EXPECT_EQ(harness.attach(filter, MediaType::pcm(kGainRate, channels, 16), { 4, 1 << 16 }), S_OK);
    EXPECT_EQ(harness.run(), S_OK);
    std::size_t at = 0;
    bool midwayDone = false;
    for (std::size_t i = 0; at < samples.size(); ++i) {
        if (midway && !midwayDone && at >= samples.size() / 2) {
            midway(*filter);
            midwayDone = true;
        }
        const std::size_t n = std::min(pieces[i % pieces.size()] * channels, samples.size() - at);
        EXPECT_EQ(harness.pushPcm16(std::span(samples).subspan(at, n)), S_OK);
        at += n;
    }
    EXPECT_EQ(harness.endOfStream(), S_OK);
    EXPECT_TRUE(harness.output().waitForEndOfStream(5s));
    EXPECT_EQ(harness.stop(), S_OK);
    return toSamples(harness.output().allBytes());
}

TEST(OzAutoGainFilterTest, PassesAudioUntouchedUntilPreprocessingIsAskedFor)
{
    for (std::uint16_t channels : { 1, 2 }) {
        SCOPED_TRACE(channels);
        const auto input = noisyTone(kGainRate / 2 * channels, 300.0, 7);
        EXPECT_EQ(process(input, { 1000, 333 }, channels, false), input);
    }
}

TEST(OzAutoGainFilterTest, OutputDoesNotDependOnHowTheAudioIsCutIntoBuffers)
{
    const auto input = noisyTone(kGainRate, 250.0, 3);
    const auto aligned = process(input, { kFrame * 5 });
    const auto ragged = process(input, { 1000, 37, 2500, 441, 1 });
    EXPECT_EQ(ragged, aligned);

    // One frame of delay: silence first, then every sample of the input processed, the last
    // frame sent at the end of the stream.
    ASSERT_EQ(aligned.size(), input.size() + kFrame);
    EXPECT_TRUE(
        std::all_of(aligned.begin(), aligned.begin() + kFrame, [](std::int16_t s) { return s == 0; }));
    // No stretch of a frame is silenced in the middle of the audio.
    for (std::size_t at = kFrame; at + kFrame <= aligned.size(); at += kFrame)
        EXPECT_GT(energy(std::span(aligned).subspan(at, kFrame)), 0.0) << "frame at " << at;
}

TEST(OzAutoGainFilterTest, StereoChannelsArePreprocessedApart)
{
    // Left a tone with noise, right silent: as one mono stream, the two would share a gain and
    // a noise estimate, and the frames would straddle the channels.
    const auto left = noisyTone(kGainRate, 400.0, 11);
    std::vector<std::int16_t> stereo(left.size() * 2, 0);
    for (std::size_t i = 0; i < left.size(); ++i)
        stereo[2 * i] = left[i];

    const auto out = process(stereo, { 1000, 523 }, 2);
    const auto monoLeft = process(left, { 1000, 523 }, 1);
    ASSERT_EQ(out.size(), monoLeft.size() * 2);
    std::vector<std::int16_t> outLeft(monoLeft.size());
    std::vector<std::int16_t> outRight(monoLeft.size());
    for (std::size_t i = 0; i < monoLeft.size(); ++i) {
        outLeft[i] = out[2 * i];
        outRight[i] = out[2 * i + 1];
    }
    EXPECT_EQ(outLeft, monoLeft);
    EXPECT_LT(energy(outRight), energy(outLeft) / 1000.0);
}

TEST(OzAutoGainFilterTest, DenoiseOffDoesNotSuppressNoise)
{
    // Plain noise: denoise takes most of it away; with both switched off after the filter
    // started preprocessing, it keeps running (still one frame behind) and leaves the noise.
    const auto noise = noisyTone(kGainRate * 2, 100.0, 5, 6000.0);
    const auto denoised = process(noise, { kFrame * 2 });
    const auto plain = process(
        noise, { kFrame * 2 }, 1, true, [](OzAutoGainFilter& f) { f.setOptions(false, false, 20000); });

    const std::size_t lateStart = noise.size() * 3 / 4; // well after the switch
    const auto late = [&](const std::vector<std::int16_t>& v) {
        return energy(std::span(v).subspan(lateStart + kFrame, kGainRate / 4));
    };
    const double inputEnergy = energy(std::span(noise).subspan(lateStart, kGainRate / 4));
    EXPECT_LT(late(denoised), inputEnergy / 4);
    EXPECT_GT(late(plain), inputEnergy * 0.8);
    ASSERT_EQ(plain.size(), noise.size() + kFrame);
    EXPECT_TRUE(std::all_of(plain.begin(), plain.begin() + kFrame, [](std::int16_t s) { return s == 0; }));
}

TEST(OzAutoGainFilterTest, AcceptsOnly16BitPcmAt44100Hz)
{
    struct Case {
        MediaType type;
        bool accepted;
    };
    const Case cases[] = {
        { MediaType::pcm(44100, 1, 16), true },
        { MediaType::pcm(44100, 2, 16), true },
        { MediaType::pcm(22050, 1, 16), false },
        { MediaType::pcm(44100, 1, 8), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.describe());
        FilterHarness harness;
        EXPECT_EQ(succeeded(harness.attach(std::make_shared<OzAutoGainFilter>(), c.type)), c.accepted);
    }
}

} // namespace
