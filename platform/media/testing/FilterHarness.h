#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/media/FilterGraph.h"
#include "platform/media/ManualClock.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "platform/media/testing/PushSource.h"

namespace media_testing {

using namespace media;

enum class HarnessClock { None, Manual };

// Puts one filter under test in a graph of its own, between a PushSource and a
// CollectingRenderer:  push -> [filter] -> collect.  The test pushes samples on its own thread
// (the filter's output arrives before push returns, unless the filter queues), reads what came
// out, and with a manual clock moves the time for filters that pace themselves by it. The
// collector renders at once; only the filter under test sees the clock.
class FilterHarness {
public:
    explicit FilterHarness(HarnessClock clock = HarnessClock::None);
    ~FilterHarness();

    // Connects push -> filter's first input, and filter's first output -> collector when the
    // filter has one, offering `type`.
    HRESULT attach(std::shared_ptr<BaseFilter> filter, const MediaType& type, PoolProperties pool = { 4, 0 });

    HRESULT run();
    HRESULT pause();
    HRESULT stop();

    // Sends bytes as one sample. Without times the harness continues the timeline of the
    // previous pushes by the type's byte rate. VFW_E_WRONG_STATE unless running: a paused
    // chain would hold the test's own thread.
    HRESULT push(std::span<const std::uint8_t> bytes);
    HRESULT push(std::span<const std::uint8_t> bytes, REFERENCE_TIME start, REFERENCE_TIME stop);
    HRESULT pushPcm16(std::span<const std::int16_t> samples);
    HRESULT endOfStream();

    void advanceClock(REFERENCE_TIME delta);
    ManualClock* clock() { return fClock.get(); }

    FilterGraph& graph() { return fGraph; }
    PushSource& source() { return *fSource; }
    CollectingRenderer& output() { return *fCollector; }
    BaseFilter* filter() { return fFilter.get(); }

    // The events posted so far, without waiting; and a bounded wait for one code.
    std::vector<MediaEvent> takeEvents();
    bool waitForEvent(long code, std::chrono::milliseconds timeout, MediaEvent* event = nullptr);

private:
    FilterGraph fGraph;
    std::shared_ptr<ManualClock> fClock;
    std::shared_ptr<PushSource> fSource;
    std::shared_ptr<CollectingRenderer> fCollector;
    std::shared_ptr<BaseFilter> fFilter;
    MediaType fType;
    REFERENCE_TIME fNextTime = 0;
};

} // namespace media_testing
