#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/media/BaseFilter.h"
#include "platform/media/EventQueue.h"
#include "platform/media/FilterEventSink.h"
#include "platform/media/FilterState.h"
#include "platform/media/MediaSeeking.h"
#include "platform/media/MediaType.h"
#include "platform/media/ReferenceClock.h"

namespace media {

class InputPin;
class OutputPin;
class Pin;

// The graph: a set of named filters, their connections, their common state and clock, and the
// queue of notices to the owner. State changes reach the filters downstream first (renderers
// before the filters that feed them, sources last), so no filter sends to one that is not
// ready. EC_COMPLETE is posted once per stream, when every connected renderer has reported end
// of stream, and not at all once a filter aborted the stream (EC_ERRORABORT); other notices
// pass to the queue as the filters post them.
// The graph is thread-safe; its control calls are serialised. A graph starts with a real
// (monotonic) clock; setClock(nullptr) makes renderers render at once.
class FilterGraph : private FilterEventSink {
public:
    FilterGraph();
    ~FilterGraph() override;

    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // An empty name gets a generated one. VFW_E_DUPLICATE_NAME when the name is taken,
    // E_INVALIDARG when the filter is already in a graph, E_POINTER for none.
    HRESULT addFilter(const std::shared_ptr<BaseFilter>& filter, const std::string& name);
    // Disconnects the filter's pins and drops it. VFW_E_NOT_STOPPED unless stopped,
    // VFW_E_NOT_FOUND for a filter of another graph.
    HRESULT removeFilter(BaseFilter& filter);
    // The filters in the order they were added.
    std::vector<std::shared_ptr<BaseFilter>> filters() const;
    std::shared_ptr<BaseFilter> findFilter(const std::string& name) const;

    // Connects two pins of filters in this graph, with an optional proposed (possibly partial)
    // type; see OutputPin::connect for the results. Also VFW_E_NOT_STOPPED unless stopped,
    // VFW_E_NOT_IN_GRAPH, VFW_E_INVALID_DIRECTION when the pins are not output then input.
    HRESULT connect(Pin& output, Pin& input, const MediaType* proposed = nullptr);
    // Wires filters one after another: first free output to first free input each.
    HRESULT connectChain(const std::vector<BaseFilter*>& chain);
    HRESULT disconnect(Pin& pin);

    // S_OK when every filter changed; a failure stops every filter again and is returned.
    HRESULT run();
    HRESULT pause();
    HRESULT stop();
    // The graph's state; VFW_S_STATE_INTERMEDIATE while a filter has not finished changing.
    HRESULT getState(std::chrono::milliseconds timeout, FilterState& state);
    FilterState state() const;

    // VFW_E_NOT_STOPPED unless stopped.
    HRESULT setClock(std::shared_ptr<ReferenceClock> clock);
    std::shared_ptr<ReferenceClock> clock() const;

    EventQueue& events() { return fEvents; }

    // Positions in media time, passed to the sources upstream of the renderers.
    // E_NOTIMPL when nothing in the graph seeks.
    HRESULT getDuration(REFERENCE_TIME& duration);
    HRESULT getStopPosition(REFERENCE_TIME& position);
    HRESULT getCurrentPosition(REFERENCE_TIME& position);
    HRESULT setPositions(
        REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop, std::uint32_t stopFlags);

private:
    void notifyEvent(BaseFilter& sender, long code, std::int64_t param1, std::int64_t param2) override;

    std::vector<BaseFilter*> downstreamFirst() const;
    std::vector<MediaSeeking*> seekers() const;
    REFERENCE_TIME streamTimeLocked() const;
    void beginStream();
    HRESULT stopLocked();
    bool hasFilter(const BaseFilter& filter) const;

    mutable std::recursive_mutex fMutex;
    std::vector<std::shared_ptr<BaseFilter>> fFilters;
    FilterState fState = FilterState::Stopped;
    std::shared_ptr<ReferenceClock> fClock;
    REFERENCE_TIME fStreamStart = 0;
    REFERENCE_TIME fPausedStreamTime = 0;
    REFERENCE_TIME fPositionBase = 0;
    int fGeneratedNames = 0;

    // Completion bookkeeping, touched on streaming threads: its own lock only.
    std::mutex fCompletionMutex;
    std::set<const BaseFilter*> fRenderers;
    std::set<const BaseFilter*> fCompleted;
    bool fAborted = false;

    EventQueue fEvents;
};

} // namespace media
