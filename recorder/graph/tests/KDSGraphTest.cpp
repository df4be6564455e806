/*
 * Runs the graph wrapper over test source and sink filters and checks its notifications, results
 * and teardown. Chain joins one source to one sink; ProbeGraph and RecordingErrors receive what
 * the graph reports on its event thread, store it under a mutex and wake the test thread. That
 * thread first waits for a number of entries and then reads a copy, so the checks need no sleeps.
 * The five-second limits only bound how long a missing notice or a stuck call is waited for.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "graph/KDSGraph.h"
#include "graph/KDSGraphEx.h"
#include "platform/media/FilterCatalog.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/CollectingRenderer.h"

using namespace zavrec;
using namespace zavrec::dshow;
using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;

namespace {

// The tests compare how many of these buffers arrive, not their content, so all are alike.
std::vector<std::vector<std::uint8_t>> buffers(std::size_t count)
{
    return std::vector<std::vector<std::uint8_t>>(count, std::vector<std::uint8_t>(100, 0x42));
}

// Records the notifications and the graph's state at the moment each one came.
class ProbeGraph : public KDSGraph {
public:
    explicit ProbeGraph(bool keepRunning = false) { setKeepRunning(keepRunning); }
    ~ProbeGraph() override { stopEventThread(); }

    struct Notice {
        std::string kind;
        HRESULT hr = S_OK;
        std::string description;
        FilterState stateThen = FilterState::Stopped;
        std::thread::id thread;
    };

    // count is the total since construction, not the number still to come: notices that arrived
    // before the call satisfy it at once, and a test expecting a second notice passes 2. False
    // means the timeout passed first.
    bool waitForNotices(std::size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, timeout, [&] { return fNotices.size() >= count; });
    }
    // A copy, so the caller can look through it while the event thread adds more.
    std::vector<Notice> notices()
    {
        std::lock_guard lock(fMutex);
        return fNotices;
    }

protected:
    void OnInternalError(HRESULT hr, const std::string& d) override { note("internal", hr, d); }
    void OnDsError(HRESULT hr, const std::string& d) override { note("error", hr, d); }
    void OnComplete() override { note("complete", S_OK, {}); }

private:
    void note(const char* kind, HRESULT hr, const std::string& d)
    {
        // The state is read first, on the thread that delivers the notice, so it shows whether the
        // graph was stopped before the notification and not what the test thread finds later.
        Notice n { kind, hr, d, graph().state(), std::this_thread::get_id() };
        {
            std::lock_guard lock(fMutex);
            fNotices.push_back(n);
        }
        fChanged.notify_all();
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<Notice> fNotices;
};

// source -> sink, no clock, through the wrapper.
template <class Graph> struct Chain {
    std::shared_ptr<BufferSource> source;
    std::shared_ptr<CollectingRenderer> sink = std::make_shared<CollectingRenderer>();

    Chain(Graph& g, std::size_t count = 5)
        : source(std::make_shared<BufferSource>(MediaType::pcm(8000, 1, 8), buffers(count)))
    {
        // Without a clock the sink does not hold samples back until their presentation time, so a
        // run ends as fast as the buffers pass through. The checks here are EXPECT because the
        // ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(g.graph().setClock(nullptr), S_OK);
        EXPECT_EQ(g.addFilter(source, "Source"), S_OK);
        EXPECT_EQ(g.addFilter(sink, "Sink"), S_OK);
        EXPECT_EQ(g.connectFilters(*source, *sink), S_OK);
    }
};

// Errors arrive on the graph's event thread, hence the same lock and wait as in ProbeGraph.
class RecordingErrors : public IGraphErrorCallback {
public:
    void onGraphError(HRESULT hr, const std::string& description) override
    {
        {
            std::lock_guard lock(fMutex);
            fErrors.emplace_back(hr, description);
        }
        fChanged.notify_all();
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, timeout, [&] { return fErrors.size() >= count; });
    }
    std::vector<std::pair<HRESULT, std::string>> errors()
    {
        std::lock_guard lock(fMutex);
        return fErrors;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::pair<HRESULT, std::string>> fErrors;
};

} // namespace

TEST(KDSGraph, CompletionStopsTheGraphUnlessItKeepsRunning)
{
    for (bool keepRunning : { false, true }) {
        SCOPED_TRACE(keepRunning ? "player" : "other graph");
        ProbeGraph g(keepRunning);
        Chain chain(g);
        ASSERT_EQ(g.run(), S_OK);
        ASSERT_TRUE(g.waitForNotices(1, 5s));
        const auto notices = g.notices();
        EXPECT_EQ(notices[0].kind, "complete");
        // Separates the two orders: a graph that does not keep running is already stopped when
        // OnComplete is called, while a player is still running and may decide there.
        EXPECT_EQ(notices[0].stateThen, keepRunning ? FilterState::Running : FilterState::Stopped);
        EXPECT_NE(notices[0].thread, std::this_thread::get_id()) << "notices come on the event thread";
        EXPECT_EQ(chain.sink->sampleCount(), 5u);
        EXPECT_EQ(g.isRunning(), keepRunning);
    }
}

TEST(KDSGraph, StreamingErrorStopsTheGraphWithoutCompletion)
{
    ProbeGraph g;
    Chain chain(g);
    const HRESULT failure = makeResult(0x80070070u);
    // Samples count from 0: sample 0 is taken and sample 1 fails, which gives the sink count of 1
    // checked at the end.
    chain.sink->failOnSample(1, failure);
    ASSERT_EQ(g.run(), S_OK);
    ASSERT_TRUE(g.waitForNotices(1, 5s));
    auto notices = g.notices();
    EXPECT_EQ(notices[0].kind, "error");
    EXPECT_EQ(notices[0].hr, failure);
    EXPECT_FALSE(notices[0].description.empty());

    // The stop follows the notice on the event thread; a later notice would be a completion.
    g.graph().events().post({ EC_WMT_EVENT, 0, 0 });
    // Events are handled in the order posted, so once this failing status shows up as the second
    // notice, the status 0 event before it has been handled without a notification.
    g.graph().events().post({ EC_WMT_EVENT, 0, VFW_E_WRONG_STATE });
    ASSERT_TRUE(g.waitForNotices(2, 5s));
    notices = g.notices();
    EXPECT_EQ(notices[1].kind, "error") << "a completion came after the error";
    EXPECT_EQ(notices[1].hr, VFW_E_WRONG_STATE) << "a writer notice with status 0 was reported";
    EXPECT_EQ(g.graph().state(), FilterState::Stopped);
    EXPECT_EQ(chain.sink->sampleCount(), 1u);
}

TEST(KDSGraphEx, ErrorsReachTheErrorCallback)
{
    RecordingErrors errors; // outlives the graph, as the recorder does
    KDSGraphEx g;
    EXPECT_EQ(g.setErrorCallback(nullptr), E_POINTER);
    ASSERT_EQ(g.setErrorCallback(&errors), S_OK);
    Chain chain(g);
    // Buffers 0 and 1 are delivered before the failure at 2, so the sink ends with two samples.
    chain.source->failAt(2, E_OUTOFMEMORY);
    ASSERT_EQ(g.run(), S_OK);
    ASSERT_TRUE(errors.waitFor(1, 5s));
    EXPECT_EQ(errors.errors()[0].first, E_OUTOFMEMORY);
    EXPECT_EQ(errors.errors()[0].second, describeResult(E_OUTOFMEMORY));
    EXPECT_EQ(chain.sink->sampleCount(), 2u);
}

TEST(KDSGraph, ClearWorksOnEmptyAndRunningGraphs)
{
    ProbeGraph g;
    EXPECT_EQ(g.clear(), S_OK);

    Chain chain(g, 50);
    // The sink keeps both buffers of this pool, so the source blocks asking for a third and never
    // gets through its 50.
    chain.source->setPool({ 2, 100 });
    chain.sink->setRetainSamples(true); // keeps the source busy: the graph stays running
    // A pool takes its shape when the pins connect: connect again for the small one.
    ASSERT_EQ(g.graph().disconnect(chain.source->output()), S_OK);
    ASSERT_EQ(g.connectFilters(*chain.source, *chain.sink), S_OK);
    ASSERT_EQ(g.run(), S_OK);
    // Makes sure the source is really waiting inside the pool, so that clear() has to release a
    // blocked streaming thread and not just an idle graph.
    ASSERT_TRUE(chain.source->output().pool()->waitForBlockedGetter(5s));
    ASSERT_TRUE(g.isRunning());

    EXPECT_EQ(g.clear(), S_OK);
    EXPECT_EQ(g.graph().state(), FilterState::Stopped);
    EXPECT_TRUE(g.graph().filters().empty());
    EXPECT_FALSE(chain.source->output().isConnected());
    EXPECT_EQ(chain.sink->stopStreamingCount(), 1);

    // The emptied graph is built again and works.
    Chain again(g);
    ASSERT_EQ(g.run(), S_OK);
    // Waiting for one notice is enough only because the cleared run left none: it was stopped
    // before its end, so the first entry belongs to this second run.
    ASSERT_TRUE(g.waitForNotices(1, 5s));
    EXPECT_EQ(g.notices()[0].kind, "complete");
}

TEST(KDSGraph, DestructionIsPromptWhileStreaming)
{
    auto g = std::make_unique<KDSGraphEx>();
    Chain chain(*g, 50);
    chain.sink->setRetainSamples(true);
    ASSERT_EQ(g->run(), S_OK);
    ASSERT_TRUE(chain.source->output().pool()->waitForBlockedGetter(5s));

    // Destroying the graph on another thread turns a destructor that hangs into a timeout reported
    // here. The chain holds its own references to the filters, so the source can still be asked
    // for its state afterwards.
    auto destroyed = std::async(std::launch::async, [&] { g.reset(); });
    ASSERT_EQ(destroyed.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(chain.source->state(), FilterState::Stopped);
}

TEST(KDSGraph, ResultsOfTheGraphAreReturnedUnchanged)
{
    // Refuses only the step to running: pause() still succeeds below, and run() must hand back
    // this very code, not a general failure.
    class FailingStart : public CollectingRenderer {
    protected:
        HRESULT onStartStreaming() override { return E_ACCESSDENIED; }
    };
    ProbeGraph g;
    g.graph().setClock(nullptr);
    auto source = std::make_shared<BufferSource>(MediaType::pcm(8000, 1, 8), buffers(1));
    auto sink = std::make_shared<FailingStart>();
    ASSERT_EQ(g.addFilter(source, "Source"), S_OK);
    ASSERT_EQ(g.addFilter(sink, "Sink"), S_OK);
    // Adding the same filter again is refused, and lastResult() has to keep failures as well as
    // successes.
    EXPECT_EQ(g.addFilter(sink, "Sink"), E_INVALIDARG);
    EXPECT_EQ(g.lastResult(), E_INVALIDARG);
    ASSERT_EQ(g.connectFilters(*source, *sink), S_OK);
    EXPECT_EQ(g.pause(), S_OK);
    EXPECT_EQ(g.run(), E_ACCESSDENIED);
    EXPECT_EQ(g.lastResult(), E_ACCESSDENIED);
    EXPECT_FALSE(g.isRunning());
}

TEST(KDSGraph, IsRunningCountsATransitionTowardsRunning)
{
    // Gives its true state but always reports the change as incomplete, so isRunning() has to go
    // by the state and not by the result code.
    class SlowToRun : public CollectingRenderer {
    public:
        HRESULT getState(std::chrono::milliseconds, FilterState& s) override
        {
            s = state();
            return VFW_S_STATE_INTERMEDIATE;
        }
    };
    ProbeGraph g(true); // its empty stream ends at once; the end must not stop it
    g.graph().setClock(nullptr);
    auto source = std::make_shared<BufferSource>(MediaType::pcm(8000, 1, 8));
    auto sink = std::make_shared<SlowToRun>();
    ASSERT_EQ(g.addFilter(source, "Source"), S_OK);
    ASSERT_EQ(g.addFilter(sink, "Sink"), S_OK);
    ASSERT_EQ(g.connectFilters(*source, *sink), S_OK);
    // The sink answers "intermediate" here too, but its state is Stopped, so an incomplete change
    // alone does not count as running.
    EXPECT_FALSE(g.isRunning());
    ASSERT_EQ(g.run(), S_OK);
    EXPECT_TRUE(g.isRunning());
}

TEST(KDSGraph, ConnectFiltersNeedsFreePins)
{
    ProbeGraph g;
    Chain chain(g);
    auto third = std::make_shared<CollectingRenderer>();
    ASSERT_EQ(g.addFilter(third, "Third"), S_OK);
    // The source's output is already taken by the chain's sink, so there is no free pin upstream
    // even though the third filter's input is free.
    EXPECT_EQ(g.connectFilters(*chain.source, *third), E_FAIL);
    EXPECT_FALSE(third->input().isConnected());

    Pin* pin = nullptr;
    EXPECT_EQ(findUnconnectedPin(*third, PinDirection::Input, pin), S_OK);
    EXPECT_EQ(pin, &third->input());
    // A renderer has no output pin at all, which gives the same E_FAIL as having only connected
    // ones.
    EXPECT_EQ(findUnconnectedPin(*third, PinDirection::Output, pin), E_FAIL);
}

TEST(FindCompressorByName, MatchesTheFriendlyNameExactly)
{
    // The catalog is one shared instance, so both entries are removed at the end to keep them out
    // of other tests. The checks between are EXPECT, which carry on after a failure and still
    // reach the removal.
    auto& catalog = FilterCatalog::instance();
    catalog.add(FilterCategory::AudioCompressor, "Microsoft ADPCM",
        [] { return std::make_shared<CollectingRenderer>(); });
    catalog.add(FilterCategory::AudioInput, "PCM", [] { return std::make_shared<CollectingRenderer>(); });

    EXPECT_NE(findCompressorByName("Microsoft ADPCM"), nullptr);
    EXPECT_EQ(findCompressorByName("microsoft adpcm"), nullptr);
    EXPECT_EQ(findCompressorByName("PCM"), nullptr) << "a capture device is no compressor";
    catalog.remove(FilterCategory::AudioCompressor, "Microsoft ADPCM");
    catalog.remove(FilterCategory::AudioInput, "PCM");
}
