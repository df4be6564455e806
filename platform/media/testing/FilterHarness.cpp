/*
 * Builds a source, filter and collector chain and drives it from the test. attach must come first,
 * since it creates the source, then run, then the pushes. Untimed pushes go through the timed
 * overload, which moves fNextTime on, so both kinds share one timeline. Events are taken off the
 * graph's queue when read, whether by takeEvents or waitForEvent.
 */
#include "platform/media/testing/FilterHarness.h"

#include "platform/media/InputPin.h"
#include "platform/media/OutputPin.h"

namespace media_testing {

FilterHarness::FilterHarness(HarnessClock clock)
    : fCollector(std::make_shared<CollectingRenderer>())
{
    if (clock == HarnessClock::Manual)
        fClock = std::make_shared<ManualClock>();
    // Without a manual clock fClock is null, and the graph is explicitly given that null.
    fGraph.setClock(fClock);
    fCollector->setFollowsClock(false);
}

FilterHarness::~FilterHarness()
{
    // Streaming ends while the members still hold the source, the collector and the filter.
    fGraph.stop();
}

HRESULT FilterHarness::attach(std::shared_ptr<BaseFilter> filter, const MediaType& type, PoolProperties pool)
{
    if (!filter)
        return E_POINTER;
    fType = type;
    fFilter = std::move(filter);
    fSource = std::make_shared<PushSource>(type, pool);
    HRESULT hr = fGraph.addFilter(fSource, "Harness source");
    if (succeeded(hr))
        hr = fGraph.addFilter(fFilter, "Under test");
    if (succeeded(hr))
        hr = fGraph.addFilter(fCollector, "Harness collector");
    if (failed(hr))
        return hr;
    InputPin* in = fFilter->inputPin();
    if (!in)
        return VFW_E_NOT_FOUND;
    hr = fGraph.connect(fSource->output(), *in, &type);
    if (failed(hr))
        return hr;
    // A filter without an output pin ends the chain itself; hr then still holds the result of the
    // input connection.
    if (OutputPin* out = fFilter->outputPin())
        hr = fGraph.connect(*out, fCollector->input());
    return hr;
}

HRESULT FilterHarness::run()
{
    return fGraph.run();
}

HRESULT FilterHarness::pause()
{
    return fGraph.pause();
}

HRESULT FilterHarness::stop()
{
    // The next run starts its timeline at zero again.
    fNextTime = 0;
    return fGraph.stop();
}

HRESULT FilterHarness::push(std::span<const std::uint8_t> bytes)
{
    const std::uint32_t rate = fType.format ? fType.format->avgBytesPerSec : 0;
    // At 44100 bytes per second, 4410 bytes last 0.1 s: the first push gets 0 to 0.1 s, the next
    // 0.1 to 0.2 s.
    const REFERENCE_TIME duration = bytesToTime(static_cast<std::int64_t>(bytes.size()), rate);
    return push(bytes, fNextTime, fNextTime + duration);
}

HRESULT FilterHarness::push(std::span<const std::uint8_t> bytes, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    if (!fSource)
        return VFW_E_NOT_CONNECTED;
    if (fGraph.state() != FilterState::Running)
        return VFW_E_WRONG_STATE;
    // Moves on even when the push below fails, so a refused sample leaves a gap in the timeline.
    fNextTime = stop;
    return fSource->push(bytes, start, stop);
}

HRESULT FilterHarness::pushPcm16(std::span<const std::int16_t> samples)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        // Low byte first: -2 is 0xFFFE and becomes FE, FF. The unsigned cast keeps the sign out of
        // the shift.
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(s) >> 8) & 0xFF));
    }
    return push(bytes);
}

HRESULT FilterHarness::endOfStream()
{
    if (!fSource)
        return VFW_E_NOT_CONNECTED;
    return fSource->pushEndOfStream();
}

void FilterHarness::advanceClock(REFERENCE_TIME delta)
{
    if (fClock)
        fClock->advance(delta);
}

std::vector<MediaEvent> FilterHarness::takeEvents()
{
    std::vector<MediaEvent> events;
    MediaEvent e;
    while (fGraph.events().get(e, std::chrono::milliseconds(0)) == S_OK)
        events.push_back(e);
    return events;
}

bool FilterHarness::waitForEvent(long code, std::chrono::milliseconds timeout, MediaEvent* event)
{
    // One deadline covers the whole wait, so a run of other events cannot prolong it. Those events
    // are dropped and takeEvents will not see them later. With less than a millisecond left, or a
    // timeout of zero, the queue is not looked at.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        MediaEvent e;
        if (fGraph.events().get(e, left) != S_OK)
            return false;
        if (e.code == code) {
            if (event)
                *event = e;
            return true;
        }
    }
}

} // namespace media_testing
