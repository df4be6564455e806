/*
 * Plays a generated tone file with one cut through the player into a real sound server, while a
 * second graph records that server's monitor, and checks which tones were heard. The recording
 * graph has to be running and delivering before the player starts, or the beginning of the
 * playback would be missed. The player reports its end through a completion object that the test
 * blocks on. The recording is then measured in tenths of a second for both frequencies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "platform/media/FilterGraph.h"
#include "platform/media/pulse/PulseCaptureFilter.h"
#include "platform/media/pulse/tests/PulseTestSupport.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "playback/OzPlayerEx.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace media;
using namespace std::chrono_literals;
using zavrec::KSegmentList;
using zavrec::dshow::OzPlayerEx;

namespace {

// Frequencies no other test on the shared sink plays.
constexpr double kKeptHz = 777.0;
constexpr double kCutHz = 1777.0;
constexpr std::uint32_t kRate = 22050;
constexpr double kAmplitude = 10000.0;

// Turns the player's callback into something the test can block on. The count sits under the mutex
// because the callback may come from another thread than the one that waits.
class Completions : public zavrec::IGraphCompletedEvent {
public:
    void onGraphCompleted(std::uint8_t) override
    {
        std::lock_guard lock(fMutex);
        ++fCount;
        fChanged.notify_all();
    }
    bool wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(fMutex);
        // The predicate looks at the count, so a completion that came before the wait is not lost.
        // The count is never reset, so one object serves one playback.
        return fChanged.wait_for(lock, timeout, [&] { return fCount > 0; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fCount = 0;
};

} // namespace

// The main player renders a WAV file into the sound server's default sink (the private
// server's null sink): what the sink's monitor hears is the kept tone, never the cut one.
TEST(PlayerPulse, PlaysAWavWithoutItsCutIntoTheSoundServer)
{
    SKIP_WITHOUT_PULSE_SERVER();
    std::vector<std::int16_t> pcm;
    // Three half seconds: kept, cut, kept. The cut tone has its own frequency, so any leak shows
    // up apart from the kept one.
    for (double hz : { kKeptHz, kCutHz, kKeptHz }) {
        const auto part = pulse_test::fadedTone(hz, kRate, 0.5, kAmplitude);
        pcm.insert(pcm.end(), part.begin(), part.end());
    }
    const auto file = testing_support::TestEnvironment::makeScratchDir("pulse") / "tones.wav";
    testing_support::writePcmWav(file, kRate, 1, pcm);

    FilterGraph record;
    auto monitor = std::make_shared<PulseCaptureFilter>("spk.monitor");
    auto collector = std::make_shared<media_testing::CollectingRenderer>();
    collector->setFollowsClock(false);
    ASSERT_EQ(record.addFilter(monitor, "Monitor"), S_OK);
    ASSERT_EQ(record.addFilter(collector, "Collector"), S_OK);
    const MediaType type = MediaType::pcm(kRate, 1, 16);
    ASSERT_EQ(record.connect(monitor->output(), collector->input(), &type), S_OK);
    ASSERT_EQ(record.run(), S_OK);
    ASSERT_TRUE(collector->waitForSamples(1, 5s)) << "the monitor delivers nothing";

    KSegmentList cuts;
    // UNITS is one second in 100 ns steps, so this cuts [0.5 s, 1 s), exactly the middle tone.
    cuts.add(UNITS / 2, UNITS);
    // Declared before the player, like the cuts, so that both outlive it: the player is given
    // their addresses.
    Completions completions;
    OzPlayerEx player(OzPlayerEx::kMainPlayer, &completions);
    player.setSegments(&cuts);
    ASSERT_EQ(player.initPlayback(file, true), S_OK);
    ASSERT_TRUE(completions.wait(15s)) << "the playback did not complete";
    EXPECT_TRUE(player.graph().filters().empty());
    // The monitor lags the sink a little.
    EXPECT_TRUE(collector->waitForSamples(collector->sampleCount() + 3, 5s));
    record.stop();

    const auto heard = pulse_test::toSamples(collector->allBytes());
    int keptTenths = 0;
    double loudestCut = 0;
    // Each window is kRate / 10 = 2205 samples; an incomplete one at the end is left out.
    for (std::size_t at = 0; at + kRate / 10 <= heard.size(); at += kRate / 10) {
        if (pulse_test::toneAmplitude(heard, kKeptHz, kRate, at, at + kRate / 10) > kAmplitude / 2)
            ++keptTenths;
        loudestCut
            = std::max(loudestCut, pulse_test::toneAmplitude(heard, kCutHz, kRate, at, at + kRate / 10));
    }
    // Two kept halves make ten tenths. The windows are not aligned with the playback, so its edges
    // may share a window with silence or touch an eleventh; hence 8 to 11.
    EXPECT_GE(keptTenths, 8) << "the kept second was not heard whole";
    EXPECT_LE(keptTenths, 11);
    EXPECT_LT(loudestCut, kAmplitude / 10) << "the cut part was played";
}
