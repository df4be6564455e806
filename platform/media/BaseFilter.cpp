/*
 * Keeps a filter's pins and moves it between Stopped, Paused and Running. run() on a stopped
 * filter goes through pause(), so pins are activated and onActive() has succeeded before Running
 * is set; stop() undoes this with deactivatePins() and onInactive(). These three hold fStateLock,
 * which is recursive because run() calls pause(). State, clock and graph sink are atomics that
 * streaming threads can read without that lock, but the pin list has no lock and must not change
 * while others walk it.
 */
#include "platform/media/BaseFilter.h"

#include "platform/media/FilterEventSink.h"
#include "platform/media/InputPin.h"
#include "platform/media/OutputPin.h"

namespace media {

BaseFilter::BaseFilter() = default;

BaseFilter::~BaseFilter()
{
    // Pins must go while the filter part they point back to still exists.
    fPins.clear();
}

std::string BaseFilter::name() const
{
    std::lock_guard lock(fNameMutex);
    return fName;
}

Pin* BaseFilter::findPin(const std::string& name) const
{
    for (const auto& p : fPins)
        if (p->name() == name)
            return p.get();
    return nullptr;
}

InputPin* BaseFilter::inputPin(std::size_t n) const
{
    // The count falls only on pins of the right direction: with In, Out, In and n = 1, the first
    // In lowers n to 0, Out leaves it alone and the second In is returned. The cast relies on each
    // pin with direction Input being an InputPin.
    for (const auto& p : fPins)
        if (p->direction() == PinDirection::Input && n-- == 0)
            return static_cast<InputPin*>(p.get());
    return nullptr;
}

OutputPin* BaseFilter::outputPin(std::size_t n) const
{
    for (const auto& p : fPins)
        if (p->direction() == PinDirection::Output && n-- == 0)
            return static_cast<OutputPin*>(p.get());
    return nullptr;
}

void BaseFilter::activatePins()
{
    for (const auto& p : fPins) {
        if (p->direction() == PinDirection::Input)
            static_cast<InputPin*>(p.get())->activate();
        else
            static_cast<OutputPin*>(p.get())->activate();
    }
}

void BaseFilter::deactivatePins()
{
    for (const auto& p : fPins)
        if (p->direction() == PinDirection::Output)
            static_cast<OutputPin*>(p.get())->deactivate();
}

HRESULT BaseFilter::stop()
{
    std::lock_guard lock(fStateLock);
    if (state() == FilterState::Stopped)
        return S_OK;
    // Stopped first, so input pins refuse what is still under way; then the pools, which
    // wakes a streaming thread that waits for a buffer; then the filter ends its threads.
    setState(FilterState::Stopped);
    deactivatePins();
    return onInactive();
}

HRESULT BaseFilter::pause()
{
    std::lock_guard lock(fStateLock);
    if (state() == FilterState::Stopped) {
        // Pins come first, so threads started by onActive() find them active. state() still reads
        // Stopped during onActive(), so a failure only has the pins to undo.
        activatePins();
        const HRESULT hr = onActive();
        if (failed(hr)) {
            deactivatePins();
            return hr;
        }
    }
    setState(FilterState::Paused);
    return S_OK;
}

HRESULT BaseFilter::run(REFERENCE_TIME streamStart)
{
    std::lock_guard lock(fStateLock);
    if (state() == FilterState::Stopped) {
        const HRESULT hr = pause();
        if (failed(hr))
            return hr;
    }
    // Stored before the state, so a thread that sees Running also sees this run's start.
    setStreamStart(streamStart);
    setState(FilterState::Running);
    return S_OK;
}

HRESULT BaseFilter::getState(std::chrono::milliseconds, FilterState& s)
{
    s = state();
    return S_OK;
}

// Only the pointer is kept: the clock must outlive its use here.
void BaseFilter::setSyncSource(ReferenceClock* clock)
{
    fClock.store(clock);
}

ReferenceClock* BaseFilter::syncSource() const
{
    return fClock.load();
}

MediaSeeking* BaseFilter::upstreamSeeking()
{
    for (const auto& p : fPins) {
        if (p->direction() != PinDirection::Input || !p->connectedTo())
            continue;
        // A connected pin whose peer offers no seeking is passed over, and the next input is
        // tried.
        if (MediaSeeking* s = p->connectedTo()->seeking())
            return s;
    }
    return nullptr;
}

void BaseFilter::notifyEvent(long code, std::int64_t param1, std::int64_t param2)
{
    if (FilterEventSink* sink = fSink.load())
        sink->notifyEvent(*this, code, param1, param2);
}

void BaseFilter::joinGraph(FilterEventSink* sink, const std::string& name)
{
    {
        std::lock_guard lock(fNameMutex);
        fName = name;
    }
    // The sink comes last, so a filter that reports isInGraph() after joining already has its
    // name.
    fSink.store(sink);
}

} // namespace media
