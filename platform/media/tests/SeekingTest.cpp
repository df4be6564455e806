/*
 * Checks seeking through the graph, both before a run and in the middle of one, and the refusal of
 * bad positions. Since each buffer carries its own byte value, the first byte of a sample tells
 * which part of the source it came from. Sample times restart at zero after a seek, while the
 * graph's position is still counted from the beginning of the source.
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

// Ten buffers of 100 ms, buffer i filled with the byte i + 1.
constexpr REFERENCE_TIME kTenthSecond = 100 * MILLISECONDS;

struct SeekGraph : ::testing::Test {
    FilterGraph graph;
    std::shared_ptr<BufferSource> source
        = std::make_shared<BufferSource>(MediaType::pcm(22050, 1, 16), numberedBuffers(10, 4410));
    std::shared_ptr<CollectingRenderer> sink = std::make_shared<CollectingRenderer>();

    // Not done in SetUp because each test picks its own clock, or none; it has to be called before
    // anything else is asked of `graph`.
    void build(std::shared_ptr<ReferenceClock> clock)
    {
        ASSERT_EQ(graph.setClock(std::move(clock)), S_OK);
        ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
        ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
        ASSERT_EQ(graph.connectChain({ source.get(), sink.get() }), S_OK);
    }
};

} // namespace

TEST_F(SeekGraph, SeekBeforeRunStartsThereAndPositionsFollow)
{
    build(nullptr);
    REFERENCE_TIME duration = 0;
    ASSERT_EQ(graph.getDuration(duration), S_OK);
    EXPECT_EQ(duration, 10 * kTenthSecond);

    // 500 ms skips buffers 0 to 4, so five remain and the first of them is filled with 6.
    REFERENCE_TIME start = 5 * kTenthSecond;
    ASSERT_EQ(
        graph.setPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_EQ(graph.run(), S_OK);
    MediaEvent e;
    ASSERT_EQ(graph.events().get(e, 5000ms), S_OK);
    EXPECT_EQ(e.code, EC_COMPLETE);

    const auto samples = sink->samples();
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples.front().bytes.front(), 6) << "did not start at the sixth buffer";
    EXPECT_EQ(samples.front().start, 0) << "times are relative to the new start";
    REFERENCE_TIME position = 0;
    ASSERT_EQ(graph.getCurrentPosition(position), S_OK);
    // The run went through to the end, so the position is the full 1000 ms and not the 500 ms that
    // were played.
    EXPECT_EQ(position, duration);
}

TEST_F(SeekGraph, SeekWhileRunningFlushesAndRestartsAtTheNewPosition)
{
    auto clock = std::make_shared<ManualClock>();
    build(clock);
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_TRUE(sink->waitForSamples(1, 5s));
    ASSERT_TRUE(clock->waitForWaiters(1, 5s)); // the second buffer waits for 100 ms

    // 700 ms is the start of buffer 7, which is filled with 8.
    REFERENCE_TIME target = 7 * kTenthSecond;
    ASSERT_EQ(
        graph.setPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    // The clock has not moved, so the old second buffer cannot become due; a second sample can
    // only come from the new position, where it is due at once.
    ASSERT_TRUE(sink->waitForSamples(2, 5s));
    const auto samples = sink->samples();
    EXPECT_EQ(samples[1].bytes.front(), 8) << "a sample of the old position came through";
    EXPECT_EQ(samples[1].start, 0);
    REFERENCE_TIME position = 0;
    ASSERT_EQ(graph.getCurrentPosition(position), S_OK);
    // With the clock standing still, no stream time has been added to the target.
    EXPECT_EQ(position, target);
    ASSERT_EQ(graph.stop(), S_OK);
}

TEST_F(SeekGraph, BadPositionsAreRefused)
{
    build(nullptr);
    REFERENCE_TIME start = 5 * kTenthSecond;
    REFERENCE_TIME stop = 2 * kTenthSecond;
    // The stop at 200 ms would lie before the start at 500 ms.
    EXPECT_EQ(
        graph.setPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
        E_INVALIDARG);
    // A null pointer is accepted only together with AM_SEEKING_NoPositioning, as for the stop
    // position here.
    EXPECT_EQ(graph.setPositions(nullptr, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
        E_POINTER);

    // A graph without filters has nothing that could carry out a seek.
    FilterGraph empty;
    EXPECT_EQ(empty.setPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
        E_NOTIMPL);
}
