/*
 * Checks when a renderer shows its samples, when it starts and stops streaming, and how it guards
 * its volume. The PacedGraph tests use a ManualClock that moves only when the test advances it, so
 * timing is exact and nothing depends on real time. The pattern there is to wait until the
 * renderer is blocked on the clock, advance it, and then wait for the sample that has become due.
 * The other tests need no clock.
 */
#include <gtest/gtest.h>

#include "platform/media/FilterGraph.h"
#include "platform/media/ManualClock.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "platform/media/tests/TestFilters.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
using media_test::numberedBuffers;

namespace {

// 22050 Hz mono 16-bit: 4410 bytes are 100 ms.
constexpr std::size_t kTenthOfASecond = 4410;
// The same 100 ms as a REFERENCE_TIME; the three buffers start at 0, 1 and 2 times this value, and
// the last one stops at 3.
constexpr REFERENCE_TIME kTenth = 100 * MILLISECONDS;

struct PacedGraph : ::testing::Test {
    FilterGraph graph;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<BufferSource> source
        = std::make_shared<BufferSource>(MediaType::pcm(22050, 1, 16), numberedBuffers(3, kTenthOfASecond));
    std::shared_ptr<CollectingRenderer> sink = std::make_shared<CollectingRenderer>();

    void SetUp() override
    {
        ASSERT_EQ(graph.setClock(clock), S_OK);
        ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
        ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
        ASSERT_EQ(graph.connectChain({ source.get(), sink.get() }), S_OK);
    }
};

} // namespace

TEST_F(PacedGraph, SampleWaitsForItsStartTime)
{
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(sink->waitForSamples(1, 5s)); // starts at stream time 0
    ASSERT_TRUE(clock->waitForWaiters(1, 5s)); // the second waits for 100 ms
    // One unit short of the second sample's start, so the renderer has to go on waiting.
    clock->advance(kTenth - 1);
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(sink->sampleCount(), 1u) << "rendered before its time";
    // The missing unit brings stream time to exactly 100 ms.
    clock->advance(1);
    ASSERT_TRUE(sink->waitForSamples(2, 5s));
    clock->advance(kTenth);
    ASSERT_TRUE(sink->waitForSamples(3, 5s));

    // End of stream is held until the last sample's stop time too.
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(sink->endOfStreamCount(), 0);
    clock->advance(kTenth);
    MediaEvent e;
    ASSERT_EQ(graph.events().get(e, 5000ms), S_OK);
    EXPECT_EQ(e.code, EC_COMPLETE);

    const auto samples = sink->samples();
    ASSERT_EQ(samples.size(), 3u);
    for (const CollectedSample& s : samples)
        EXPECT_EQ(s.renderedAt, s.start) << "each sample renders exactly at its start time";
}

TEST_F(PacedGraph, PausedTimeDoesNotCountAsStreamTime)
{
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(sink->waitForSamples(1, 5s));
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    clock->advance(kTenth / 2);
    ASSERT_EQ(graph.pause(), S_OK);
    // The pause lasts ten times as long as a buffer, so the second sample would be long overdue if
    // this time counted.
    clock->advance(10 * kTenth); // a long pause
    EXPECT_EQ(sink->sampleCount(), 1u) << "a paused renderer rendered";
    ASSERT_EQ(graph.run(), S_OK);
    // The renderer must be waiting again before the clock moves on.
    ASSERT_TRUE(clock->waitForWaiters(1, 5s));
    EXPECT_EQ(sink->sampleCount(), 1u);
    clock->advance(kTenth / 2);
    ASSERT_TRUE(sink->waitForSamples(2, 5s));
    // This is clock time: 50 ms of running, 1000 ms of pause and another 50 ms make 1100 ms, while
    // stream time is only 100 ms.
    EXPECT_EQ(sink->samples()[1].renderedAt, 11 * kTenth);
    ASSERT_EQ(graph.stop(), S_OK);
}

// The logs show that pausing ends streaming: in "RPRS" the first "stop" comes from P, since a
// second "start" follows it. A stop from the paused state adds nothing, nor does running twice.
TEST(RendererStreaming, StartAndStopStreamingFollowRun)
{
    struct Case {
        const char* steps; // S stop, P pause, R run
        std::vector<std::string> log;
    } cases[] = {
        { "PS", {} },
        { "RS", { "start", "stop" } },
        { "RPS", { "start", "stop" } },
        { "RPRS", { "start", "stop", "start", "stop" } },
        { "RR", { "start" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        FilterGraph graph;
        graph.setClock(nullptr);
        auto source = std::make_shared<BufferSource>(MediaType::pcm(8000, 1, 8));
        auto sink = std::make_shared<CollectingRenderer>();
        ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
        ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
        ASSERT_EQ(graph.connectChain({ source.get(), sink.get() }), S_OK);
        for (const char* step = c.steps; *step; ++step) {
            const HRESULT hr = *step == 'S' ? graph.stop() : *step == 'P' ? graph.pause() : graph.run();
            ASSERT_EQ(hr, S_OK);
        }
        auto log = sink->callLog();
        // The source has no buffers, so its end of stream can arrive at any point between the
        // steps; dropping it leaves an order that can be compared.
        std::erase(log, "eos");
        EXPECT_EQ(log, c.log);
    }
}

TEST(RendererVolume, KeepsTheVolumeWithinItsRange)
{
    CollectingRenderer r;
    BasicAudio* audio = r.basicAudio();
    ASSERT_NE(audio, nullptr);
    // 1 is not a valid volume, so reading back VOLUME_FULL shows that the call wrote its result.
    long v = 1;
    EXPECT_EQ(audio->getVolume(v), S_OK);
    EXPECT_EQ(v, VOLUME_FULL);
    EXPECT_EQ(audio->putVolume(VOLUME_SILENT), S_OK);
    EXPECT_EQ(audio->putVolume(1), E_INVALIDARG);
    EXPECT_EQ(audio->putVolume(-10001), E_INVALIDARG);
    // The two refused values must leave the last accepted volume in place.
    audio->getVolume(v);
    EXPECT_EQ(v, VOLUME_SILENT);
}
