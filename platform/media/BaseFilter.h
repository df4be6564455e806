#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/FilterState.h"
#include "platform/media/MediaResult.h"
#include "platform/media/ReferenceTime.h"

namespace media {

class BasicAudio;
class FilterEventSink;
class InputPin;
class MediaSeeking;
class OutputPin;
class Pin;
class ReferenceClock;

// The common part of every filter: its pins, its state, its clock and the way to its graph.
// The state calls come from the graph's control thread, one at a time and downstream filters
// first; a filter with streaming threads starts them when it leaves Stopped (onActive) and
// ends them when it returns to Stopped (onInactive).
class BaseFilter {
public:
    BaseFilter();
    virtual ~BaseFilter();

    BaseFilter(const BaseFilter&) = delete;
    BaseFilter& operator=(const BaseFilter&) = delete;

    // The name the graph knows this filter by; empty until it is added to a graph.
    std::string name() const;

    std::size_t pinCount() const { return fPins.size(); }
    Pin* pin(std::size_t index) const { return index < fPins.size() ? fPins[index].get() : nullptr; }
    Pin* findPin(const std::string& name) const;
    // The n-th pin of one direction, or null.
    InputPin* inputPin(std::size_t n = 0) const;
    OutputPin* outputPin(std::size_t n = 0) const;

    virtual HRESULT stop();
    virtual HRESULT pause();
    virtual HRESULT run(REFERENCE_TIME streamStart);
    // S_OK, or VFW_S_STATE_INTERMEDIATE while a transition is not complete.
    virtual HRESULT getState(std::chrono::milliseconds timeout, FilterState& state);
    FilterState state() const { return fState.load(); }

    // Renderers are the filters whose end of stream completes the graph.
    virtual bool isRenderer() const { return false; }

    void setSyncSource(ReferenceClock* clock);
    ReferenceClock* syncSource() const;
    // The clock time that is stream time 0 of the current run.
    REFERENCE_TIME streamStart() const { return fStreamStart.load(); }

    // The filter's seeking as its graph sees it; by default that of the filter upstream.
    virtual MediaSeeking* seeking() { return upstreamSeeking(); }
    // The seeking of the first connected input pin's upstream filter.
    MediaSeeking* upstreamSeeking();
    // A renderer's volume, when it has one.
    virtual BasicAudio* basicAudio() { return nullptr; }

    // Posts a notice to the graph; ignored while the filter is in no graph.
    void notifyEvent(long code, std::int64_t param1 = 0, std::int64_t param2 = 0);

    // For the graph only: joining and leaving it.
    void joinGraph(FilterEventSink* sink, const std::string& name);
    bool isInGraph() const { return fSink.load() != nullptr; }

protected:
    template <class P, class... Args> P& addPin(Args&&... args)
    {
        auto pin = std::make_unique<P>(std::forward<Args>(args)...);
        P& ref = *pin;
        fPins.push_back(std::move(pin));
        return ref;
    }

    // Stopped -> Paused, after the pins are active; Paused -> Stopped, after streaming was
    // told to end. A failure of onActive leaves the filter stopped.
    virtual HRESULT onActive() { return S_OK; }
    virtual HRESULT onInactive() { return S_OK; }

    void setState(FilterState state) { fState.store(state); }
    void setStreamStart(REFERENCE_TIME start) { fStreamStart.store(start); }
    void activatePins();
    void deactivatePins();

    // Serialises the state calls of this filter.
    std::recursive_mutex& stateLock() { return fStateLock; }

private:
    std::vector<std::unique_ptr<Pin>> fPins;
    std::atomic<FilterState> fState { FilterState::Stopped };
    std::atomic<REFERENCE_TIME> fStreamStart { 0 };
    std::atomic<ReferenceClock*> fClock { nullptr };
    std::atomic<FilterEventSink*> fSink { nullptr };
    mutable std::mutex fNameMutex;
    std::string fName;
    std::recursive_mutex fStateLock;
};

} // namespace media
