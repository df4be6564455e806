/*
 * Streams whole graphs and checks what arrives, which events are posted and in what order filters
 * change state. TeeGraph sends one source through an inverting filter to two renderers; the
 * remaining tests build smaller graphs or use a FilterHarness. Streaming goes on apart from the
 * test's thread, so the tests wait on events, sample counts or a blocked pool before they compare
 * anything. Most waits have a limit of five seconds, which is reached only when something has gone
 * wrong.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/media/FilterGraph.h"
#include "platform/media/InfiniteTee.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "platform/media/testing/FilterHarness.h"
#include "platform/media/tests/TestFilters.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
using media_test::concat;
using media_test::InvertFilter;
using media_test::numberedBuffers;

namespace {

// source -> invert -> tee -> (left, right), no clock.
struct TeeGraph : ::testing::Test {
    FilterGraph graph;
    MediaType pcm = MediaType::pcm(22050, 1, 16);
    // At 22050 Hz, mono, 16 bits a second takes 44100 bytes, so each 441-byte buffer lasts 10 ms.
    std::vector<std::vector<std::uint8_t>> buffers = numberedBuffers(5, 441);
    std::shared_ptr<BufferSource> source = std::make_shared<BufferSource>(pcm, buffers);
    std::shared_ptr<InvertFilter> invert = std::make_shared<InvertFilter>();
    std::shared_ptr<InfiniteTee> tee = std::make_shared<InfiniteTee>();
    std::shared_ptr<CollectingRenderer> left = std::make_shared<CollectingRenderer>();
    std::shared_ptr<CollectingRenderer> right = std::make_shared<CollectingRenderer>();

    void SetUp() override
    {
        // Without a clock the renderers do not wait for start times, so a run takes no longer than
        // the work itself.
        ASSERT_EQ(graph.setClock(nullptr), S_OK);
        for (auto [f, name] : { std::pair<std::shared_ptr<BaseFilter>, const char*> { source, "Source" },
                 { invert, "Invert" }, { tee, "Tee" }, { left, "Left" }, { right, "Right" } })
            ASSERT_EQ(graph.addFilter(f, name), S_OK);
        ASSERT_EQ(graph.connectChain({ source.get(), invert.get(), tee.get(), left.get() }), S_OK);
        // Connecting `left` made the tee grow another free output, which this second chain takes;
        // it must therefore come after the first.
        ASSERT_EQ(graph.connectChain({ tee.get(), right.get() }), S_OK);
    }

    std::vector<MediaEvent> drain()
    {
        std::vector<MediaEvent> events;
        MediaEvent e;
        // A zero timeout makes the loop end as soon as the queue is empty, so this collects only
        // what has been posted so far.
        while (graph.events().get(e, 0ms) == S_OK)
            events.push_back(e);
        return events;
    }

    std::vector<std::uint8_t> inverted() const
    {
        auto all = concat(buffers);
        for (auto& b : all)
            b = static_cast<std::uint8_t>(~b);
        return all;
    }
};

} // namespace

TEST_F(TeeGraph, EveryBufferReachesBothRenderersAndTheGraphCompletesOnce)
{
    ASSERT_EQ(graph.run(), S_OK);
    MediaEvent e;
    ASSERT_EQ(graph.events().get(e, 5000ms), S_OK);
    EXPECT_EQ(e.code, EC_COMPLETE);

    for (const auto& r : { left, right }) {
        EXPECT_EQ(r->allBytes(), inverted());
        EXPECT_EQ(r->sampleCount(), buffers.size());
        EXPECT_EQ(r->endOfStreamCount(), 1);
    }
    // Both renderers have ended, so nothing can follow the one completion.
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(graph.stop(), S_OK);

    // A second run streams again and completes again.
    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_EQ(graph.events().get(e, 5000ms), S_OK);
    EXPECT_EQ(e.code, EC_COMPLETE);
    // The renderer keeps counting across runs: five samples from each of two runs make ten.
    EXPECT_EQ(left->sampleCount(), 2 * buffers.size());
}

TEST_F(TeeGraph, AFailureAbortsStreamingWithoutCompletion)
{
    const HRESULT failure = makeResult(0x80070070u); // disk full
    enum class Where { Source, Transform, Renderer };
    struct Case {
        Where where;
        std::size_t filledAfter; // buffers the source produced before it stopped
    } cases[] = { { Where::Source, 2 }, { Where::Transform, 3 }, { Where::Renderer, 3 } };

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.where));
        // On the first pass the graph is stopped already, and stopping it again must also succeed.
        ASSERT_EQ(graph.stop(), S_OK);
        // Events left from the previous case would otherwise be taken for this one's.
        drain();
        source->failAt(c.where == Where::Source ? 2 : SIZE_MAX, failure);
        // The filter never resets `seen` itself. Left at its old value, it would put the failure
        // at the wrong sample in the next case.
        invert->seen = 0;
        invert->failAt = c.where == Where::Transform ? 2 : SIZE_MAX;
        invert->failWith = failure;
        left->failOnSample(c.where == Where::Renderer ? 2 : SIZE_MAX, failure);
        // Both counts carry on from case to case, so each case is judged by the difference.
        const std::size_t leftBefore = left->sampleCount();
        const std::size_t filledBefore = source->filledCount();

        ASSERT_EQ(graph.run(), S_OK);
        MediaEvent e;
        ASSERT_EQ(graph.events().get(e, 5000ms), S_OK);
        EXPECT_EQ(e.code, EC_ERRORABORT);
        EXPECT_EQ(e.param1, failure);
        // The counts are read only after the stop, when the source is no longer producing.
        ASSERT_EQ(graph.stop(), S_OK);

        EXPECT_EQ(source->filledCount() - filledBefore, c.filledAfter)
            << "the source went on after the failure";
        // Wherever the failure arises, `left` accepts just the two samples before it.
        EXPECT_EQ(left->sampleCount() - leftBefore, 2u);
        for (const MediaEvent& later : drain())
            EXPECT_NE(later.code, EC_COMPLETE);
    }
}

namespace {

// Remembers what state the filter upstream of it was in when streaming started and stopped.
class UpstreamWatcher : public CollectingRenderer {
public:
    // Not owned and not checked for null: it must be set before the graph runs and stay valid
    // until it has stopped.
    BaseFilter* upstream = nullptr;
    std::vector<FilterState> seenAtStart;
    std::vector<FilterState> seenAtStop;

protected:
    HRESULT onStartStreaming() override
    {
        // Recorded before the base class is called, so the state is the one found at the moment of
        // the change.
        seenAtStart.push_back(upstream->state());
        return CollectingRenderer::onStartStreaming();
    }
    HRESULT onStopStreaming() override
    {
        seenAtStop.push_back(upstream->state());
        return CollectingRenderer::onStopStreaming();
    }
};

} // namespace

TEST(GraphState, ChangesReachRenderersBeforeTheirSources)
{
    FilterGraph graph;
    graph.setClock(nullptr);
    auto source = std::make_shared<BufferSource>(MediaType::pcm(8000, 1, 8));
    auto watcher = std::make_shared<UpstreamWatcher>();
    watcher->upstream = source.get();
    // Added source first, so the order cannot come from the order of adding.
    ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
    ASSERT_EQ(graph.addFilter(watcher, "Watcher"), S_OK);
    ASSERT_EQ(graph.connectChain({ source.get(), watcher.get() }), S_OK);

    ASSERT_EQ(graph.run(), S_OK);
    ASSERT_EQ(graph.stop(), S_OK);
    // A run from the stopped state takes the filters through Paused first. The source is still
    // Paused when the renderer starts and still Running when it stops, so both changes go from
    // downstream to upstream.
    EXPECT_EQ(watcher->seenAtStart, std::vector { FilterState::Paused })
        << "the source ran before its renderer";
    EXPECT_EQ(watcher->seenAtStop, std::vector { FilterState::Running })
        << "the source stopped before its renderer";
}

TEST(GraphState, StopEndsASourceThatWaitsForBuffers)
{
    FilterGraph graph;
    graph.setClock(nullptr);
    auto source = std::make_shared<BufferSource>(MediaType::pcm(8000, 1, 8), numberedBuffers(50, 100));
    // Two buffers of 100 bytes, each just large enough for one of the source's 50.
    source->setPool({ 2, 100 });
    auto sink = std::make_shared<CollectingRenderer>();
    // Retained samples are not given back, which empties the pool after two deliveries.
    sink->setRetainSamples(true);
    ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
    ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
    ASSERT_EQ(graph.connectChain({ source.get(), sink.get() }), S_OK);
    ASSERT_EQ(graph.run(), S_OK);

    // The renderer keeps both buffers, so the source's thread blocks in the pool...
    ASSERT_TRUE(source->output().pool()->waitForBlockedGetter(5s));
    EXPECT_EQ(source->filledCount(), 2u);
    EXPECT_EQ(sink->sampleCount(), 2u);

    // ...and a stop must still end it promptly.
    auto stopped = std::async(std::launch::async, [&] { return graph.stop(); });
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(stopped.get(), S_OK);
    EXPECT_EQ(graph.state(), FilterState::Stopped);
}

TEST(GraphState, BackPressureHoldsTheSourceToItsRenderer)
{
    FilterGraph graph;
    graph.setClock(nullptr);
    const auto buffers = numberedBuffers(6, 100);
    auto source = std::make_shared<BufferSource>(MediaType::pcm(8000, 1, 8), buffers);
    source->setPool({ 2, 100 });
    auto sink = std::make_shared<CollectingRenderer>();
    sink->setRetainSamples(true);
    ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
    ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
    ASSERT_EQ(graph.connectChain({ source.get(), sink.get() }), S_OK);
    ASSERT_EQ(graph.run(), S_OK);

    // Each round covers one pool's worth: `held` is 2, 4 and then 6. Once the last buffer is out
    // the source may have no reason to block, so an ended stream is accepted as well.
    for (std::size_t held = 2; held <= buffers.size(); held += 2) {
        ASSERT_TRUE(source->output().pool()->waitForBlockedGetter(5s) || sink->waitForEndOfStream(0ms));
        ASSERT_TRUE(sink->waitForSamples(held, 5s));
        EXPECT_LE(source->filledCount(), held) << "filled more than the pool holds";
        // Giving both buffers back is what lets the source fill the next two.
        sink->releaseRetained();
    }
    MediaEvent e;
    ASSERT_EQ(graph.events().get(e, 5000ms), S_OK);
    EXPECT_EQ(e.code, EC_COMPLETE);
    EXPECT_EQ(sink->allBytes(), concat(buffers));
}

// A filter that aborted the stream ends it: the end of stream that reaches the renderer after
// the abort is no completion, and the owner hears only of the failure.
TEST(GraphCompletion, NoCompletionAfterAnAbort)
{
    const HRESULT failure = makeResult(0x80070070u);
    for (const bool abort : { false, true }) {
        SCOPED_TRACE(abort ? "aborted" : "not aborted");
        media_testing::FilterHarness h;
        auto invert = std::make_shared<InvertFilter>();
        ASSERT_EQ(h.attach(invert, MediaType::pcm(22050, 1, 16)), S_OK);
        ASSERT_EQ(h.run(), S_OK);
        ASSERT_EQ(h.push(std::vector<std::uint8_t>(441, 1)), S_OK);
        // The event is raised directly, with no sample failing, so the stream itself is still
        // intact when its end is sent.
        if (abort)
            invert->notifyEvent(EC_ERRORABORT, failure);
        ASSERT_EQ(h.endOfStream(), S_OK);
        ASSERT_EQ(h.output().endOfStreamCount(), 1) << "the end of stream did reach the renderer";
        std::vector<long> codes;
        for (const MediaEvent& e : h.takeEvents())
            codes.push_back(e.code);
        // The whole list is compared, so an extra event of either kind would fail the test too.
        EXPECT_EQ(codes, abort ? std::vector<long> { EC_ERRORABORT } : std::vector<long> { EC_COMPLETE });
        ASSERT_EQ(h.stop(), S_OK);
    }
}
