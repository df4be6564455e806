#include <gtest/gtest.h>

#include <algorithm>

#include "platform/media/FilterGraph.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/pulse/PulseCaptureFilter.h"
#include "platform/media/pulse/PulseRenderer.h"
#include "platform/media/pulse/tests/PulseTestSupport.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "testing/RiffBuilder.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
namespace ts = testing_support;

namespace {

// Each test plays its own frequency, none of them common, so what other tests play on the
// shared sink at the same time does not count as ours.
constexpr double kCompletionToneHz = 1234.0;
constexpr std::uint32_t kRate = 22050;
constexpr double kAmplitude = 10000.0;

// The first event of `code` within the limit; false when it did not come or the stream was
// aborted first.
bool waitForEvent(FilterGraph& graph, long code, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        MediaEvent e;
        if (left.count() <= 0 || graph.events().get(e, left) != S_OK)
            return false;
        if (e.code == code)
            return true;
        if (e.code == EC_ERRORABORT)
            return false;
    }
}

struct PlaybackResult {
    bool completed = false;
    REFERENCE_TIME positionAtCompletion = -1;
    std::vector<std::int16_t> heard; // the sink's monitor, 22050 Hz mono
};

// Plays a tone of `seconds` on the null sink "spk" at `volume` and records the sink's monitor
// meanwhile, from before the tone starts until a while after playback completed. The volume is
// set before the stream exists, or on the open stream while the graph is paused.
PlaybackResult playAndListen(double frequency, double seconds, long volume, bool setWhilePaused = false)
{
    PlaybackResult result;
    FilterGraph record;
    auto monitor = std::make_shared<PulseCaptureFilter>("spk.monitor");
    auto collector = std::make_shared<CollectingRenderer>();
    collector->setFollowsClock(false);
    record.addFilter(monitor, "Monitor");
    record.addFilter(collector, "Collector");
    const MediaType type = MediaType::pcm(kRate, 1, 16);
    EXPECT_EQ(record.connect(monitor->output(), collector->input(), &type), S_OK);

    const auto bytes = ts::pcmBytes(pulse_test::fadedTone(frequency, kRate, seconds, kAmplitude));
    std::vector<std::vector<std::uint8_t>> chunks;
    for (std::size_t at = 0; at < bytes.size(); at += kRate / 10 * 2)
        chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kRate / 10 * 2)));
    FilterGraph play;
    auto source = std::make_shared<BufferSource>(type, chunks);
    auto renderer = std::make_shared<PulseRenderer>("spk");
    play.addFilter(source, "Source");
    play.addFilter(renderer, "Renderer");
    EXPECT_EQ(play.connect(source->output(), renderer->input()), S_OK);
    if (!setWhilePaused) {
        EXPECT_EQ(renderer->putVolume(volume), S_OK);
    }

    EXPECT_EQ(record.run(), S_OK);
    EXPECT_TRUE(collector->waitForSamples(1, 5s)) << "the monitor delivers nothing";
    if (setWhilePaused) {
        EXPECT_EQ(play.pause(), S_OK);
        EXPECT_EQ(renderer->putVolume(volume), S_OK);
    }
    EXPECT_EQ(play.run(), S_OK);
    result.completed = waitForEvent(play, EC_COMPLETE, 15s);
    renderer->getPosition(result.positionAtCompletion);
    // The monitor lags the sink a little: listen on for another three tenths of a second.
    EXPECT_TRUE(collector->waitForSamples(collector->sampleCount() + 3, 5s));
    play.stop();
    record.stop();
    result.heard = pulse_test::toSamples(collector->allBytes());
    return result;
}

// The tone's amplitude in each tenth of a second of what was heard.
std::vector<double> amplitudeByTenth(const std::vector<std::int16_t>& heard, double frequency)
{
    std::vector<double> out;
    for (std::size_t at = 0; at + kRate / 10 <= heard.size(); at += kRate / 10)
        out.push_back(pulse_test::toneAmplitude(heard, frequency, kRate, at, at + kRate / 10));
    return out;
}

} // namespace

TEST(PulseRenderer, PlaysTheWholeToneAndCompletesAfterItWasHeard)
{
    SKIP_WITHOUT_PULSE_SERVER();
    const PlaybackResult r = playAndListen(kCompletionToneHz, 0.6, VOLUME_FULL);
    ASSERT_TRUE(r.completed) << "EC_COMPLETE did not arrive";
    // Completion comes after the drain, so the position is the end of the stream.
    EXPECT_EQ(r.positionAtCompletion, 6 * UNITS / 10);

    const auto tenths = amplitudeByTenth(r.heard, kCompletionToneHz);
    const auto loud
        = std::count_if(tenths.begin(), tenths.end(), [](double a) { return a > kAmplitude / 2; });
    // Six tenths of tone land in five to seven windows, depending on where they fall.
    EXPECT_GE(loud, 5) << "the tone was cut short";
    EXPECT_LE(loud, 7);
    EXPECT_NEAR(*std::max_element(tenths.begin(), tenths.end()), kAmplitude, kAmplitude * 0.15);
}

struct VolumeCase {
    long volume;
    bool setWhilePaused;
    double gain;
    double frequency;
};

class PulseRendererVolume : public ::testing::TestWithParam<VolumeCase> { };

TEST_P(PulseRendererVolume, VolumeIsAGainInHundredthsOfADecibel)
{
    SKIP_WITHOUT_PULSE_SERVER();
    const VolumeCase c = GetParam();
    const PlaybackResult r = playAndListen(c.frequency, 0.4, c.volume, c.setWhilePaused);
    ASSERT_TRUE(r.completed);
    const auto tenths = amplitudeByTenth(r.heard, c.frequency);
    ASSERT_FALSE(tenths.empty());
    const double peak = *std::max_element(tenths.begin(), tenths.end());
    std::string byTenth;
    for (double a : tenths)
        byTenth += std::to_string(static_cast<int>(a)) + " ";
    // The slack of 1.5 % of full scale covers the clicks of other tests' streams starting and
    // stopping on the shared sink; silence still stays far below the quietest level here.
    EXPECT_NEAR(peak, kAmplitude * c.gain, kAmplitude * c.gain * 0.15 + 150.0) << "by tenth: " << byTenth;
}

INSTANTIATE_TEST_SUITE_P(Volumes, PulseRendererVolume,
    ::testing::Values(VolumeCase { -600, false, 0.5012, 1567.0 }, VolumeCase { -2000, false, 0.1, 1789.0 },
        VolumeCase { -2000, true, 0.1, 2011.0 }, VolumeCase { VOLUME_SILENT, true, 0.0, 2333.0 }),
    [](const ::testing::TestParamInfo<VolumeCase>& info) {
        return "minus" + std::to_string(-info.param.volume)
            + (info.param.setWhilePaused ? "_whilePaused" : "");
    });
