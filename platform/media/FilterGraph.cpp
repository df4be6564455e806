/*
 * Drives a set of filters as one: they are wired while stopped, then run, pause and stop walk them
 * in downstreamFirst order and keep one stream time for all. run goes through pause when stopped,
 * and pause from Stopped opens a new stream with beginStream, which settles whose EC_COMPLETE is
 * awaited. Control calls hold fMutex, recursive because they call one another; notifyEvent comes
 * from streaming threads and takes just fCompletionMutex and the event queue's own lock. A
 * position is fPositionBase, set by a seek that moves, plus the stream time.
 */
#include "platform/media/FilterGraph.h"

#include <algorithm>
#include <functional>

#include "platform/media/BaseRenderer.h"
#include "platform/media/InputPin.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/OutputPin.h"
#include "platform/media/RealClock.h"

namespace media {

FilterGraph::FilterGraph()
    : fClock(std::make_shared<RealClock>())
{
}

FilterGraph::~FilterGraph()
{
    std::lock_guard lock(fMutex);
    stopLocked();
    // Filters are shared and may outlive the graph, so after the stop each one loses its pointers
    // to the graph and to the clock.
    for (const auto& f : fFilters) {
        for (std::size_t i = 0; i < f->pinCount(); ++i)
            f->pin(i)->disconnect();
        f->joinGraph(nullptr, {});
        f->setSyncSource(nullptr);
    }
}

// Compares addresses and takes no lock itself; callers hold fMutex.
bool FilterGraph::hasFilter(const BaseFilter& filter) const
{
    return std::any_of(fFilters.begin(), fFilters.end(), [&](const auto& f) { return f.get() == &filter; });
}

HRESULT FilterGraph::addFilter(const std::shared_ptr<BaseFilter>& filter, const std::string& name)
{
    if (!filter)
        return E_POINTER;
    std::lock_guard lock(fMutex);
    if (filter->isInGraph())
        return E_INVALIDARG;
    std::string unique = name;
    // The counter only rises: with "Filter 1" already taken by hand, the first unnamed filter
    // becomes "Filter 2", and removing that filter does not make its number available again.
    if (unique.empty()) {
        do
            unique = "Filter " + std::to_string(++fGeneratedNames);
        while (findFilter(unique));
    } else if (findFilter(unique)) {
        return VFW_E_DUPLICATE_NAME;
    }
    filter->joinGraph(this, unique);
    // Filters get a plain pointer; the graph's fClock is what keeps the clock alive for them.
    filter->setSyncSource(fClock.get());
    fFilters.push_back(filter);
    return S_OK;
}

HRESULT FilterGraph::removeFilter(BaseFilter& filter)
{
    std::lock_guard lock(fMutex);
    auto it
        = std::find_if(fFilters.begin(), fFilters.end(), [&](const auto& f) { return f.get() == &filter; });
    if (it == fFilters.end())
        return VFW_E_NOT_FOUND;
    if (fState != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    for (std::size_t i = 0; i < filter.pinCount(); ++i)
        filter.pin(i)->disconnect();
    filter.joinGraph(nullptr, {});
    filter.setSyncSource(nullptr);
    // Erased last: this may drop the final reference and destroy the filter, which the steps above
    // still use.
    fFilters.erase(it);
    return S_OK;
}

std::vector<std::shared_ptr<BaseFilter>> FilterGraph::filters() const
{
    std::lock_guard lock(fMutex);
    return fFilters;
}

std::shared_ptr<BaseFilter> FilterGraph::findFilter(const std::string& name) const
{
    std::lock_guard lock(fMutex);
    for (const auto& f : fFilters)
        if (f->name() == name)
            return f;
    return nullptr;
}

HRESULT FilterGraph::connect(Pin& output, Pin& input, const MediaType* proposed)
{
    std::lock_guard lock(fMutex);
    if (fState != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    if (!hasFilter(output.filter()) || !hasFilter(input.filter()))
        return VFW_E_NOT_IN_GRAPH;
    if (output.direction() != PinDirection::Output || input.direction() != PinDirection::Input)
        return VFW_E_INVALID_DIRECTION;
    // The casts rely on the direction checks above: a pin that reports Output must be an
    // OutputPin, and one that reports Input an InputPin.
    return static_cast<OutputPin&>(output).connect(static_cast<InputPin&>(input), proposed);
}

HRESULT FilterGraph::connectChain(const std::vector<BaseFilter*>& chain)
{
    std::lock_guard lock(fMutex);
    // Written as i + 1 < size so an empty chain does not underflow; zero or one filter gives S_OK.
    // Links made before a failure stay connected.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        Pin* out = nullptr;
        Pin* in = nullptr;
        for (std::size_t p = 0; p < chain[i]->pinCount() && !out; ++p)
            if (Pin* pin = chain[i]->pin(p); pin->direction() == PinDirection::Output && !pin->isConnected())
                out = pin;
        for (std::size_t p = 0; p < chain[i + 1]->pinCount() && !in; ++p)
            if (Pin* pin = chain[i + 1]->pin(p);
                pin->direction() == PinDirection::Input && !pin->isConnected())
                in = pin;
        if (!out || !in)
            return E_FAIL;
        const HRESULT hr = connect(*out, *in);
        if (failed(hr))
            return hr;
    }
    return S_OK;
}

HRESULT FilterGraph::disconnect(Pin& pin)
{
    std::lock_guard lock(fMutex);
    if (fState != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    if (!hasFilter(pin.filter()))
        return VFW_E_NOT_IN_GRAPH;
    pin.disconnect();
    return S_OK;
}

std::vector<BaseFilter*> FilterGraph::downstreamFirst() const
{
    // Depth-first along the outputs; a filter is placed after everything downstream of it.
    std::vector<BaseFilter*> order;
    std::set<const BaseFilter*> seen;
    std::function<void(BaseFilter*)> visit = [&](BaseFilter* f) {
        // Keeps a filter reached by two paths from being listed twice, and ends the walk if
        // connections form a loop. For a source feeding a tee with renderers A and B on its first
        // and second outputs, a visit to the source yields A, B, tee, source.
        if (!seen.insert(f).second)
            return;
        for (std::size_t i = 0; i < f->pinCount(); ++i) {
            Pin* pin = f->pin(i);
            if (pin->direction() == PinDirection::Output && pin->connectedTo()
                && hasFilter(pin->connectedTo()->filter()))
                visit(&pin->connectedTo()->filter());
        }
        order.push_back(f);
    };
    for (const auto& f : fFilters)
        visit(f.get());
    return order;
}

void FilterGraph::beginStream()
{
    std::lock_guard lock(fCompletionMutex);
    fCompleted.clear();
    fAborted = false;
    fRenderers.clear();
    for (const auto& f : fFilters) {
        if (!f->isRenderer())
            continue;
        // Renderers without a connected input are left out: they would get no end of stream to
        // report, and waiting for them would hold EC_COMPLETE back for good.
        for (std::size_t i = 0; i < f->pinCount(); ++i)
            if (f->pin(i)->direction() == PinDirection::Input && f->pin(i)->isConnected()) {
                fRenderers.insert(f.get());
                break;
            }
    }
}

HRESULT FilterGraph::run()
{
    std::lock_guard lock(fMutex);
    if (fState == FilterState::Running)
        return S_OK;
    // From Stopped the whole graph pauses first, so every filter is active (sources cueing)
    // before any renderer starts.
    if (fState == FilterState::Stopped) {
        const HRESULT hr = pause();
        if (failed(hr))
            return hr;
    }
    // Resuming continues the stream time where the pause left it.
    const REFERENCE_TIME start = fClock ? fClock->now() - fPausedStreamTime : 0;
    HRESULT result = S_OK;
    for (BaseFilter* f : downstreamFirst()) {
        const HRESULT hr = f->run(start);
        if (failed(hr)) {
            stopLocked();
            return hr;
        }
        // A success code other than S_OK does not end the walk; the last such code is returned.
        if (hr != S_OK)
            result = hr;
    }
    fStreamStart = start;
    fState = FilterState::Running;
    return result;
}

HRESULT FilterGraph::pause()
{
    std::lock_guard lock(fMutex);
    if (fState == FilterState::Paused)
        return S_OK;
    if (fState == FilterState::Stopped) {
        // Done before any filter is paused, so a notice sent early in the new stream already finds
        // the completion sets reset.
        beginStream();
        fPausedStreamTime = 0;
    } else if (fClock) {
        // Read before the filters pause, from the start of the current run: with fStreamStart at
        // 1000 and the clock at 1700, the stream pauses at 700.
        fPausedStreamTime = fClock->now() - fStreamStart;
    }
    HRESULT result = S_OK;
    for (BaseFilter* f : downstreamFirst()) {
        const HRESULT hr = f->pause();
        if (failed(hr)) {
            stopLocked();
            return hr;
        }
        if (hr != S_OK)
            result = hr;
    }
    fState = FilterState::Paused;
    return result;
}

HRESULT FilterGraph::stop()
{
    std::lock_guard lock(fMutex);
    return stopLocked();
}

// The caller holds fMutex. There is no early return for Stopped: when pause fails midway from
// Stopped, fState still says Stopped although some filters are already active.
HRESULT FilterGraph::stopLocked()
{
    // Every filter is stopped even when one fails; the first failure is returned.
    HRESULT result = S_OK;
    for (BaseFilter* f : downstreamFirst()) {
        const HRESULT hr = f->stop();
        if (failed(hr) && succeeded(result))
            result = hr;
    }
    // Set even after a failure, so the graph counts as stopped and calls that edit it are accepted
    // again.
    fState = FilterState::Stopped;
    fPausedStreamTime = 0;
    return result;
}

HRESULT FilterGraph::getState(std::chrono::milliseconds timeout, FilterState& state)
{
    std::lock_guard lock(fMutex);
    state = fState;
    HRESULT result = S_OK;
    // The full timeout is passed to each filter in turn, so three filters with 100 ms each may add
    // up to about 300 ms.
    for (const auto& f : fFilters) {
        FilterState s;
        const HRESULT hr = f->getState(timeout, s);
        if (failed(hr))
            return hr;
        if (hr == VFW_S_STATE_INTERMEDIATE)
            result = hr;
    }
    return result;
}

FilterState FilterGraph::state() const
{
    std::lock_guard lock(fMutex);
    return fState;
}

HRESULT FilterGraph::setClock(std::shared_ptr<ReferenceClock> clock)
{
    std::lock_guard lock(fMutex);
    if (fState != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    fClock = std::move(clock);
    for (const auto& f : fFilters)
        f->setSyncSource(fClock.get());
    return S_OK;
}

std::shared_ptr<ReferenceClock> FilterGraph::clock() const
{
    std::lock_guard lock(fMutex);
    return fClock;
}

std::vector<MediaSeeking*> FilterGraph::seekers() const
{
    // A source feeding several renderers (through a tee) is seeked once.
    std::vector<MediaSeeking*> result;
    for (const auto& f : fFilters) {
        if (!f->isRenderer())
            continue;
        MediaSeeking* s = f->seeking();
        if (s && std::find(result.begin(), result.end(), s) == result.end())
            result.push_back(s);
    }
    return result;
}

HRESULT FilterGraph::getDuration(REFERENCE_TIME& duration)
{
    std::lock_guard lock(fMutex);
    // Stays E_NOTIMPL until a seeker answers S_OK. The longest duration wins: sources of 90 s and
    // 95 s give 95 s.
    HRESULT result = E_NOTIMPL;
    duration = 0;
    for (MediaSeeking* s : seekers()) {
        REFERENCE_TIME d = 0;
        if (s->getDuration(d) == S_OK) {
            duration = std::max(duration, d);
            result = S_OK;
        }
    }
    return result;
}

HRESULT FilterGraph::getStopPosition(REFERENCE_TIME& position)
{
    std::lock_guard lock(fMutex);
    for (MediaSeeking* s : seekers())
        if (s->getStopPosition(position) == S_OK)
            return S_OK;
    return E_NOTIMPL;
}

REFERENCE_TIME FilterGraph::streamTimeLocked() const
{
    if (fClock) {
        // Clamped at 0 in case the clock reads earlier than fStreamStart.
        if (fState == FilterState::Running)
            return std::max<REFERENCE_TIME>(0, fClock->now() - fStreamStart);
        return fState == FilterState::Paused ? fPausedStreamTime : 0;
    }
    // Without a clock the stream is as far as the renderers got.
    REFERENCE_TIME furthest = 0;
    for (const auto& f : fFilters)
        if (const auto* r = dynamic_cast<const BaseRenderer*>(f.get()))
            furthest = std::max(furthest, r->lastRenderedTime());
    return furthest;
}

HRESULT FilterGraph::getCurrentPosition(REFERENCE_TIME& position)
{
    std::lock_guard lock(fMutex);
    // Stream time restarts at 0 after a seek, and the base turns it into media time: a seek to 50
    // s and 20 s of running give 70 s, cut to 60 s if the stop position is there. A negative stop
    // position is ignored, and the first usable one decides.
    position = fPositionBase + streamTimeLocked();
    REFERENCE_TIME stopAt = 0;
    for (MediaSeeking* s : seekers())
        if (s->getStopPosition(stopAt) == S_OK && stopAt >= 0) {
            position = std::min(position, stopAt);
            break;
        }
    return S_OK;
}

HRESULT FilterGraph::setPositions(
    REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop, std::uint32_t stopFlags)
{
    std::lock_guard lock(fMutex);
    const std::vector<MediaSeeking*> targets = seekers();
    if (targets.empty())
        return E_NOTIMPL;
    // A call that changes just the stop position leaves the stream alone: no pause, no new base
    // and no reset of completion.
    const bool moves = (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    const FilterState was = fState;
    // A running graph is paused around the seek so the new stream starts at stream time 0.
    if (moves && was == FilterState::Running) {
        const HRESULT hr = pause();
        if (failed(hr))
            return hr;
    }
    HRESULT result = S_OK;
    // The remaining seekers still get the request when one fails, and a graph that was running is
    // started again before the failure is returned.
    for (MediaSeeking* s : targets) {
        const HRESULT hr = s->setPositions(current, currentFlags, stop, stopFlags);
        if (failed(hr) && succeeded(result))
            result = hr;
    }
    if (moves) {
        REFERENCE_TIME now = 0;
        // Read back from the first seeker, since *current may be an offset when the flags ask for
        // relative positioning. If the reading fails, the old base stays.
        if (targets.front()->getCurrentPosition(now) == S_OK)
            fPositionBase = now;
        fPausedStreamTime = 0;
        std::lock_guard completion(fCompletionMutex);
        // Renderers report their end anew after a seek. fRenderers is kept, because the graph
        // refuses connection changes unless stopped, and beginStream rebuilds the set when leaving
        // Stopped.
        fCompleted.clear();
        fAborted = false;
    }
    if (moves && was == FilterState::Running) {
        const HRESULT hr = run();
        if (failed(hr) && succeeded(result))
            result = hr;
    }
    return result;
}

void FilterGraph::notifyEvent(BaseFilter& sender, long code, std::int64_t param1, std::int64_t param2)
{
    if (code == EC_COMPLETE && sender.isRenderer()) {
        bool complete = false;
        {
            std::lock_guard lock(fCompletionMutex);
            if (fAborted || !fRenderers.count(&sender))
                return;
            // With two renderers the set grows from 0 to 1 to 2, and the second report posts the
            // event. A repeated report finds before already true, so it posts nothing.
            const bool before = fCompleted.size() == fRenderers.size();
            fCompleted.insert(&sender);
            complete = !before && fCompleted.size() == fRenderers.size();
        }
        if (complete)
            fEvents.post({ EC_COMPLETE, S_OK, 0 });
        return;
    }
    if (code == EC_ERRORABORT || code == EC_STREAM_ERROR_STOPPED) {
        std::lock_guard lock(fCompletionMutex);
        // Silences later EC_COMPLETE reports from renderers until beginStream or a seek that moves
        // clears it.
        fAborted = true;
    }
    fEvents.post({ code, param1, param2 });
}

} // namespace media
